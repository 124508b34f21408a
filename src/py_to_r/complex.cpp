// Complex numbers: Python's complex, numpy's complex scalars, and typed
// lists of them (element code k_type_complex) become R complex values.
#include <cstring>

#include "../binding/py_error.h"
#include "../binding/refs.h"
#include "../core/errors.h"
#include "../core/r_util.h"
#include "../binding/py_call.h"
#include "internal.h"

namespace {

vq::p2r::attr_name g_real("real");
vq::p2r::attr_name g_imag("imag");

double part(PyObject* obj, vq::p2r::attr_name& name) {
  vq::py_ref v(PyObject_GetAttr(obj, name.get()));
  if (!v) vq::throw_python_error();
  double x = PyFloat_AsDouble(v.get());
  if (x == -1.0 && PyErr_Occurred()) vq::throw_python_error();
  return x;
}

}  // namespace

namespace vq {
namespace p2r {

bool is_exact_complex(PyObject* obj) { return std::strcmp(type_name(obj), "complex") == 0; }

Rcomplex complex_of(PyObject* obj) {
  // Any number has real and imag (an int or float an imaginary part of 0).
  py_ref hold = py_ref::borrow(obj);
  Rcomplex z;
  z.r = part(obj, g_real);
  z.i = part(obj, g_imag);
  return z;
}

SEXP complex_scalar(PyObject* obj) {
  Rcomplex z = complex_of(obj);
  protect_scope protect;
  SEXP out = protect(safe[Rf_allocVector](CPLXSXP, 1));
  COMPLEX(out)[0] = z;
  return out;
}

}  // namespace p2r
}  // namespace vq
