// Methods of the objects the helper namespace makes, with their results
// checked: a call that raised becomes an R error naming the method and
// carrying the Python exception.  (Calls of the helpers themselves:
// binding/helper_table.h.)
#pragma once
#include "../binding/py_ref.h"

namespace vq {
namespace r2p {

// obj.method() with no arguments; obj is released once the method has
// returned, whatever it returned.
py_ref call_method(py_ref obj, const char* method);

}  // namespace r2p
}  // namespace vq
