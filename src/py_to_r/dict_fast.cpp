#include "dict_fast.h"

#include <climits>
#include <vector>

#include "../binding/api_table.h"
#include "../binding/py_error.h"
#include "../binding/str_layout.h"
#include "../vocabulary/fast_paths.h"

namespace vq {

namespace {

const long k_int_max = 2147483647;

// The bytes of an exact str without running Python code: compact ASCII
// directly (native encoding), others through the cached UTF-8 form.  Null
// (nothing pending) when that fails or the text is too long for R.
const char* str_bytes(PyObject* o, size_t header, Py_ssize_t* size, cetype_t* enc) {
  const char* data = nullptr;
  if (header && (data = ascii_chars(o, header, size))) {
    *enc = CE_NATIVE;
  } else {
    if (!PyUnicode_AsUTF8AndSize) return nullptr;
    data = PyUnicode_AsUTF8AndSize(o, size);
    if (!data) {
      discard_python_error();
      return nullptr;
    }
    *enc = CE_UTF8;
  }
  // Rf_mkCharLenCE takes the length as an int, so a longer text has to be refused before the
  // callers cast the size.
  return *size > INT_MAX ? nullptr : data;
}

// An exact int's value when it lies in R's integer range.
bool int_value(PyObject* o, int* out) {
  int overflow = 0;
  long v = PyLong_AsLongAndOverflow(o, &overflow);
  // An int too large for a C long sets overflow. A plain -1 is also a legal value, so only a
  // pending exception marks it as a failure.
  if (overflow || (v == -1 && PyErr_Occurred && PyErr_Occurred())) {
    discard_python_error();
    return false;
  }
  // The lower bound is -2147483647 because R uses -2147483648 as NA_integer_; that value is
  // refused instead of turning into NA.
  if (v < -k_int_max || v > k_int_max) return false;
  *out = static_cast<int>(v);
  return true;
}

// Null when the str's bytes cannot be read.
SEXP string_scalar(PyObject* o, size_t header) {
  Py_ssize_t size = 0;
  cetype_t enc = CE_UTF8;
  const char* data = str_bytes(o, header, &size, &enc);
  if (!data) return nullptr;
  SEXP out = Rf_protect(Rf_allocVector(STRSXP, 1));
  SET_STRING_ELT(out, 0, Rf_mkCharLenCE(data, static_cast<int>(size), enc));
  Rf_unprotect(1);
  return out;
}

}  // namespace

dict_names_memo::~dict_names_memo() {
  for (PyObject* k : keys_) Py_DecRef(k);
}

dict_names_memo::dict_names_memo() : header_(ascii_header()) {}

bool dict_names_memo::same_keys(PyObject* const* keys, Py_ssize_t n) const {
  if (names_ == R_NilValue || static_cast<Py_ssize_t>(keys_.size()) != n) return false;
  for (Py_ssize_t k = 0; k < n; ++k)
    if (keys[k] != keys_[static_cast<size_t>(k)]) return false;
  return true;
}

SEXP dict_names_memo::names_of(PyObject* const* keys, Py_ssize_t n) {
  if (same_keys(keys, n)) return names_;
  SEXP names = Rf_protect(Rf_allocVector(STRSXP, static_cast<R_xlen_t>(n)));
  for (Py_ssize_t k = 0; k < n; ++k) {
    Py_ssize_t size = 0;
    cetype_t enc = CE_UTF8;
    const char* data = str_bytes(keys[k], header_, &size, &enc);
    if (!data) {
      Rf_unprotect(1);
      return nullptr;
    }
    SET_STRING_ELT(names, k, Rf_mkCharLenCE(data, static_cast<int>(size), enc));
  }
  for (PyObject* k : keys_) Py_DecRef(k);
  keys_.assign(keys, keys + n);
  for (PyObject* k : keys_) Py_IncRef(k);
  // Shared by every list that gets it: R copies it before a change.
  MARK_NOT_MUTABLE(names);
  names_ = names;
  Rf_unprotect(1);
  return names;
}

namespace dict_fast {

SEXP build(PyObject* dict, dict_names_memo& memo) {
  const Py_ssize_t n = PyDict_Size(dict);
  // An empty dict keeps the general path's empty names.
  if (n < 1) return nullptr;
  const size_t header = memo.header();
  // The keys, in order, for the names (records mostly have a few).
  PyObject* small[16];
  std::vector<PyObject*> large;
  PyObject** keys = small;
  if (n > 16) {
    large.resize(static_cast<size_t>(n));
    keys = large.data();
  }
  SEXP out = Rf_protect(Rf_allocVector(VECSXP, static_cast<R_xlen_t>(n)));
  Py_ssize_t pos = 0;
  R_xlen_t k = 0;
  PyObject *key, *value;
  while (PyDict_Next(dict, &pos, &key, &value)) {
    if (k >= n || !is_exact_unicode(key)) {
      Rf_unprotect(1);
      return nullptr;
    }
    keys[k] = key;
    SEXP v;
    if (is_none(value)) {
      v = R_NilValue;
    } else if (is_bool(value)) {
      v = Rf_ScalarLogical(value == R_PyTRUE);
    } else if (is_exact_float(value)) {
      v = Rf_ScalarReal(reinterpret_cast<PyFloatObject*>(value)->ob_fval);
    } else if (is_exact_int(value)) {
      int i = 0;
      if (!int_value(value, &i)) {
        Rf_unprotect(1);
        return nullptr;
      }
      v = Rf_ScalarInteger(i);
    } else {
      v = is_exact_unicode(value) ? string_scalar(value, header) : nullptr;
      if (!v) {
        Rf_unprotect(1);
        return nullptr;
      }
    }
    SET_VECTOR_ELT(out, k++, v);
  }
  SEXP names = k == n ? memo.names_of(keys, n) : nullptr;
  if (!names) {
    Rf_unprotect(1);
    return nullptr;
  }
  Rf_setAttrib(out, R_NamesSymbol, names);
  Rf_unprotect(1);
  return out;
}

}  // namespace dict_fast

SEXP dict_to_r_fast(PyObject* dict) {
  if (!fast_paths_enabled() || !PyDict_Next || !PyDict_Size || !is_exact_dict(dict)) return nullptr;
  dict_names_memo memo;
  return unwind_protect([&] { return dict_fast::build(dict, memo); });
}

}  // namespace vq
