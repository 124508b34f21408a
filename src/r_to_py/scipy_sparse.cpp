#include "../binding/helper_table.h"
#include "converters.h"
#include "scipy_sparse.h"

#include <cstring>

#include "../binding/api_table.h"
#include "../binding/lifecycle.h"
#include "../binding/numpy_calls.h"
#include "../binding/py_error.h"
#include "../binding/py_ref.h"
#include "../binding/refs.h"
#include "../core/errors.h"
#include "../core/r_util.h"
#include "../vocabulary/codes.h"
#include "../vocabulary/fast_paths.h"
#include "../vocabulary/options.h"
#include "elements.h"
#include "helpers.h"
#include "numpy.h"
#include "r_to_py.h"

namespace {

using vq::py_ref;

const char* scipy_format(int code) {
  switch (code) {
    case CONTAINER_SCIPY_BSR:
      return "bsr";
    case CONTAINER_SCIPY_COO:
      return "coo";
    case CONTAINER_SCIPY_CSC:
      return "csc";
    case CONTAINER_SCIPY_CSR:
      return "csr";
    case CONTAINER_SCIPY_DIA:
      return "dia";
    case CONTAINER_SCIPY_DOK:
      return "dok";
    case CONTAINER_SCIPY_LIL:
      return "lil";
    default:
      return nullptr;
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

// scipy.sparse.csc_matrix, fetched once per interpreter (null when scipy
// cannot be imported: then the general path reports it).
PyObject* csc_matrix() {
  static unsigned generation = 0;
  static bool tried = false;
  static PyObject* cls = nullptr;
  if (tried && generation == vq::interpreter_generation()) return cls;
  generation = vq::interpreter_generation();
  tried = true;
  cls = nullptr;  // an earlier interpreter's object went with it
  py_ref module(PyImport_ImportModule("scipy.sparse"));
  if (module) cls = PyObject_GetAttrString(module.get(), "csc_matrix");
  if (!cls) vq::discard_python_error();
  return cls;
}

// A new 1-D numpy array of `n` elements of `dtype`, filled by fill(buffer).
template <class Fill>
py_ref numpy_vector(const vq::numpy_calls* np, R_xlen_t n, PyObject* dtype, Fill fill) {
  const Py_ssize_t len = static_cast<Py_ssize_t>(n);
  py_ref arr(vq::numpy_empty_f(np, 1, &len, dtype));
  if (!arr) vq::throw_python_error();
  Py_buffer view;
  if (PyObject_GetBuffer(arr.get(), &view, PyBUF_F_CONTIGUOUS | PyBUF_WRITABLE) != 0)
    vq::throw_python_error();
  fill(view.buf);
  PyBuffer_Release(&view);
  return arr;
}

py_ref int32_copy(const vq::numpy_calls* np, SEXP v) {
  return numpy_vector(np, XLENGTH(v), np->int32, [&](void* dst) {
    if (XLENGTH(v)) std::memcpy(dst, INTEGER(v), sizeof(int) * static_cast<size_t>(XLENGTH(v)));
  });
}

// The Matrix classes converted here, by the kind of their values.
enum class matrix_kind { none, real, logical, pattern };

matrix_kind kind_of(SEXP x) {
  SEXP cls = Rf_getAttrib(x, R_ClassSymbol);
  if (TYPEOF(cls) != STRSXP || XLENGTH(cls) != 1) return matrix_kind::none;
  const char* c = CHAR(STRING_ELT(cls, 0));
  if (std::strcmp(c, "dgCMatrix") == 0) return matrix_kind::real;
  if (std::strcmp(c, "lgCMatrix") == 0) return matrix_kind::logical;
  if (std::strcmp(c, "ngCMatrix") == 0) return matrix_kind::pattern;
  return matrix_kind::none;
}

bool has_na(const int* p, R_xlen_t n) {
  for (R_xlen_t k = 0; k < n; ++k)
    if (p[k] == NA_LOGICAL) return true;
  return false;
}

}  // namespace

namespace vq {

PyObject* r_matrix_to_scipy_fast(SEXP x) {
  if (!fast_paths_enabled() || !IS_S4_OBJECT(x)) return nullptr;
  const matrix_kind kind = kind_of(x);
  if (kind == matrix_kind::none) return nullptr;
  static SEXP s_i = Rf_install("i"), s_p = Rf_install("p"), s_x = Rf_install("x"),
              s_dim = Rf_install("Dim");
  SEXP i = Rf_getAttrib(x, s_i), p = Rf_getAttrib(x, s_p), dim = Rf_getAttrib(x, s_dim);
  SEXP values = kind == matrix_kind::pattern ? R_NilValue : Rf_getAttrib(x, s_x);
  // Slots that do not fit together are left to the general path.
  if (TYPEOF(i) != INTSXP || TYPEOF(p) != INTSXP || TYPEOF(dim) != INTSXP || XLENGTH(dim) != 2)
    return nullptr;
  const int nrow = INTEGER(dim)[0], ncol = INTEGER(dim)[1];
  if (nrow < 0 || ncol < 0 || XLENGTH(p) != static_cast<R_xlen_t>(ncol) + 1) return nullptr;
  const R_xlen_t nnz = XLENGTH(i);
  if (kind == matrix_kind::real && (TYPEOF(values) != REALSXP || XLENGTH(values) != nnz))
    return nullptr;
  if (kind == matrix_kind::logical && (TYPEOF(values) != LGLSXP || XLENGTH(values) != nnz))
    return nullptr;
  // Slots whose data is not in memory (ALTREP sequences) would be expanded
  // by R while Python objects are held: the hook converts those.
  for (SEXP slot : {i, p, values})
    if (slot != R_NilValue && XLENGTH(slot) > 0 && !DATAPTR_OR_NULL(slot)) return nullptr;
  const numpy_calls* np = numpy();
  PyObject* make = np ? csc_matrix() : nullptr;
  if (!make) return nullptr;

  // float64; bool for logical and pattern matrices, but a logical one
  // holding NA goes as float64 with NaN (bool has no NA).
  py_ref data;
  if (kind == matrix_kind::real) {
    data = numpy_vector(np, nnz, np->float64, [&](void* dst) {
      if (nnz) std::memcpy(dst, REAL(values), sizeof(double) * static_cast<size_t>(nnz));
    });
  } else if (kind == matrix_kind::pattern) {
    data = numpy_vector(np, nnz, np->bool_, [&](void* dst) {
      if (nnz) std::memset(dst, 1, static_cast<size_t>(nnz));
    });
  } else if (has_na(LOGICAL(values), nnz)) {
    const int* l = LOGICAL(values);
    data = numpy_vector(np, nnz, np->float64, [&](void* dst) {
      double* d = static_cast<double*>(dst);
      for (R_xlen_t k = 0; k < nnz; ++k) d[k] = l[k] == NA_LOGICAL ? R_NaN : (l[k] != 0);
    });
  } else {
    const int* l = LOGICAL(values);
    data = numpy_vector(np, nnz, np->bool_, [&](void* dst) {
      unsigned char* b = static_cast<unsigned char*>(dst);
      for (R_xlen_t k = 0; k < nnz; ++k) b[k] = l[k] != 0;
    });
  }
  py_ref pi = int32_copy(np, i), pp = int32_copy(np, p);

  py_ref parts(PyTuple_New(3));
  py_ref shape(PyTuple_New(2));
  py_ref kw(PyDict_New());
  if (!parts || !shape || !kw) throw_python_error();
  PyTuple_SetItem(parts.get(), 0, data.release());
  PyTuple_SetItem(parts.get(), 1, pi.release());
  PyTuple_SetItem(parts.get(), 2, pp.release());
  PyObject* r = PyLong_FromLong(nrow);
  PyObject* c = r ? PyLong_FromLong(ncol) : nullptr;
  if (!c) {
    if (r) Py_DecRef(r);
    throw_python_error();
  }
  PyTuple_SetItem(shape.get(), 0, r);
  PyTuple_SetItem(shape.get(), 1, c);
  if (PyDict_SetItemString(kw.get(), "shape", shape.get()) != 0) throw_python_error();
  py_ref args(PyTuple_New(1));
  if (!args) throw_python_error();
  PyTuple_SetItem(args.get(), 0, parts.release());
  PyObject* m = PyObject_Call(make, args.get(), kw.get());
  // What scipy refuses is left to the general path, which reports it.
  if (!m) discard_python_error();
  return m;
}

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
    return call_helper(helper::scipy_sparse_from_arrays, std::move(indices), std::move(pv),
                       std::move(shape), std::move(fmt))
        .release();
  } catch (const python_error&) {
    return nullptr;
  }
}

}  // namespace vq

// --- the converters of the unit ------------------------------------------

namespace vq {
namespace r2p {

const char* sparse_method(int code) {
  switch (code) {
    case CONTAINER_CVXOPT_SPARSE:
      return "to_cvxopt_sparse_matrix";
    case CONTAINER_SCIPY_BSR:
      return "to_bsr";
    case CONTAINER_SCIPY_COO:
      return "to_coo";
    case CONTAINER_SCIPY_CSC:
      return "to_csc";
    case CONTAINER_SCIPY_CSR:
      return "to_csr";
    case CONTAINER_SCIPY_DIA:
      return "to_dia";
    case CONTAINER_SCIPY_DOK:
      return "to_dok";
    case CONTAINER_SCIPY_LIL:
      return "to_lil";
    default:
      return nullptr;
  }
}

// The fast form (the components handed to scipy as arrays) first, then the
// simple triplet matrix's method for the format.
PyObject* scipy_sparse_matrix(SEXP x, int code) {
  if (PyObject* fast = r_to_scipy_sparse_fast(x, code)) return fast;
  return call_method(py_ref(r_to_py_simple_triplet_matrix(x)), sparse_method(code)).release();
}

}  // namespace r2p
}  // namespace vq
