// Calls into the helper namespace __R__ and methods of the objects it
// makes, with their results checked: a call that raised, or an error object
// standing for a helper that could not be found or called, becomes an R
// error naming the helper and carrying the Python exception's type and
// message.  Arguments are taken over in every outcome.
#pragma once
#include "../binding/py_ref.h"

namespace vq {
namespace r2p {

// Takes over `result`, what the call of the helper `name` returned.
py_ref helper_result(PyObject* result, const char* name);

py_ref call_helper(const char* name, py_ref a1);
py_ref call_helper(const char* name, py_ref a1, py_ref a2);
py_ref call_helper(const char* name, py_ref a1, py_ref a2, py_ref a3);
py_ref call_helper(const char* name, py_ref a1, py_ref a2, py_ref a3, py_ref a4);

// obj.method() with no arguments; obj is released once the method has
// returned, whatever it returned.
py_ref call_method(py_ref obj, const char* method);

}  // namespace r2p
}  // namespace vq
