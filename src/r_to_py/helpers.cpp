/*
 * Turns the outcome of a Python call into either an owned result or a thrown exception. Each
 * call_helper overload releases its references into the call and gives the raw result to
 * helper_result, which tells null, error object and success apart. call_method does its own null
 * check. Both routes report through failed, which puts the name of the call into the message.
 */
#include "helpers.h"

#include <string>

#include "../binding/api_table.h"
#include "../binding/py_error.h"
#include "../core/errors.h"
#include "../binding/py_call.h"

namespace vq {
namespace r2p {

namespace {

// The text of a str attribute of an error object ("" when unreadable).
std::string text_attr(PyObject* o, const char* attr) {
  py_ref v(PyObject_GetAttrString(o, attr));
  if (!v) {
    discard_python_error();
    return std::string();
  }
  py_ref s(PyObject_Str(v.get()));
  if (!s) {
    discard_python_error();
    return std::string();
  }
  // The function pointers are tested before use. The first form also returns a length, so text
  // with an embedded NUL stays whole; the second stops at the first NUL.
  if (PyUnicode_AsUTF8AndSize) {
    Py_ssize_t n = 0;
    const char* c = PyUnicode_AsUTF8AndSize(s.get(), &n);
    if (c) return std::string(c, static_cast<size_t>(n));
  } else if (PyString_AsString) {
    if (const char* c = PyString_AsString(s.get())) return std::string(c);
  }
  discard_python_error();
  return std::string();
}

[[noreturn]] void failed(const std::string& what, const python_exception& e) {
  throw_python_error(e, "in " + what);
}

// The exception of a call that returned null: pending (not read yet) or
// already read and kept by the dotted-name call.
python_exception failure_info() {
  // A pending exception wins; the kept one is read only when nothing is pending.
  if (PyErr_Occurred && PyErr_Occurred()) return take_python_error();
  return last_python_error();
}

}  // namespace

py_ref helper_result(PyObject* result, const char* name) {
  py_ref r(result);
  if (!r) failed(name, failure_info());
  // An error object is a non-null result, so the null test alone would let it pass as a success.
  if (is_error_object(r.get())) {
    failed(name, python_exception(text_attr(r.get(), "error_type"), text_attr(r.get(), "message")));
  }
  return r;
}

py_ref call_helper(const char* name, py_ref a1) {
  return helper_result(Py_call_1_arg(name, a1.release()), name);
}

py_ref call_helper(const char* name, py_ref a1, py_ref a2) {
  return helper_result(Py_call_2_args(name, a1.release(), a2.release()), name);
}

py_ref call_helper(const char* name, py_ref a1, py_ref a2, py_ref a3) {
  return helper_result(Py_call_3_args(name, a1.release(), a2.release(), a3.release()), name);
}

py_ref call_helper(const char* name, py_ref a1, py_ref a2, py_ref a3, py_ref a4) {
  return helper_result(Py_call_4_args(name, a1.release(), a2.release(), a3.release(), a4.release()),
                       name);
}

py_ref call_method(py_ref obj, const char* method) {
  py_ref r(PyObject_CallMethod(obj.get(), method, ""));
  obj.reset();
  if (!r) failed(std::string("method ") + method + "()", take_python_error());
  return r;
}

}  // namespace r2p
}  // namespace vq
