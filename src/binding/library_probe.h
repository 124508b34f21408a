// Whether an optional library can be imported, asked once per interpreter
// when a conversion first needs the answer (the R interface's numpy and
// pandas defaults): connecting never imports one.
#pragma once

namespace vq {

enum class optional_library { numpy, pandas };

// Imports the library the first time it is asked for (per interpreter) and
// keeps the answer; a failed import is no error.
bool library_importable(optional_library lib);

}  // namespace vq
