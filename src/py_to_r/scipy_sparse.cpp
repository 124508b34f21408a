#include "scipy_sparse.h"

#include <cstdint>
#include <cstring>

#include "../R_Run_Fun/r_services.h"
#include "../binding/api_table.h"
#include "../binding/helper_table.h"
#include "../binding/numpy_calls.h"
#include "../binding/py_error.h"
#include "../binding/py_ref.h"
#include "../binding/refs.h"
#include "../core/errors.h"
#include "../core/r_util.h"
#include "../vocabulary/codes.h"
#include "../vocabulary/fast_paths.h"
#include "converters.h"
#include "internal.h"
#include "numpy.h"
#include "py_to_r.h"

namespace {

using vq::py_ref;

const Py_ssize_t k_int_max = 2147483647;

// The element kinds read here.
enum class kind { none, boolean, signed_int, unsigned_int, real };

// The kind of a buffer's elements; none for the kinds not read here.
kind kind_of(const char* format, Py_ssize_t itemsize) {
  vq::buffer_element e;
  if (!vq::buffer_element_of(format, itemsize, &e)) return kind::none;
  switch (e) {
    case vq::buffer_element::boolean:
      return kind::boolean;
    case vq::buffer_element::signed_int:
      return kind::signed_int;
    case vq::buffer_element::unsigned_int:
      return kind::unsigned_int;
    case vq::buffer_element::real:
      return kind::real;
    default:
      return kind::none;
  }
}

// One contiguous 1-D array of an attribute of the matrix, held (the
// attribute's object and its buffer) until the end of the conversion.
struct array_view {
  py_ref owner;
  Py_buffer view{};
  bool held = false;
  kind k = kind::none;
  Py_ssize_t n = 0;
  array_view() = default;
  array_view(const array_view&) = delete;
  array_view& operator=(const array_view&) = delete;
  ~array_view() {
    if (held) PyBuffer_Release(&view);
  }

  bool open(PyObject* obj, const char* attr) {
    owner = py_ref(PyObject_GetAttrString(obj, attr));
    if (!owner) return false;
    const vq::numpy_calls* np = vq::numpy();
    if (!np || Py_TYPE(owner.get()) != reinterpret_cast<PyTypeObject*>(np->ndarray)) return false;
    if (PyObject_GetBuffer(owner.get(), &view, PyBUF_RECORDS_RO) != 0) return false;
    held = true;
    if (view.ndim != 1 || view.suboffsets) return false;
    if (view.shape[0] > 1 && view.strides && view.strides[0] != view.itemsize) return false;
    k = kind_of(view.format, view.itemsize);
    n = view.shape[0];
    return k != kind::none;
  }

  // A signed index array of 4 or 8 bytes.
  bool is_index() const {
    return k == kind::signed_int && (view.itemsize == 4 || view.itemsize == 8);
  }

  std::int64_t at(Py_ssize_t i) const {
    return view.itemsize == 4 ? static_cast<const std::int32_t*>(view.buf)[i]
                              : static_cast<const std::int64_t*>(view.buf)[i];
  }
};

// The number of rows and columns of the matrix, both within R's integer
// range.
bool shape_of(PyObject* obj, Py_ssize_t* nrow, Py_ssize_t* ncol) {
  py_ref shape(PyObject_GetAttrString(obj, "shape"));
  if (!shape || !vq::is_exact_tuple(shape.get()) || PyTuple_Size(shape.get()) != 2) return false;
  PyObject* r = PyTuple_GetItem(shape.get(), 0);
  PyObject* c = PyTuple_GetItem(shape.get(), 1);
  if (!r || !c || !vq::is_exact_int(r) || !vq::is_exact_int(c)) return false;
  *nrow = PyLong_AsSsize_t(r);
  *ncol = PyLong_AsSsize_t(c);
  return *nrow >= 0 && *ncol >= 0 && *nrow <= k_int_max && *ncol <= k_int_max;
}

// f(ptr, idx) with the two index arrays at their element types.
template <class F>
bool with_index_types(const array_view& a, const array_view& b, F f) {
  if (!a.is_index() || !b.is_index()) return false;
  const void* pa = a.view.buf;
  const void* pb = b.view.buf;
  if (a.view.itemsize == 4) {
    if (b.view.itemsize == 4)
      return f(static_cast<const std::int32_t*>(pa), static_cast<const std::int32_t*>(pb));
    return f(static_cast<const std::int32_t*>(pa), static_cast<const std::int64_t*>(pb));
  }
  if (b.view.itemsize == 4)
    return f(static_cast<const std::int64_t*>(pa), static_cast<const std::int32_t*>(pb));
  return f(static_cast<const std::int64_t*>(pa), static_cast<const std::int64_t*>(pb));
}

// One pass over a compressed matrix's arrays (`major` slots: columns of a
// CSC matrix, rows of a CSR one), checking that the pointers rise from 0 to
// the number of entries and that each index is below `minor` (with
// `canonical`, that the indices of each slot rise strictly), and writing
// each entry's index plus `base` to minor_out and its slot plus `base` to
// major_out (either may be null).  False, with the outputs unspecified,
// for arrays that do not hold such a matrix.
// The pass of one slot's entries, at its flags: a branch-free loop the
// compiler can unroll and vectorise (a bad index only sets `bad`).
template <bool Canonical, bool MinorOut, bool MajorOut, class I>
bool walk_slot(const I* __restrict idx, std::int64_t a, std::int64_t b, std::uint64_t minor,
               int base, int slot, int* __restrict minor_out, int* __restrict major_out) {
  bool bad = false;
  std::int64_t last = -1;
  for (std::int64_t k = a; k < b; ++k) {
    const std::int64_t r = idx[k];
    bad |= static_cast<std::uint64_t>(r) >= minor;
    if (Canonical) {
      bad |= r <= last;
      last = r;
    }
    if (MinorOut) minor_out[k] = static_cast<int>(r) + base;
    if (MajorOut) major_out[k] = slot + base;
  }
  return !bad;
}

template <bool Canonical, bool MinorOut, bool MajorOut, class P, class I>
bool walk_slots(const P* ptr, const I* idx, Py_ssize_t major, Py_ssize_t minor, Py_ssize_t nnz,
                int base, int* minor_out, int* major_out) {
  if (ptr[0] != 0 || static_cast<std::int64_t>(ptr[major]) != nnz) return false;
  for (Py_ssize_t s = 0; s < major; ++s) {
    const std::int64_t a = ptr[s], b = ptr[s + 1];
    if (b < a || b > nnz) return false;
    if (!walk_slot<Canonical, MinorOut, MajorOut>(idx, a, b, static_cast<std::uint64_t>(minor),
                                                   base, static_cast<int>(s), minor_out, major_out))
      return false;
  }
  return true;
}

template <class P, class I>
bool walk_compressed(const P* ptr, const I* idx, Py_ssize_t major, Py_ssize_t minor, Py_ssize_t nnz,
                     bool canonical, int base, int* minor_out, int* major_out) {
  const auto args = [&](auto f) { return f(ptr, idx, major, minor, nnz, base, minor_out, major_out); };
  if (canonical) {
    if (minor_out) {
      return major_out ? args(walk_slots<true, true, true, P, I>)
                       : args(walk_slots<true, true, false, P, I>);
    }
    return major_out ? args(walk_slots<true, false, true, P, I>)
                     : args(walk_slots<true, false, false, P, I>);
  }
  if (minor_out) {
    return major_out ? args(walk_slots<false, true, true, P, I>)
                     : args(walk_slots<false, true, false, P, I>);
  }
  return major_out ? args(walk_slots<false, false, true, P, I>)
                   : args(walk_slots<false, false, false, P, I>);
}

bool walk(const array_view& ptr, const array_view& idx, Py_ssize_t major, Py_ssize_t minor,
          bool canonical, int base, int* minor_out, int* major_out) {
  if (ptr.n != major + 1 || idx.n > k_int_max) return false;
  return with_index_types(ptr, idx, [&](auto p, auto i) {
    return walk_compressed(p, i, major, minor, idx.n, canonical, base, minor_out, major_out);
  });
}

// Coordinates of a COO matrix plus 1, checked against the shape.
template <class I>
bool one_based(const I* idx, Py_ssize_t n, Py_ssize_t bound, int* out) {
  for (Py_ssize_t k = 0; k < n; ++k) {
    const std::int64_t r = idx[k];
    if (static_cast<std::uint64_t>(r) >= static_cast<std::uint64_t>(bound)) return false;
    out[k] = static_cast<int>(r) + 1;
  }
  return true;
}

bool walk_coordinates(const array_view& row, const array_view& col, Py_ssize_t nrow,
                      Py_ssize_t ncol, int* i, int* j) {
  return with_index_types(row, col, [&](auto r, auto c) {
    return one_based(r, row.n, nrow, i) && one_based(c, col.n, ncol, j);
  });
}

// The data of a matrix as doubles.
template <class T>
void widen(double* out, const void* in, Py_ssize_t n) {
  const T* p = static_cast<const T*>(in);
  for (Py_ssize_t k = 0; k < n; ++k) out[k] = static_cast<double>(p[k]);
}

bool as_doubles(double* out, const array_view& a) {
  const void* p = a.view.buf;
  const Py_ssize_t n = a.n;
  switch (a.k) {
    case kind::boolean: {
      const unsigned char* b = static_cast<const unsigned char*>(p);
      for (Py_ssize_t k = 0; k < n; ++k) out[k] = b[k] != 0;
      return true;
    }
    case kind::real:
      if (a.view.itemsize == 8) {
        if (n) std::memcpy(out, p, sizeof(double) * static_cast<size_t>(n));
      } else {
        widen<float>(out, p, n);
      }
      return true;
    case kind::signed_int:
      switch (a.view.itemsize) {
        case 1:
          widen<std::int8_t>(out, p, n);
          return true;
        case 2:
          widen<std::int16_t>(out, p, n);
          return true;
        case 4:
          widen<std::int32_t>(out, p, n);
          return true;
        default:
          widen<std::int64_t>(out, p, n);
          return true;
      }
    case kind::unsigned_int:
      switch (a.view.itemsize) {
        case 1:
          widen<std::uint8_t>(out, p, n);
          return true;
        case 2:
          widen<std::uint16_t>(out, p, n);
          return true;
        case 4:
          widen<std::uint32_t>(out, p, n);
          return true;
        default:
          widen<std::uint64_t>(out, p, n);
          return true;
      }
    default:
      return false;
  }
}

const char* const k_stm_names[] = {"i", "j", "v", "nrow", "ncol", "dimnames"};

// The names and class of every simple triplet matrix made here, made once
// and shared (kept from modification: R copies a shared attribute before it
// changes it).
SEXP g_stm_names = nullptr;
SEXP g_stm_class = nullptr;

template <class Make>
SEXP stm_attribute(SEXP& slot, Make make) {
  if (!slot) {
    SEXP value = vq::unwind_protect([&] { return make(); });
    R_PreserveObject(value);
    MARK_NOT_MUTABLE(value);
    slot = value;
  }
  return slot;
}

// A failed look-up leaves nothing pending: the general path starts afresh.
SEXP none_applies() {
  vq::discard_python_error();
  return nullptr;
}

SEXP stm_fast(PyObject* obj, int container) {
  Py_ssize_t nrow = 0, ncol = 0;
  if (!shape_of(obj, &nrow, &ncol)) return none_applies();
  const bool coo = container == CONTAINER_SCIPY_COO, csc = container == CONTAINER_SCIPY_CSC;
  array_view first, second;  // COO: row, col; CSC and CSR: indptr, indices
  if (!first.open(obj, coo ? "row" : "indptr") || !second.open(obj, coo ? "col" : "indices"))
    return none_applies();
  array_view data;
  if (!data.open(obj, "data")) return none_applies();

  const Py_ssize_t nnz = second.n;
  if (nnz > k_int_max || (coo && first.n != nnz)) return none_applies();
  vq::protect_scope protect;
  SEXP ri = protect(vq::safe[Rf_allocVector](INTSXP, nnz));
  SEXP rj = protect(vq::safe[Rf_allocVector](INTSXP, nnz));
  bool ok;
  if (coo) ok = walk_coordinates(first, second, nrow, ncol, INTEGER(ri), INTEGER(rj));
  else if (csc) ok = walk(first, second, ncol, nrow, false, 1, INTEGER(ri), INTEGER(rj));
  else ok = walk(first, second, nrow, ncol, false, 1, INTEGER(rj), INTEGER(ri));
  if (!ok) return none_applies();
  if (data.n != nnz) return none_applies();
  SEXP v;
  if (data.k == kind::real && data.view.itemsize == 8) {
    v = protect(vq::safe[Rf_allocVector](REALSXP, nnz));
    if (nnz) std::memcpy(REAL(v), data.view.buf, sizeof(double) * static_cast<size_t>(nnz));
  } else {
    // Other dtypes as the numpy fast path converts them (null for those it
    // leaves to the general path).
    v = vq::numpy_to_r_fast(data.owner.get(), CONTAINER_NUMPY_VECTOR);
    if (!v) return none_applies();
    protect(v);
    if (Rf_xlength(v) != nnz || ATTRIB(v) != R_NilValue) return nullptr;
  }

  SEXP out = protect(vq::safe[Rf_allocVector](VECSXP, 6));
  SET_VECTOR_ELT(out, 0, ri);
  SET_VECTOR_ELT(out, 1, rj);
  SET_VECTOR_ELT(out, 2, v);
  SET_VECTOR_ELT(out, 3, vq::safe[Rf_ScalarInteger](static_cast<int>(nrow)));
  SET_VECTOR_ELT(out, 4, vq::safe[Rf_ScalarInteger](static_cast<int>(ncol)));
  vq::safe[Rf_setAttrib](out, R_NamesSymbol, stm_attribute(g_stm_names, [] {
                           SEXP names = Rf_allocVector(STRSXP, 6);
                           Rf_protect(names);
                           for (int k = 0; k < 6; ++k)
                             SET_STRING_ELT(names, k, Rf_mkChar(k_stm_names[k]));
                           Rf_unprotect(1);
                           return names;
                         }));
  vq::safe[Rf_setAttrib](out, R_ClassSymbol, stm_attribute(g_stm_class, [] {
                           return Rf_mkString("simple_triplet_matrix");
                         }));
  return out;
}

// The row indices of a canonical CSR matrix sorted into columns (a counting
// sort: rows are visited in order, so each column's rows rise), with the
// column pointers and the data in the same order.
void csr_to_csc(const array_view& ptr, const array_view& idx, const double* x, Py_ssize_t nrow,
                Py_ssize_t ncol, int* p, int* i, double* out) {
  std::memset(p, 0, sizeof(int) * static_cast<size_t>(ncol + 1));
  for (Py_ssize_t k = 0; k < idx.n; ++k) ++p[idx.at(k) + 1];
  for (Py_ssize_t c = 0; c < ncol; ++c) p[c + 1] += p[c];
  // p[c] is the next free place of column c while filling; shifted back after.
  for (Py_ssize_t r = 0; r < nrow; ++r) {
    for (std::int64_t k = ptr.at(r), b = ptr.at(r + 1); k < b; ++k) {
      const std::int64_t c = idx.at(k);
      const int at = p[c]++;
      i[at] = static_cast<int>(r);
      out[at] = x[k];
    }
  }
  for (Py_ssize_t c = ncol; c > 0; --c) p[c] = p[c - 1];
  p[0] = 0;
}

SEXP dgc_fast(PyObject* obj, int container, SEXP proto) {
  Py_ssize_t nrow = 0, ncol = 0;
  if (!shape_of(obj, &nrow, &ncol)) return none_applies();
  const bool csc = container == CONTAINER_SCIPY_CSC;
  array_view ptr, idx, data;
  if (!ptr.open(obj, "indptr") || !idx.open(obj, "indices") || !data.open(obj, "data"))
    return none_applies();
  const Py_ssize_t major = csc ? ncol : nrow, minor = csc ? nrow : ncol;
  const Py_ssize_t nnz = idx.n;
  if (data.n != nnz || data.k == kind::none) return none_applies();

  vq::protect_scope protect;
  SEXP i = protect(vq::safe[Rf_allocVector](INTSXP, nnz));
  // A CSC matrix's indices are the row indices as they are; a CSR matrix's
  // are checked here and sorted into columns below.
  if (!walk(ptr, idx, major, minor, true, 0, csc ? INTEGER(i) : nullptr, nullptr))
    return none_applies();
  SEXP x = protect(vq::safe[Rf_allocVector](REALSXP, nnz));
  if (!as_doubles(REAL(x), data)) return nullptr;
  SEXP p = protect(vq::safe[Rf_allocVector](INTSXP, ncol + 1));
  if (csc) {
    int* pp = INTEGER(p);
    for (Py_ssize_t k = 0; k <= ncol; ++k) pp[k] = static_cast<int>(ptr.at(k));
  } else {
    SEXP sorted = protect(vq::safe[Rf_allocVector](REALSXP, nnz));
    csr_to_csc(ptr, idx, REAL(x), nrow, ncol, INTEGER(p), INTEGER(i), REAL(sorted));
    x = sorted;
  }
  SEXP dim = protect(vq::safe[Rf_allocVector](INTSXP, 2));
  INTEGER(dim)[0] = static_cast<int>(nrow);
  INTEGER(dim)[1] = static_cast<int>(ncol);

  SEXP out = protect(vq::safe[Rf_duplicate](proto));
  vq::safe[R_do_slot_assign](out, vq::safe[Rf_install]("i"), i);
  vq::safe[R_do_slot_assign](out, vq::safe[Rf_install]("p"), p);
  vq::safe[R_do_slot_assign](out, vq::safe[Rf_install]("Dim"), dim);
  vq::safe[R_do_slot_assign](out, vq::safe[Rf_install]("x"), x);
  return out;
}

}  // namespace

namespace vq {

SEXP scipy_to_r_stm_fast(PyObject* obj, int container) {
  if (!fast_paths_enabled()) return nullptr;
  if (container != CONTAINER_SCIPY_CSC && container != CONTAINER_SCIPY_CSR &&
      container != CONTAINER_SCIPY_COO)
    return nullptr;
  if (!PyObject_GetBuffer || !PyBuffer_Release || !numpy()) return none_applies();
  return stm_fast(obj, container);
}

SEXP scipy_to_dgCMatrix_fast(PyObject* obj, SEXP proto) {
  if (!fast_paths_enabled() || !IS_S4_OBJECT(proto)) return nullptr;
  const int container = py_get_container_type(obj);
  if (container != CONTAINER_SCIPY_CSC && container != CONTAINER_SCIPY_CSR) return nullptr;
  if (!PyObject_GetBuffer || !PyBuffer_Release || !numpy()) return none_applies();
  return dgc_fast(obj, container, proto);
}

}  // namespace vq

// --- the converters of the unit ------------------------------------------

using namespace vq::p2r;

extern "C" {

SEXP py_scipy_sparse_matrix_to_r_stm_matrix(PyObject* obj) {
  vq::py_ref dict = helper_dict(vq::helper::scipy_sparse_matrix_to_dict, obj);
  return with_class(dict_to_r_list(dict, 0), "simple_triplet_matrix");
}

}  // extern "C"

namespace vq {
namespace p2r {

// The fast form (the matrix's own arrays) first, then the general one.
SEXP scipy_sparse_matrix(PyObject* obj, int, int code) {
  if (SEXP fast = scipy_to_r_stm_fast(obj, code)) return fast;
  return py_scipy_sparse_matrix_to_r_stm_matrix(obj);
}

}  // namespace p2r
}  // namespace vq
