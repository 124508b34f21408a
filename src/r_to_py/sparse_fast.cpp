#include "sparse_fast.h"

#include <cstring>

#include "../binding/api_table.h"
#include "../binding/numpy_calls.h"
#include "../binding/py_error.h"
#include "../binding/py_ref.h"
#include "../binding/refs.h"
#include "../core/errors.h"
#include "../vocabulary/codes.h"
#include "../vocabulary/fast_paths.h"
#include "../vocabulary/options.h"
#include "elements.h"
#include "helpers.h"
#include "numpy_fast.h"
#include "r_to_py.h"

namespace {

using vq::py_ref;

const char* scipy_format(int code) {
  switch (code) {
    case CONTAINER_SCIPY_BSR: return "bsr";
    case CONTAINER_SCIPY_COO: return "coo";
    case CONTAINER_SCIPY_CSC: return "csc";
    case CONTAINER_SCIPY_CSR: return "csr";
    case CONTAINER_SCIPY_DIA: return "dia";
    case CONTAINER_SCIPY_DOK: return "dok";
    case CONTAINER_SCIPY_LIL: return "lil";
    default: return nullptr;
  }
}

// The component of x named `name`; null when it is missing or named twice.
SEXP component(SEXP x, SEXP names, const char* name) {
  SEXP found = nullptr;
  for (R_xlen_t k = 0; k < XLENGTH(names); ++k) {
    SEXP nm = STRING_ELT(names, k);
    if (nm != NA_STRING && std::strcmp(CHAR(nm), name) == 0) {
      if (found) return nullptr;
      found = VECTOR_ELT(x, k);
    }
  }
  return found;
}

// Plain integer indices without NA (anything else takes the general path,
// which converts or rejects them).
bool plain_indices(SEXP x) {
  if (TYPEOF(x) != INTSXP || ATTRIB(x) != R_NilValue) return false;
  const R_xlen_t n = XLENGTH(x);
  const int* p = static_cast<const int*>(DATAPTR_OR_NULL(x));
  for (R_xlen_t i = 0; i < n; ++i)
    if ((p ? p[i] : INTEGER_ELT(x, i)) == NA_INTEGER) return false;
  return true;
}

}  // namespace

namespace vq {

PyObject* r_to_scipy_sparse_fast(SEXP x, int container) {
  const char* format = scipy_format(container);
  if (!format || !fast_paths_enabled() || TYPEOF(x) != VECSXP) return nullptr;
  SEXP names = Rf_getAttrib(x, R_NamesSymbol);
  if (TYPEOF(names) != STRSXP || XLENGTH(names) != XLENGTH(x)) return nullptr;
  SEXP i = component(x, names, "i"), j = component(x, names, "j"), v = component(x, names, "v");
  SEXP nrow = component(x, names, "nrow"), ncol = component(x, names, "ncol");
  SEXP dimnames = component(x, names, "dimnames");
  if (!i || !j || !v || !nrow || !ncol) return nullptr;
  // No components beyond these (the general path converts every one).
  if (XLENGTH(x) != (dimnames ? 6 : 5)) return nullptr;
  // Fewer than two entries arrive as scalars on the general path.
  const R_xlen_t n = XLENGTH(v);
  if (n < 2 || XLENGTH(i) != n || XLENGTH(j) != n) return nullptr;
  if (!plain_indices(i) || !plain_indices(j)) return nullptr;
  const int vt = TYPEOF(v);
  if ((vt != REALSXP && vt != INTSXP && vt != LGLSXP) || ATTRIB(v) != R_NilValue) return nullptr;
  if (!numpy()) return nullptr;

  py_ref pi(r_to_numpy_fast(i, CONTAINER_NUMPY_VECTOR));
  py_ref pj(r_to_numpy_fast(j, CONTAINER_NUMPY_VECTOR));
  py_ref pv(r_to_numpy_fast(v, CONTAINER_NUMPY_VECTOR));  // null for a logical with NA
  if (!pi || !pj || !pv) return nullptr;
  py_ref shape(PyTuple_New(3));
  if (!shape) throw_python_error();
  {
    // As the general path converts the other components.
    option_override int_to_long(GLOPT_INT_TO_LONG, 0);
    PyTuple_SetItem(shape.get(), 0, r_to_py(nrow));
    PyTuple_SetItem(shape.get(), 1, r_to_py(ncol));
    PyTuple_SetItem(shape.get(), 2, dimnames ? r_to_py(dimnames) : r2p::new_none());
  }
  py_ref fmt(PyUnicode_FromString(format));
  if (!fmt) throw_python_error();
  py_ref indices(PyTuple_New(2));
  if (!indices) throw_python_error();
  PyTuple_SetItem(indices.get(), 0, pi.release());
  PyTuple_SetItem(indices.get(), 1, pj.release());
  // What the helper refuses (indices outside the matrix, bad dimnames) is
  // left to the general path, which reports it in its own words.
  try {
    return r2p::call_helper("__R__.scipy_sparse_from_arrays", std::move(indices), std::move(pv),
                            std::move(shape), std::move(fmt))
        .release();
  } catch (const python_error&) {
    return nullptr;
  }
}

}  // namespace vq
