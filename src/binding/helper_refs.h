// The helper namespace __R__ and its registry __R__.namespace, as the
// package's Python code bound them in __main__.  The library keeps
// references of its own, so user code that clears or rebinds the globals
// of __main__ (globals().clear(), del __R__) breaks neither conversions nor
// held objects.
#pragma once
#include "py_types.h"

namespace vq {
// Binds the helper of `main` (the globals of __main__) the first time it is
// there with its registry dictionary, and from then on puts it back
// whenever user code removed or rebound it.  Called by main_dict().
void restore_helper(PyObject* main);
// The registry dictionary (borrowed), or null before the helper is bound.
PyObject* held_registry();
}  // namespace vq
