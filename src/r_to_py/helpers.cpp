/*
 * Runs a no-argument Python method and hands back its new reference, or throws with the method's
 * name in the message.
 */
#include "helpers.h"

#include <string>

#include "../binding/api_table.h"
#include "../binding/py_error.h"

namespace vq {
namespace r2p {

py_ref call_method(py_ref obj, const char* method) {
  py_ref r(PyObject_CallMethod(obj.get(), method, ""));
  obj.reset();
  if (!r) throw_python_error(take_python_error(), std::string("in method ") + method + "()");
  return r;
}

}  // namespace r2p
}  // namespace vq
