// Python code reading and assigning R variables: the two functions of the
// module that the package's Python code wraps as the object `r` of knitr's
// Python chunks (vantorq.r_access).  The R side hands over two R
// functions: getter(name) gives the variable's value, or the marker it was
// given for a missing one; setter(name, value) assigns.  They are called
// with the name as an R string and the value as an R object, never through
// R source text, and every R evaluation is protected: an R error becomes a
// Python RuntimeError with R's message, no R jump crosses Python's frames.
#include <Rinternals.h>

#include <stdexcept>
#include <string>

#include "../binding/api_table.h"
#include "../binding/lifecycle.h"
#include "../binding/py_callback.h"
#include "../binding/py_error.h"
#include "../binding/py_ref.h"
#include "../binding/python_lock.h"
#include "../binding/refs.h"
#include "../core/entry.h"
#include "../core/r_util.h"
#include "../py_to_r/py_to_r.h"
#include "../r_to_py/r_to_py.h"

namespace {

// The getter, the setter and the getter's marker for a missing variable,
// kept from R's garbage collector while installed.
SEXP g_access = R_NilValue;

SEXP access_part(int i) {
  if (g_access == R_NilValue)
    throw std::runtime_error("R variables are not reachable from Python here");
  return VECTOR_ELT(g_access, i);
}

// fun(args...) called by value (vq::call_r), nothing printed; an R error
// is thrown as a C++ exception with R's message.
SEXP call_checked(SEXP fun, std::initializer_list<vq::r_arg> args) {
  std::string message;
  SEXP value = vq::call_r(fun, args, &message, false);
  if (!value) throw std::runtime_error(message);
  return value;
}

// Python threads run while R does, and R runs on its main thread only.
void require_main_thread() {
  if (!vq::on_r_main_thread())
    throw std::runtime_error(
        "R variables can only be reached on R's main thread, not from another Python thread");
}

SEXP name_string(const char* name) {
  return vq::safe[Rf_ScalarString](vq::safe[Rf_mkCharCE](name, CE_UTF8));
}

// get(name): a 1-tuple holding the R variable's value converted to Python,
// or an empty tuple when R has no such variable.
PyObject* r_access_get(PyObject* self, PyObject* args) noexcept {
  (void)self;
  try {
    require_main_thread();
    const char* name = nullptr;
    if (!PyArg_ParseTuple(args, "s", &name)) return nullptr;
    vq::protect_scope protect;
    SEXP getter = access_part(0), missing = access_part(2);
    SEXP value = protect(call_checked(getter, {{protect(name_string(name))}}));
    if (value == missing) return PyTuple_New(0);
    vq::py_ref converted(r_to_py(value));
    vq::py_ref out(PyTuple_New(1));
    if (!out) return nullptr;
    if (PyTuple_SetItem(out.get(), 0, converted.release()) != 0) return nullptr;
    return out.release();
  } catch (...) {
    vq::python_callback_failed();
    return nullptr;
  }
}

// set(name, value): assigns the value, converted to R, to the R variable.
PyObject* r_access_set(PyObject* self, PyObject* args) noexcept {
  (void)self;
  try {
    require_main_thread();
    const char* name = nullptr;
    PyObject* value = nullptr;  // borrowed
    if (!PyArg_ParseTuple(args, "sO", &name, &value)) return nullptr;
    vq::protect_scope protect;
    SEXP setter = access_part(1);
    SEXP r_value = protect(py_to_r(value, 1, 1));
    call_checked(setter, {{protect(name_string(name))}, {r_value}});
    return Py_BuildValue("");
  } catch (...) {
    vq::python_callback_failed();
    return nullptr;
  }
}

PyMethodDef g_methods[] = {
    {"get", r_access_get, METH_VARARGS, "get(name): (value,) of the R variable, () when missing"},
    {"set", r_access_set, METH_VARARGS, "set(name, value): assign the R variable"},
    {nullptr, nullptr, 0, nullptr},
};

PyModuleDef g_module = {
    {{1, nullptr}, nullptr, 0, nullptr},  // the interpreter's standard head
    "vantorq_r_access",
    "Reading and assigning R variables from Python",
    -1,
    g_methods,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

}  // namespace

extern "C" {

// Installs getter(name), setter(name, value) and the getter's marker for a
// missing variable, and gives the Python package's module vantorq.r_access
// the module of the two functions (its attribute `_access`).
SEXP vq_r_access_install(SEXP getter, SEXP setter, SEXP missing) {
  VQ_BEGIN
  if (!Rf_isFunction(getter) || !Rf_isFunction(setter))
    vq::stop("the getter and setter must be functions");
  vq::require_reference_objects();
  if (!PyModule_Create2) vq::stop("reaching R from Python needs Python 3");
  {
    vq::protect_scope protect;
    SEXP parts = protect(vq::safe[Rf_allocVector](VECSXP, 3));
    SET_VECTOR_ELT(parts, 0, getter);
    SET_VECTOR_ELT(parts, 1, setter);
    SET_VECTOR_ELT(parts, 2, missing);
    vq::safe[R_PreserveObject](parts);
    if (g_access != R_NilValue) R_ReleaseObject(g_access);
    g_access = parts;
  }
  vq::py_ref module(PyModule_Create2(&g_module, PYTHON_API_VERSION));
  if (!module) vq::throw_python_error();
  vq::py_ref target(PyImport_ImportModule("vantorq.r_access"));
  if (!target) vq::throw_python_error();
  if (PyObject_SetAttrString(target.get(), "_access", module.get()) != 0) vq::throw_python_error();
  return R_NilValue;
  VQ_END
}

}  // extern "C"
