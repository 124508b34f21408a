#include "numpy.h"

#include "numpy_altrep.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "../R_Run_Fun/r_services.h"
#include "../binding/api_table.h"
#include "../binding/helper_table.h"
#include "../binding/numpy_calls.h"
#include "../binding/py_call.h"
#include "../binding/py_error.h"
#include "../binding/refs.h"
#include "../core/errors.h"
#include "../core/huge_pages.h"
#include "../core/r_util.h"
#include "../vocabulary/codes.h"
#include "../vocabulary/fast_paths.h"
#include "converters.h"
#include "internal.h"
#include "py_to_r.h"

namespace {

// A held buffer view, released on every exit.
struct buffer_view {
  Py_buffer view;
  bool held = false;
  ~buffer_view() {
    if (held) PyBuffer_Release(&view);
  }
};

using element = vq::buffer_element;

template <class T>
inline T load(const char* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Visits every element in R's column-major order: fn(out_index, pointer).
// A two-dimensional array is walked in blocks, so that a row-major source
// is read and written with few cache misses.  Stops early when fn returns
// false; returns whether every element was visited.
template <class Fn>
bool visit(const char* base, int ndim, const Py_ssize_t* shape, const Py_ssize_t* strides,
           Py_ssize_t itemsize, Fn fn) {
  if (ndim == 0) return fn(0, base);
  if (ndim == 1) {
    Py_ssize_t n = shape[0], s = strides ? strides[0] : itemsize;
    for (Py_ssize_t i = 0; i < n; ++i)
      if (!fn(i, base + i * s)) return false;
    return true;
  }
  Py_ssize_t nr = shape[0], nc = shape[1];
  Py_ssize_t s0 = strides ? strides[0] : itemsize * nc, s1 = strides ? strides[1] : itemsize;
  const Py_ssize_t block = 64;
  for (Py_ssize_t jb = 0; jb < nc; jb += block) {
    Py_ssize_t je = jb + block < nc ? jb + block : nc;
    for (Py_ssize_t ib = 0; ib < nr; ib += block) {
      Py_ssize_t ie = ib + block < nr ? ib + block : nr;
      for (Py_ssize_t j = jb; j < je; ++j) {
        const char* col = base + j * s1;
        for (Py_ssize_t i = ib; i < ie; ++i)
          if (!fn(i + j * nr, col + i * s0)) return false;
      }
    }
  }
  return true;
}

bool column_major_contiguous(int ndim, const Py_ssize_t* shape, const Py_ssize_t* strides,
                             Py_ssize_t itemsize) {
  if (ndim == 0) return true;
  if (!strides) return ndim == 1 || shape[0] == 1 || shape[1] == 1;
  Py_ssize_t expect = itemsize;
  for (int k = 0; k < ndim; ++k) {
    if (shape[k] > 1 && strides[k] != expect) return false;
    expect *= shape[k];
  }
  return true;
}

// A strided two-dimensional array of doubles into R's column-major order,
// in 16 x 16 tiles, four source rows at a time: each tile's rows and
// columns stay in the first-level cache.
void transpose_doubles(double* out, const char* base, Py_ssize_t nr, Py_ssize_t nc, Py_ssize_t s0,
                       Py_ssize_t s1) {
  const Py_ssize_t tile = 16;
  for (Py_ssize_t jb = 0; jb < nc; jb += tile) {
    Py_ssize_t je = jb + tile < nc ? jb + tile : nc;
    for (Py_ssize_t ib = 0; ib < nr; ib += tile) {
      Py_ssize_t ie = ib + tile < nr ? ib + tile : nr;
      Py_ssize_t i = ib;
      for (; i + 4 <= ie; i += 4) {
        const char* r0 = base + i * s0;
        const char* r1 = r0 + s0;
        const char* r2 = r1 + s0;
        const char* r3 = r2 + s0;
        for (Py_ssize_t j = jb; j < je; ++j) {
          double* c = out + j * nr + i;
          Py_ssize_t off = j * s1;
          c[0] = load<double>(r0 + off);
          c[1] = load<double>(r1 + off);
          c[2] = load<double>(r2 + off);
          c[3] = load<double>(r3 + off);
        }
      }
      for (; i < ie; ++i)
        for (Py_ssize_t j = jb; j < je; ++j) out[i + j * nr] = load<double>(base + i * s0 + j * s1);
    }
  }
}

const int k_int_max = 2147483647;

// Integers that fit R's range (-2147483647 to 2147483647); false at the
// first that does not.
bool fill_integers(int* out, const Py_buffer& v, bool is_signed) {
  auto put = [&](Py_ssize_t k, long long x) {
    if (x < -k_int_max || x > k_int_max) return false;
    out[k] = static_cast<int>(x);
    return true;
  };
  const char* b = static_cast<const char*>(v.buf);
  Py_ssize_t is = v.itemsize;
  if (is_signed) {
    switch (is) {
      case 1:
        return visit(b, v.ndim, v.shape, v.strides, is,
                     [&](Py_ssize_t k, const char* p) { return put(k, load<std::int8_t>(p)); });
      case 2:
        return visit(b, v.ndim, v.shape, v.strides, is,
                     [&](Py_ssize_t k, const char* p) { return put(k, load<std::int16_t>(p)); });
      case 4:
        return visit(b, v.ndim, v.shape, v.strides, is,
                     [&](Py_ssize_t k, const char* p) { return put(k, load<std::int32_t>(p)); });
      default:
        return visit(b, v.ndim, v.shape, v.strides, is,
                     [&](Py_ssize_t k, const char* p) { return put(k, load<std::int64_t>(p)); });
    }
  }
  switch (is) {
    case 1:
      return visit(b, v.ndim, v.shape, v.strides, is,
                   [&](Py_ssize_t k, const char* p) { return put(k, load<std::uint8_t>(p)); });
    case 2:
      return visit(b, v.ndim, v.shape, v.strides, is,
                   [&](Py_ssize_t k, const char* p) { return put(k, load<std::uint16_t>(p)); });
    case 4:
      return visit(b, v.ndim, v.shape, v.strides, is,
                   [&](Py_ssize_t k, const char* p) { return put(k, load<std::uint32_t>(p)); });
    default:
      return visit(b, v.ndim, v.shape, v.strides, is, [&](Py_ssize_t k, const char* p) {
        std::uint64_t x = load<std::uint64_t>(p);
        if (x > static_cast<std::uint64_t>(k_int_max)) return false;
        out[k] = static_cast<int>(x);
        return true;
      });
  }
}

// Strings (None: NA): a small open-addressing table from str object to CHARSXP, so a
// string object that occurs many times (as in categorical data) is encoded
// once.  The CHARSXPs are protected by the result vector they are put in.
class string_memo {
 public:
  explicit string_memo(Py_ssize_t n) {
    size_t want = 16;
    size_t cap = static_cast<size_t>(n < 32768 ? n : 32768) * 2;
    while (want < cap) want <<= 1;
    keys_.assign(want, nullptr);
    values_.assign(want, nullptr);
    mask_ = want - 1;
  }
  // After the first lookups the memo is kept only if at least one in eight
  // found its string: for mostly distinct strings it is pure cost (a
  // probe of a table larger than the cache per element).
  SEXP find(PyObject* o) {
    if (bypass_) return nullptr;
    if (++lookups_ == k_probe && hits_ * 8 < lookups_) {
      bypass_ = true;
      return nullptr;
    }
    for (size_t i = slot(o);; i = (i + 1) & mask_) {
      if (keys_[i] == o) {
        ++hits_;
        return values_[i];
      }
      if (!keys_[i]) return nullptr;
    }
  }
  void put(PyObject* o, SEXP c) {
    if (bypass_ || used_ * 2 >= keys_.size()) return;  // full enough: stop remembering
    size_t i = slot(o);
    while (keys_[i]) i = (i + 1) & mask_;
    keys_[i] = o;
    values_[i] = c;
    ++used_;
  }

 private:
  size_t slot(PyObject* o) const {
    // Every bit of the address mixed into the low bits the table uses.
    std::uint64_t h = reinterpret_cast<std::uintptr_t>(o);
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    return static_cast<size_t>(h) & mask_;
  }
  static constexpr size_t k_probe = 4096;
  std::vector<PyObject*> keys_;
  std::vector<SEXP> values_;
  size_t mask_ = 0;
  size_t used_ = 0;
  size_t lookups_ = 0, hits_ = 0;
  bool bypass_ = false;
};

// Exact str objects to UTF-8 CHARSXPs; false at the first element that is
// not an exact str or holds a NUL character.
bool fill_strings(SEXP out, const Py_buffer& v, Py_ssize_t n) {
  string_memo memo(n);
  bool ok = true, any_text = false;  // None alone is no character vector
  const char* b = static_cast<const char*>(v.buf);
  vq::unwind_protect([&] {
    ok = visit(b, v.ndim, v.shape, v.strides, v.itemsize, [&](Py_ssize_t k, const char* p) {
      PyObject* o = load<PyObject*>(p);
      if (o == R_PyNone) {
        SET_STRING_ELT(out, k, NA_STRING);
        return true;
      }
      if (!o || !vq::is_exact_unicode(o)) return false;
      SEXP c = memo.find(o);
      if (!c) {
        Py_ssize_t len = 0;
        const char* s = PyUnicode_AsUTF8AndSize(o, &len);
        if (!s || len > 2147483647 || std::memchr(s, '\0', static_cast<size_t>(len))) return false;
        c = Rf_mkCharLenCE(s, static_cast<int>(len), CE_UTF8);
        memo.put(o, c);
      }
      any_text = true;
      SET_STRING_ELT(out, k, c);
      return true;
    });
  });
  return ok && any_text;
}

}  // namespace

namespace vq {

namespace {

// numpy_to_r_fast; with strings_only, for one-dimensional object arrays
// only (numpy_strings_to_r).
SEXP numpy_fast(PyObject* obj, int container, bool strings_only) {
  if (!fast_paths_enabled()) return nullptr;
  if (container != CONTAINER_NUMPY_VECTOR && container != CONTAINER_NUMPY_MATRIX) return nullptr;
  if (!PyObject_GetBuffer || !PyBuffer_Release || !PyUnicode_AsUTF8AndSize) return nullptr;
  const numpy_calls* np = numpy();
  if (!np || Py_TYPE(obj) != reinterpret_cast<PyTypeObject*>(np->ndarray)) return nullptr;

  buffer_view bv;
  if (PyObject_GetBuffer(obj, &bv.view, PyBUF_RECORDS_RO) != 0) {
    discard_python_error();
    return nullptr;
  }
  bv.held = true;
  const Py_buffer& v = bv.view;
  if (v.suboffsets) return nullptr;
  if (container == CONTAINER_NUMPY_VECTOR ? v.ndim > 1 : v.ndim != 2) return nullptr;
  element kind;
  if (!vq::buffer_element_of(v.format, v.itemsize, &kind)) return nullptr;
  if (strings_only && (kind != element::object || v.ndim != 1)) return nullptr;
  Py_ssize_t n = 1;
  for (int k = 0; k < v.ndim; ++k) {
    if (container == CONTAINER_NUMPY_MATRIX && v.shape[k] > 2147483647) return nullptr;
    n *= v.shape[k];
  }

  // float64 and int32 in R's order may be shared rather than copied.
  if ((kind == element::real && v.itemsize == 8) ||
      (kind == element::signed_int && v.itemsize == 4)) {
    bool in_r_order = column_major_contiguous(v.ndim, v.shape, v.strides, v.itemsize);
    if (SEXP shared = numpy_share(obj, v, kind == element::real ? REALSXP : INTSXP,
                                  static_cast<R_xlen_t>(n), in_r_order))
      return shared;
  }

  SEXPTYPE type = kind == element::boolean   ? LGLSXP
                  : kind == element::real    ? REALSXP
                  : kind == element::object  ? STRSXP
                  : kind == element::complex ? CPLXSXP
                                             : INTSXP;
  if (kind == element::object && n == 0) return nullptr;  // the element type is inferred
  protect_scope protect;
  SEXP out = protect(safe[Rf_allocVector](type, static_cast<R_xlen_t>(n)));
  if (type != STRSXP)
    prefer_huge_pages(DATAPTR(out), static_cast<size_t>(n) * (type == CPLXSXP   ? 16
                                                              : type == REALSXP ? 8
                                                                                : 4));
  const char* base = static_cast<const char*>(v.buf);
  bool ok = true;
  switch (kind) {
    case element::boolean: {
      int* o = LOGICAL(out);
      visit(base, v.ndim, v.shape, v.strides, 1, [&](Py_ssize_t k, const char* p) {
        o[k] = *p != 0;
        return true;
      });
      break;
    }
    case element::real: {
      double* o = REAL(out);
      if (v.itemsize == 8) {
        if (column_major_contiguous(v.ndim, v.shape, v.strides, 8)) {
          if (n > 0) std::memcpy(o, base, sizeof(double) * static_cast<size_t>(n));
        } else if (v.ndim == 2) {
          Py_ssize_t nr = v.shape[0], nc = v.shape[1];
          transpose_doubles(o, base, nr, nc, v.strides ? v.strides[0] : 8 * nc,
                            v.strides ? v.strides[1] : 8);
        } else {
          visit(base, v.ndim, v.shape, v.strides, 8, [&](Py_ssize_t k, const char* p) {
            o[k] = load<double>(p);
            return true;
          });
        }
      } else {
        visit(base, v.ndim, v.shape, v.strides, 4, [&](Py_ssize_t k, const char* p) {
          o[k] = static_cast<double>(load<float>(p));
          return true;
        });
      }
      break;
    }
    case element::complex: {
      Rcomplex* o = COMPLEX(out);
      if (v.itemsize == 16) {
        visit(base, v.ndim, v.shape, v.strides, 16, [&](Py_ssize_t k, const char* p) {
          o[k].r = load<double>(p);
          o[k].i = load<double>(p + 8);
          return true;
        });
      } else {
        visit(base, v.ndim, v.shape, v.strides, 8, [&](Py_ssize_t k, const char* p) {
          o[k].r = static_cast<double>(load<float>(p));
          o[k].i = static_cast<double>(load<float>(p + 4));
          return true;
        });
      }
      break;
    }
    case element::signed_int:
    case element::unsigned_int:
      ok = fill_integers(INTEGER(out), v, kind == element::signed_int);
      break;
    case element::object:
      ok = fill_strings(out, v, n);
      if (!ok) discard_python_error();
      break;
  }
  if (!ok) return nullptr;
  if (container == CONTAINER_NUMPY_MATRIX) {
    SEXP dim = protect(safe[Rf_allocVector](INTSXP, 2));
    INTEGER(dim)[0] = static_cast<int>(v.shape[0]);
    INTEGER(dim)[1] = static_cast<int>(v.shape[1]);
    safe[Rf_setAttrib](out, R_DimSymbol, dim);
  }
  return out;
}

}  // namespace

SEXP numpy_to_r_fast(PyObject* obj, int container) { return numpy_fast(obj, container, false); }

SEXP numpy_strings_to_r(PyObject* obj) { return numpy_fast(obj, CONTAINER_NUMPY_VECTOR, true); }


namespace {
bool little_endian() {
  const std::uint16_t probe = 1;
  unsigned char first;
  std::memcpy(&first, &probe, 1);
  return first == 1;
}
}  // namespace

bool buffer_element_of(const char* format, Py_ssize_t itemsize, buffer_element* kind) {
  using element = buffer_element;
  const char* f = format ? format : "B";
  if (*f == '@' || *f == '=') {
    ++f;
  } else if (*f == '<' || *f == '>' || *f == '!') {
    bool little = *f == '<';
    if (itemsize > 1 && little != little_endian()) return false;
    ++f;
  }
  if (f[0] == 'Z' && (f[1] == 'd' || f[1] == 'f') && f[2] == '\0') {
    *kind = element::complex;
    return itemsize == (f[1] == 'd' ? 16 : 8);
  }
  if (f[0] == '\0' || f[1] != '\0') return false;
  switch (f[0]) {
    case '?':
      *kind = element::boolean;
      return itemsize == 1;
    case 'b':
    case 'h':
    case 'i':
    case 'l':
    case 'q':
    case 'n':
      *kind = element::signed_int;
      return itemsize == 1 || itemsize == 2 || itemsize == 4 || itemsize == 8;
    case 'B':
    case 'H':
    case 'I':
    case 'L':
    case 'Q':
    case 'N':
      *kind = element::unsigned_int;
      return itemsize == 1 || itemsize == 2 || itemsize == 4 || itemsize == 8;
    case 'f':
      *kind = element::real;
      return itemsize == 4;
    case 'd':
      *kind = element::real;
      return itemsize == 8;
    case 'O':
      *kind = element::object;
      return itemsize == static_cast<Py_ssize_t>(sizeof(PyObject*));
    default:
      return false;
  }
}

}  // namespace vq

// --- the converters of the unit ------------------------------------------

using namespace vq::p2r;

extern "C" {

SEXP py_numpy_vector_to_r_vector(PyObject* obj) {
  if (SEXP fast = vq::numpy_to_r_fast(obj, CONTAINER_NUMPY_VECTOR)) return fast;
  vq::py_ref tlist = vq::call_helper_on(vq::helper::numpy_vector_to_tlist, obj);
  // Arrays whose R form is not an atomic vector (dates, structured and
  // object arrays) come back as any convertible value.
  if (!Py_Type_Check(tlist.get(), "Vantorq.tlist")) return vq::p2r::convert_element(tlist.get(), 1);
  int code = vq::p2r::r_type_code(tlist.get());
  if (code == TYPE_NONE) return R_NilValue;
  return py_list_to_r_vec(tlist.get(), code);
}

SEXP py_numpy_array_to_r_array(PyObject* obj) {
  if (null_object(obj, "py_numpy_array_to_r_array is NULL!\n")) return R_NilValue;
  vq::py_ref data = helper_dict(vq::helper::numpy_array_to_tlist, obj);
  return postprocess(data, 1, "array");
}

SEXP py_numpy_matrix_to_r_matrix(PyObject* obj) {
  if (null_object(obj, "py_numpy_matrix_to_r_matrix is NULL!\n")) return R_NilValue;
  if (SEXP fast = vq::numpy_to_r_fast(obj, CONTAINER_NUMPY_MATRIX)) return fast;
  // A matrix without an R form is an R error carrying the helper's
  // exception, never a NULL.
  const vq::helper h = vq::helper::numpy_matrix_to_dict;
  vq::py_ref dict = vq::call_helper_on(h, obj);
  if (!vq::is_exact_dict(dict.get())) vq::p2r::helper_not_dict(vq::helper_name(h), dict.get());
  return matrix_from_list_byrow(dict_to_r_list(dict, 0));
}

}  // extern "C"

namespace vq {
namespace p2r {

// The fast forms (numpy_to_r_fast) come first inside the converters, so
// that callers of the exported converters have them too.
SEXP numpy_vector(PyObject* obj, int, int) { return py_numpy_vector_to_r_vector(obj); }
SEXP numpy_matrix(PyObject* obj, int, int) { return py_numpy_matrix_to_r_matrix(obj); }
SEXP numpy_array(PyObject* obj, int, int) { return py_numpy_array_to_r_array(obj); }

}  // namespace p2r
}  // namespace vq
