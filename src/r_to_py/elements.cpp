#include "elements.h"

#include <R_ext/Memory.h>

#include <cstring>

#include "../R_Run_Fun/r_services.h"
#include "../binding/api_table.h"
#include "../binding/py_error.h"
#include "../binding/str_layout.h"
#include "../core/errors.h"
#include "../core/r_util.h"
#include "../vocabulary/codes.h"
#include "string_memo.h"

namespace vq {
namespace r2p {

namespace {

bool all_ascii(const char* s, R_xlen_t n) {
  for (R_xlen_t i = 0; i < n; ++i)
    if (static_cast<unsigned char>(s[i]) > 127) return false;
  return true;
}

PyObject* make_string(const char* s, R_xlen_t len, bool unicode) {
  if (unicode) {
    if (PyUnicode_FromStringAndSize)
      return PyUnicode_FromStringAndSize(s, static_cast<Py_ssize_t>(len));
    return PyUnicode_FromString(s);
  }
  if (PyBytes_FromStringAndSize) return PyBytes_FromStringAndSize(s, static_cast<Py_ssize_t>(len));
  return PyBytes_FromString(s);
}

using setter = int (*)(PyObject*, Py_ssize_t, PyObject*);

// Values nested deeper than this are refused instead of overflowing the
// C stack (each level costs a few frames of the converters).
constexpr int k_max_depth = 10000;
int g_depth = 0;

}  // namespace

PyObject* new_none() { return Py_BuildValue(""); }

PyObject* string_of(SEXP chr, bool unicode) {
  return string_of(chr, unicode, unicode ? ascii_header() : 0);
}

PyObject* string_of(SEXP chr, bool unicode, size_t header) {
  if (chr == NA_STRING) return new_none();
  const char* s = CHAR(chr);
  R_xlen_t len = LENGTH(chr);
  // ASCII, UTF-8 and bytes-marked texts are used as they are; only other
  // declared encodings are translated (into R's transient memory, which is
  // given back right after the Python object is made).
  if (all_ascii(s, len)) {
    // ASCII text needs no decoding: its bytes are the characters.
    if (unicode && header) return new_ascii_str(s, static_cast<Py_ssize_t>(len), header);
    return make_string(s, len, unicode);
  }
  cetype_t ce = Rf_getCharCE(chr);
  if (ce == CE_UTF8 || ce == CE_BYTES) return make_string(s, len, unicode);
  const void* vmax = vmaxget();
  const char* u = safe[Rf_reEnc](s, ce, CE_UTF8, 1);
  PyObject* o = make_string(u, static_cast<R_xlen_t>(std::strlen(u)), unicode);
  vmaxset(vmax);
  return o;
}

void element_failed(const char* where, R_xlen_t i) {
  python_exception e = take_python_error();
  std::string head =
      format("in %s: element %lld could not be converted", where, static_cast<long long>(i) + 1);
  if (!e.present()) throw r_error(head);
  throw_python_error(e, head);
}

py_ref new_list(R_xlen_t n) {
  py_ref l(PyList_New(static_cast<Py_ssize_t>(n)));
  if (!l) throw_python_error();
  return l;
}

py_ref new_tuple(R_xlen_t n) {
  py_ref t(PyTuple_New(static_cast<Py_ssize_t>(n)));
  if (!t) throw_python_error();
  return t;
}

SEXP factor_labels(SEXP x) {
  SEXP labels = R_eval_1_arg("as.character", x);
  if (is_error_record(labels) || TYPEOF(labels) != STRSXP || Rf_xlength(labels) != Rf_xlength(x))
    stop("in r_to_py: the labels of a factor could not be computed with as.character");
  return labels;
}

PyObject* atomic_element(SEXP x, R_xlen_t i, bool unicode) {
  switch (TYPEOF(x)) {
    case LGLSXP: {
      int v = LOGICAL_ELT(x, i);
      return v == NA_LOGICAL ? new_none() : PyBool_FromLong(v);
    }
    case INTSXP: {
      int v = INTEGER_ELT(x, i);
      return v == NA_INTEGER ? new_none() : PyLong_FromLong(v);
    }
    case REALSXP:
      return PyFloat_FromDouble(REAL_ELT(x, i));
    case STRSXP:
      return string_of(ALTREP(x) ? safe[STRING_ELT](x, i) : STRING_ELT(x, i), unicode);
    default:
      stop("R vectors of type '%s' have no element conversion", Rf_type2char(TYPEOF(x)));
  }
}

SEXP list_element(SEXP x, R_xlen_t i) {
  if (TYPEOF(x) == VECSXP || TYPEOF(x) == EXPRSXP) return VECTOR_ELT(x, i);
  safe[VECTOR_ELT](x, i);  // raises R's own error
  stop("VECTOR_ELT() can only be applied to a 'list', not a '%s'", Rf_type2char(TYPEOF(x)));
}

void fill_atomic(PyObject* target, seq_kind kind, SEXP x, bool unicode, const char* where) {
  setter set = kind == seq_kind::list ? PyList_SetItem : PyTuple_SetItem;
  const R_xlen_t n = Rf_xlength(x);
  // Contiguous data is read through its pointer; ALTREP vectors without
  // one element by element.
  switch (TYPEOF(x)) {
    case LGLSXP: {
      const int* p = static_cast<const int*>(DATAPTR_OR_NULL(x));
      for (R_xlen_t i = 0; i < n; ++i) {
        int v = p ? p[i] : LOGICAL_ELT(x, i);
        PyObject* o = v == NA_LOGICAL ? new_none() : PyBool_FromLong(v);
        if (!o) element_failed(where, i);
        set(target, static_cast<Py_ssize_t>(i), o);
      }
      break;
    }
    case INTSXP: {
      const int* p = static_cast<const int*>(DATAPTR_OR_NULL(x));
      for (R_xlen_t i = 0; i < n; ++i) {
        int v = p ? p[i] : INTEGER_ELT(x, i);
        PyObject* o = v == NA_INTEGER ? new_none() : PyLong_FromLong(v);
        if (!o) element_failed(where, i);
        set(target, static_cast<Py_ssize_t>(i), o);
      }
      break;
    }
    case REALSXP: {
      // NA and NaN both become a float NaN: no test.
      const double* p = static_cast<const double*>(DATAPTR_OR_NULL(x));
      for (R_xlen_t i = 0; i < n; ++i) {
        PyObject* o = PyFloat_FromDouble(p ? p[i] : REAL_ELT(x, i));
        if (!o) element_failed(where, i);
        set(target, static_cast<Py_ssize_t>(i), o);
      }
      break;
    }
    case STRSXP: {
      // An ALTREP string vector may build its elements on demand, which
      // allocates, and may not keep them: no memo for it (unless it has
      // them in memory, as a wrapper of another vector has).  Short vectors
      // gain nothing from one.  Longer vectors share one Python string per
      // repeated CHARSXP.
      const SEXP* p = string_elements(x);
      if (!p || n < 32) {
        const size_t header = unicode ? ascii_header() : 0;
        for (R_xlen_t i = 0; i < n; ++i) {
          PyObject* o = string_of(p ? p[i] : safe[STRING_ELT](x, i), unicode, header);
          if (!o) element_failed(where, i);
          set(target, static_cast<Py_ssize_t>(i), o);
        }
        break;
      }
      string_memo memo(unicode);
      for (R_xlen_t i = 0; i < n; ++i) {
        PyObject* o = memo.get(p[i]);
        if (!o) element_failed(where, i);
        set(target, static_cast<Py_ssize_t>(i), o);
      }
      break;
    }
    default:
      stop("in %s: R vectors of type '%s' have no element conversion", where,
           Rf_type2char(TYPEOF(x)));
  }
}

py_ref atomic_to_list(SEXP x, int type, const char* where) {
  switch (type) {
    case TYPE_FACTOR: {
      protect_scope protect;
      SEXP labels = protect(factor_labels(x));
      py_ref list = new_list(Rf_xlength(labels));
      fill_atomic(list.get(), seq_kind::list, labels, strings_as_unicode(), where);
      return list;
    }
    case TYPE_LOGICAL:
    case TYPE_INT:
    case TYPE_LONG:
    case TYPE_NUMERIC:
    case TYPE_STRING:
    case TYPE_UNICODE: {
      py_ref list = new_list(Rf_xlength(x));
      fill_atomic(list.get(), seq_kind::list, x, type == TYPE_UNICODE && strings_as_unicode(),
                  where);
      return list;
    }
    default:
      stop("ValueError: in r_to_py_vector expected vector got something else!");
  }
}

depth_guard::depth_guard() {
  if (g_depth >= k_max_depth)
    stop("in r_to_py: the value is nested more than %d levels deep", k_max_depth);
  ++g_depth;
}

depth_guard::~depth_guard() { --g_depth; }

}  // namespace r2p
}  // namespace vq
