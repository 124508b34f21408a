#include "../binding/helper_table.h"
#include "converters.h"
#include "pandas.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_set>

#include "../binding/api_table.h"
#include "../binding/numpy_calls.h"
#include "../binding/py_error.h"
#include "../binding/py_ref.h"
#include "../binding/refs.h"
#include "../core/errors.h"
#include "../core/r_util.h"
#include "../vocabulary/codes.h"
#include "../vocabulary/fast_paths.h"
#include "../vocabulary/hints.h"
#include "../vocabulary/options.h"
#include "elements.h"
#include "helpers.h"
#include "numpy.h"
#include "r_to_py.h"
#include "string_memo.h"

namespace {

using vq::py_ref;

// The row.names attribute as stored (R expands the compact form c(NA, n)
// when it is read through Rf_getAttrib).
SEXP stored_row_names(SEXP x) {
  for (SEXP a = ATTRIB(x); a != R_NilValue; a = CDR(a))
    if (TAG(a) == R_RowNamesSymbol) return CAR(a);
  return R_NilValue;
}

bool automatic_row_names(SEXP rn) {
  return TYPEOF(rn) == INTSXP && XLENGTH(rn) == 2 && INTEGER(rn)[0] == NA_INTEGER;
}

// Whether the only attributes of x are those of a plain factor (levels and
// class "factor").
bool plain_factor(SEXP x) {
  if (TYPEOF(x) != INTSXP) return false;
  SEXP levels = R_NilValue, klass = R_NilValue;
  for (SEXP a = ATTRIB(x); a != R_NilValue; a = CDR(a)) {
    if (TAG(a) == R_LevelsSymbol) levels = CAR(a);
    else if (TAG(a) == R_ClassSymbol) klass = CAR(a);
    else return false;
  }
  return TYPEOF(levels) == STRSXP && TYPEOF(klass) == STRSXP && XLENGTH(klass) == 1 &&
         std::strcmp(CHAR(STRING_ELT(klass, 0)), "factor") == 0;
}

// A numpy object array of n slots filled by `item(i)` (new references;
// null with the exception pending on failure).  Null when numpy refused.
template <class Item>
py_ref object_array(const vq::numpy_calls* np, R_xlen_t n, const char* where, Item item) {
  const Py_ssize_t shape = static_cast<Py_ssize_t>(n);
  py_ref dtype(PyUnicode_FromString("O"));
  if (!dtype) vq::throw_python_error();
  py_ref arr(vq::numpy_empty_f(np, 1, &shape, dtype.get()));
  if (!arr) vq::throw_python_error();
  Py_buffer view;
  if (PyObject_GetBuffer(arr.get(), &view, PyBUF_F_CONTIGUOUS | PyBUF_WRITABLE) != 0) {
    vq::discard_python_error();
    return py_ref();
  }
  // A new object array holds None in every slot; each is replaced.
  PyObject** slots = static_cast<PyObject**>(view.buf);
  for (R_xlen_t i = 0; i < n; ++i) {
    PyObject* o = item(i);
    if (!o) {
      PyBuffer_Release(&view);
      vq::r2p::element_failed(where, i);
    }
    PyObject* old = slots[i];
    slots[i] = o;
    Py_DecRef(old);
  }
  PyBuffer_Release(&view);
  return arr;
}

py_ref string_column(const vq::numpy_calls* np, SEXP x, vq::r2p::string_memo& memo) {
  const SEXP* p = vq::r2p::string_elements(x);
  if (!p) {
    // Elements made on demand may not outlive the loop: no memo.
    return object_array(np, XLENGTH(x), "r_to_py_data_frame", [&](R_xlen_t i) {
      return vq::r2p::string_of(vq::safe[STRING_ELT](x, i), true);
    });
  }
  return object_array(np, XLENGTH(x), "r_to_py_data_frame",
                      [&](R_xlen_t i) { return memo.get(p[i]); });
}

py_ref factor_column(const vq::numpy_calls* np, SEXP x, vq::r2p::string_memo& memo) {
  SEXP levels = Rf_getAttrib(x, R_LevelsSymbol);
  const R_xlen_t nlevels = XLENGTH(levels);
  const int* p = static_cast<const int*>(DATAPTR_OR_NULL(x));
  return object_array(np, XLENGTH(x), "r_to_py_data_frame", [&](R_xlen_t i) {
    const int k = p ? p[i] : INTEGER_ELT(x, i);
    if (k == NA_INTEGER || k < 1 || k > nlevels) return vq::r2p::new_none();
    return memo.get(STRING_ELT(levels, k - 1));
  });
}

// A new array of `dtype` holding a copy of the n elements of `width`
// bytes at src (the frame owns it: pandas can keep it without a copy of
// its own); null with the exception pending when numpy refused.
py_ref memory_copy(const vq::numpy_calls* np, const void* src, R_xlen_t count, size_t width,
                   PyObject* dtype) {
  const Py_ssize_t n = static_cast<Py_ssize_t>(count);
  py_ref arr(vq::numpy_empty_f(np, 1, &n, dtype));
  if (!arr) return arr;
  Py_buffer view;
  if (PyObject_GetBuffer(arr.get(), &view, PyBUF_F_CONTIGUOUS | PyBUF_WRITABLE) != 0)
    return py_ref();
  std::memcpy(view.buf, src, width * static_cast<size_t>(n));
  PyBuffer_Release(&view);
  return arr;
}

// An integer or logical column: R's int32 values copied into a new int32
// array (a view of the R vector would leave the frame's column
// read-only), which is the column (an integer one without NA) or becomes
// pandas' Int32 or boolean (__R__.pandas_nullable_column).  A logical
// column without NA is numpy's bool.
py_ref int32_column(const vq::numpy_calls* np, SEXP x) {
  const bool logical = TYPEOF(x) == LGLSXP;
  const R_xlen_t n = XLENGTH(x);
  const int* p = logical ? vq::safe[LOGICAL_RO](x) : vq::safe[INTEGER_RO](x);
  const bool na = std::find(p, p + n, NA_INTEGER) != p + n;
  if (logical && !na) return py_ref(vq::r_to_numpy_fast(x, CONTAINER_NUMPY_VECTOR));
  py_ref arr = memory_copy(np, p, n, sizeof(int), np->int32);
  if (!arr) vq::throw_python_error();
  if (!na) return arr;
  return vq::call_helper(vq::helper::pandas_nullable_column, std::move(arr),
                         py_ref(PyBool_FromLong(logical)));
}

// Column x as a new numpy array of its own, or null when it takes the
// general route.
py_ref fast_column(const vq::numpy_calls* np, SEXP x, vq::r2p::string_memo& memo) {
  if (plain_factor(x)) return factor_column(np, x, memo);
  if (ATTRIB(x) != R_NilValue) return py_ref();
  switch (TYPEOF(x)) {
    case STRSXP: {
      // A column of NA only takes the general route, which notes that it
      // is a character column (pandas holds it as an object column of
      // None).
      const R_xlen_t n = XLENGTH(x);
      R_xlen_t i = 0;
      while (i < n && STRING_ELT(x, i) == NA_STRING) ++i;
      if (i == n) return py_ref();
      return string_column(np, x, memo);
    }
    case INTSXP:
    case LGLSXP:
      return int32_column(np, x);
    case REALSXP: {
      // (A view of the R vector would leave the frame's column read-only.)
      if (ALTREP(x) && !DATAPTR_OR_NULL(x))
        return py_ref(vq::r_to_numpy_fast(x, CONTAINER_NUMPY_VECTOR));
      py_ref arr = memory_copy(np, REAL_RO(x), XLENGTH(x), sizeof(double), np->float64);
      if (!arr) vq::throw_python_error();
      return arr;
    }
    default:
      return py_ref();
  }
}

// x, or for a frame of one row a copy whose atomic columns without type
// hints have the hint "tlist": the helper frame holds the value of such a
// column by itself, and pandas could not tell its type (an integer NA
// would be an object column's None).
SEXP typed_one_row(SEXP x) {
  if (TYPEOF(x) != VECSXP) return x;
  const R_xlen_t ncol = XLENGTH(x);
  SEXP out = x;
  SEXP comment = vq::safe[Rf_install]("comment");
  vq::protect_scope protect;
  for (R_xlen_t k = 0; k < ncol; ++k) {
    SEXP col = VECTOR_ELT(x, k);
    const int t = TYPEOF(col);
    if ((t != LGLSXP && t != INTSXP && t != REALSXP && t != STRSXP && t != CPLXSXP) ||
        XLENGTH(col) != 1 || Rf_getAttrib(col, comment) != R_NilValue)
      continue;
    if (out == x) out = protect(vq::safe[Rf_shallow_duplicate](x));
    SEXP typed = protect(vq::safe[Rf_shallow_duplicate](col));
    add_typehint(typed, "tlist");
    SET_VECTOR_ELT(out, k, typed);
  }
  return out;
}

}  // namespace

namespace vq {

PyObject* r_to_pandas_frame_fast(SEXP x) {
  if (!fast_paths_enabled() || !r2p::strings_as_unicode()) return nullptr;
  if (TYPEOF(x) != VECSXP || !PyObject_GetBuffer || !PyBuffer_Release) return nullptr;
  const R_xlen_t ncol = XLENGTH(x);
  SEXP names = Rf_getAttrib(x, R_NamesSymbol);
  if (ncol < 1 || TYPEOF(names) != STRSXP || XLENGTH(names) != ncol) return nullptr;
  {
    // Unique, non-missing column names: the element-by-element path keys
    // its columns by them.
    std::unordered_set<std::string> seen;
    for (R_xlen_t k = 0; k < ncol; ++k) {
      SEXP nm = STRING_ELT(names, k);
      if (nm == NA_STRING || !seen.insert(CHAR(nm)).second) return nullptr;
    }
  }
  SEXP rn = stored_row_names(x);
  const bool automatic = automatic_row_names(rn);
  if (!automatic && TYPEOF(rn) != STRSXP) return nullptr;
  const R_xlen_t nrow = automatic ? std::abs(INTEGER(rn)[1]) : XLENGTH(rn);
  if (nrow < 2) return nullptr;
  // Atomic columns of nrow elements only (no list, matrix or data frame
  // columns), and the Python arrays the R interface made for columns that
  // pandas has a type for (Categoricals, datetime64: R/convert.R), which
  // go as they are.
  for (R_xlen_t k = 0; k < ncol; ++k) {
    SEXP col = VECTOR_ELT(x, k);
    const int t = TYPEOF(col);
    if (t == ENVSXP && Rf_inherits(col, "Vantorq_Object")) continue;
    if (t != LGLSXP && t != INTSXP && t != REALSXP && t != STRSXP) return nullptr;
    if (XLENGTH(col) != nrow || Rf_getAttrib(col, R_DimSymbol) != R_NilValue) return nullptr;
  }
  const numpy_calls* np = numpy();
  if (!np) return nullptr;

  py_ref columns = r2p::new_list(ncol);
  bool own_arrays = true;  // every column a new array made here
  for (R_xlen_t k = 0; k < ncol; ++k) {
    SEXP col = VECTOR_ELT(x, k);
    // One memo per column: whether strings repeat is a column's own
    // affair (labels in one, distinct texts in the next).
    r2p::string_memo memo(true);
    py_ref c = fast_column(np, col, memo);
    if (!c) {
      own_arrays = false;
      // As the element-by-element path converts a column.
      option_override to_list(GLOPT_VECTOR_TO_LIST, 0);
      option_override to_tlist(GLOPT_VECTOR_TO_TLIST, 1);
      c.reset(r_to_py(col));
    }
    PyList_SetItem(columns.get(), static_cast<Py_ssize_t>(k), c.release());
  }
  r2p::string_memo memo(true);
  py_ref colnames = r2p::new_list(ncol);
  for (R_xlen_t k = 0; k < ncol; ++k) {
    PyObject* o = memo.get(STRING_ELT(names, k));
    if (!o) r2p::element_failed("r_to_py_data_frame (names)", k);
    PyList_SetItem(colnames.get(), static_cast<Py_ssize_t>(k), o);
  }
  py_ref rownames;
  if (automatic) {
    rownames.reset(r2p::new_none());
  } else {
    rownames = r2p::new_list(nrow);
    for (R_xlen_t i = 0; i < nrow; ++i) {
      PyObject* o = memo.get(STRING_ELT(rn, i));
      if (!o) r2p::element_failed("r_to_py_data_frame (row names)", i);
      PyList_SetItem(rownames.get(), static_cast<Py_ssize_t>(i), o);
    }
  }
  py_ref n(PyLong_FromSsize_t(static_cast<Py_ssize_t>(nrow)));
  if (!n) throw_python_error();
  // Without pandas, or when the helper refuses a column, the general path
  // runs and reports the failure in its own words.
  py_ref frame;
  try {
    frame = call_helper(
        own_arrays ? helper::pandas_frame_of_own_arrays : helper::pandas_frame_from_columns,
        std::move(columns), std::move(rownames), std::move(colnames), std::move(n));
  } catch (const python_error&) {
    return nullptr;
  }
  if (is_none(frame.get())) return nullptr;
  return frame.release();
}

}  // namespace vq

// --- the converters of the unit ------------------------------------------

extern "C" {

PyObject* r_to_py_pandas_data_frame(SEXP x) {
  if (PyObject* fast = vq::r_to_pandas_frame_fast(x)) return fast;
  vq::protect_scope protect;
  py_ref frame = vq::r2p::call_method(py_ref(r_to_py_data_frame(protect(typed_one_row(x)))),
                                      "to_pandas");
  if (frame.get() == R_PyNone)
    vq::stop("counldn't find 'pandas' please make sure 'pandas' is installed!");
  return frame.release();
}

}  // extern "C"

namespace vq {
namespace r2p {

PyObject* pandas_data_frame(SEXP x, int) { return r_to_py_pandas_data_frame(x); }

}  // namespace r2p
}  // namespace vq
