// The helper namespace __R__ and its registry __R__.namespace, as the
// package's Python code bound them in __main__.  The library keeps
// references of its own, so user code that clears or rebinds the globals
// of __main__ (globals().clear(), del __R__, __R__ = ...) breaks neither
// conversions nor held objects: the library's own names starting at __R__
// are looked up in a scope that binds __R__ to the kept helper, and __R__
// is put back in __main__ when it is missing there.
#pragma once
#include "py_types.h"

namespace vq {
// Binds the helper of `main` (the globals of __main__) the first time it is
// there with its registry dictionary, and from then on puts it back
// whenever user code removed it (a name rebound by user code stays as it
// is).  Called by main_dict().
void restore_helper(PyObject* main);
// The kept helper namespace (borrowed), or null before it is bound.
PyObject* held_helper();
// The registry dictionary (borrowed), or null before the helper is bound.
PyObject* held_registry();
// A dictionary binding only __R__ to the kept helper (borrowed), the locals
// for evaluating the library's own names; null before the helper is bound.
PyObject* helper_scope();
}  // namespace vq
