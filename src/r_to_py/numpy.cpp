/*
 * Converts R vectors, matrices and arrays to numpy, first through r_to_numpy_fast and otherwise
 * through Python objects built element by element. The fast function checks type and shape before
 * it makes anything, then either lets numpy view R's memory through a buffer object or has
 * filled_array allocate an array and copy into it. A null from it means only that the slower route
 * must be taken; a Python failure during the conversion is thrown instead, so the converters at
 * the end can fall back without looking for a pending exception.
 */
#include "numpy.h"

#include <cstring>
#include <limits>
#include <vector>

#include "../binding/api_table.h"
#include "../binding/helper_table.h"
#include "../binding/numpy_calls.h"
#include "../binding/py_error.h"
#include "../binding/py_ref.h"
#include "../binding/r_buffer.h"
#include "../core/errors.h"
#include "../core/r_util.h"
#include "../vocabulary/codes.h"
#include "../vocabulary/fast_paths.h"
#include "converters.h"
#include "helpers.h"
#include "r_to_py.h"

namespace {

// The extents of x as numpy sees them; false when x has no usable shape.
bool shape_of(SEXP x, int container, std::vector<Py_ssize_t>* shape) {
  // A vector is one-dimensional by its length alone, so any dim attribute it has is not consulted.
  if (container == 140) {
    shape->assign(1, static_cast<Py_ssize_t>(XLENGTH(x)));
    return true;
  }
  SEXP dim = Rf_getAttrib(x, R_DimSymbol);
  if (TYPEOF(dim) != INTSXP || XLENGTH(dim) < 1) return false;
  if (container == 220 && XLENGTH(dim) != 2) return false;
  shape->clear();
  Py_ssize_t total = 1;
  for (R_xlen_t k = 0; k < XLENGTH(dim); ++k) {
    int d = INTEGER(dim)[k];
    if (d == NA_INTEGER || d < 0) return false;
    shape->push_back(d);
    total *= d;
  }
  // The extents must account for each element, because the copies below write XLENGTH(x) items:
  // dim c(2, 3) needs length 6, and a zero extent needs length 0.
  return total == static_cast<Py_ssize_t>(XLENGTH(x));
}

// A new numpy array of the shape and dtype, filled by `fill` through its
// writable buffer (Fortran order, contiguous).  Null with the exception
// pending when numpy refused.
template <class Fill>
PyObject* filled_array(const vq::numpy_calls* np, const std::vector<Py_ssize_t>& shape,
                       PyObject* dtype, Fill fill) {
  vq::py_ref arr(vq::numpy_empty_f(np, static_cast<int>(shape.size()), shape.data(), dtype));
  if (!arr) return nullptr;
  Py_buffer view;
  // Fortran order lets one linear pass fill any shape, as R stores columns first: in a 2 x 3
  // matrix, offset 2 is row 0, column 1.
  if (PyObject_GetBuffer(arr.get(), &view, PyBUF_F_CONTIGUOUS | PyBUF_WRITABLE) != 0)
    return nullptr;
  // fill must not throw or raise an R error, or the release of the buffer below would be skipped.
  fill(view.buf);
  PyBuffer_Release(&view);
  return arr.release();
}

}  // namespace

namespace vq {

PyObject* r_to_numpy_fast(SEXP x, int container) {
  if (!fast_paths_enabled()) return nullptr;
  if (container != CONTAINER_NUMPY_VECTOR && container != CONTAINER_NUMPY_MATRIX &&
      container != CONTAINER_NUMPY_ARRAY)
    return nullptr;
  int type = TYPEOF(x);
  if (type != REALSXP && type != INTSXP && type != LGLSXP) return nullptr;
  // A factor is stored as integers, so it would pass the type test and yield its level codes.
  if (Rf_isFactor(x)) return nullptr;
  if (!PyObject_GetBuffer || !PyBuffer_Release) return nullptr;
  std::vector<Py_ssize_t> shape;
  if (!shape_of(x, container, &shape)) return nullptr;
  const numpy_calls* np = numpy();
  if (!np) return nullptr;
  R_xlen_t n = XLENGTH(x);

  if (type == REALSXP) {
    // DATAPTR_OR_NULL does not force an ALTREP vector into memory; it gives null, and the copy
    // below is used.
    if (n > 0 && DATAPTR_OR_NULL(x)) {
      py_ref buf(r_buffer_new(x, static_cast<int>(shape.size()), shape.data()));
      py_ref args(PyTuple_New(1));
      if (!args) throw_python_error();
      // PyTuple_SetItem takes over the reference, hence release() rather than get().
      PyTuple_SetItem(args.get(), 0, buf.release());
      PyObject* arr = PyObject_Call(np->asarray, args.get(), nullptr);
      if (!arr) throw_python_error();
      return arr;
    }
    const double* src = n > 0 ? safe[REAL_RO](x) : nullptr;
    PyObject* arr = filled_array(np, shape, np->float64, [&](void* dst) {
      if (n > 0) std::memcpy(dst, src, sizeof(double) * static_cast<size_t>(n));
    });
    if (!arr) throw_python_error();
    return arr;
  }

  if (type == INTSXP) {
    const int* src = n > 0 ? safe[INTEGER_RO](x) : nullptr;
    bool has_na = false;
    for (R_xlen_t i = 0; i < n; ++i)
      if (src[i] == NA_INTEGER) {
        has_na = true;
        break;
      }
    PyObject* arr;
    // One NA changes the type of the whole array: c(1L, NA, 3L) becomes 1.0, nan, 3.0. Each R
    // integer is exact as a double.
    if (has_na) {
      const double nan = std::numeric_limits<double>::quiet_NaN();
      arr = filled_array(np, shape, np->float64, [&](void* dst) {
        double* d = static_cast<double*>(dst);
        for (R_xlen_t i = 0; i < n; ++i)
          d[i] = src[i] == NA_INTEGER ? nan : static_cast<double>(src[i]);
      });
    } else {
      arr = filled_array(np, shape, np->int64, [&](void* dst) {
        long long* d = static_cast<long long*>(dst);
        for (R_xlen_t i = 0; i < n; ++i) d[i] = src[i];
      });
    }
    if (!arr) throw_python_error();
    return arr;
  }

  // logical: NA has no place in a bool array; the slow path makes an
  // object array of True, False and None.
  const int* src = n > 0 ? safe[LOGICAL_RO](x) : nullptr;
  // Scanned before anything is allocated, so the fallback starts with nothing to undo.
  for (R_xlen_t i = 0; i < n; ++i)
    if (src[i] == NA_LOGICAL) return nullptr;
  PyObject* arr = filled_array(np, shape, np->bool_, [&](void* dst) {
    unsigned char* d = static_cast<unsigned char*>(dst);
    for (R_xlen_t i = 0; i < n; ++i) d[i] = src[i] != 0;
  });
  if (!arr) throw_python_error();
  return arr;
}

}  // namespace vq

// --- the converters of the unit ------------------------------------------

namespace vq {
namespace r2p {

// Each tries the fast form (the vector's memory handed to numpy) first.
PyObject* numpy_vector(SEXP x, int code) {
  if (PyObject* fast = r_to_numpy_fast(x, code)) return fast;
  return call_helper(helper::numpy_array, py_ref(r_to_py_tlist(x))).release();
}
PyObject* numpy_matrix(SEXP x, int code) {
  if (PyObject* fast = r_to_numpy_fast(x, code)) return fast;
  return call_helper(helper::matrix_to_numpy, py_ref(r_to_py_matrix(x))).release();
}
PyObject* numpy_array(SEXP x, int code) {
  if (PyObject* fast = r_to_numpy_fast(x, code)) return fast;
  return call_method(py_ref(r_to_py_array(x)), "to_numpy").release();
}

}  // namespace r2p
}  // namespace vq
