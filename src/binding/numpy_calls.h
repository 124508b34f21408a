// The few numpy functions the conversion fast paths call, fetched once per
// interpreter.  numpy is imported on first use only.
#pragma once
#include "py_types.h"

namespace vq {

struct numpy_calls {
  PyObject* ndarray;  // numpy.ndarray
  PyObject* asarray;  // numpy.asarray
  PyObject* empty;    // numpy.empty
  PyObject* float64;  // numpy.dtype("float64")
  PyObject* int64;    // numpy.dtype("int64")
  PyObject* int32;    // numpy.dtype("int32")
  PyObject* bool_;    // numpy.dtype("bool")
  PyObject* order_f;  // "F"
};

// The numpy functions, or null when numpy cannot be imported (then nothing
// is left pending, and the import is not tried again for this interpreter).
const numpy_calls* numpy();

// A new, uninitialised, Fortran-ordered numpy array of the given shape and
// dtype (one of the dtypes above).  Null with the exception pending when
// numpy refused.
PyObject* numpy_empty_f(const numpy_calls* np, int ndim, const Py_ssize_t* shape, PyObject* dtype);

}  // namespace vq
