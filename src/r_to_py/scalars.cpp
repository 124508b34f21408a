// R atomic vectors element by element: one element as a Python scalar, or
// every element into a plain Python list.
#include <Rinternals.h>

#include "../binding/api_table.h"
#include "../core/errors.h"
#include "../core/r_util.h"
#include "../vocabulary/codes.h"
#include "../vocabulary/hints.h"
#include "elements.h"
#include "r_to_py.h"

namespace {

using vq::py_ref;

// A vector that passes `ok` and has a first element to read, else an error
// of the converter `name`.
void require_first(SEXP x, bool ok, const char* name, const char* type) {
  if (!ok) vq::stop("%s the provided variable has not type %s!", name, type);
  if (Rf_xlength(x) < 1) vq::stop("%s the provided variable has length 0!", name);
}

// The first element of an atomic vector of storage type LGLSXP, INTSXP,
// REALSXP or STRSXP as one Python object.
PyObject* first_element(SEXP x, bool unicode, const char* where) {
  PyObject* o = nullptr;
  switch (TYPEOF(x)) {
    case LGLSXP: {
      int v = LOGICAL_ELT(x, 0);
      o = v == NA_LOGICAL ? vq::r2p::new_none() : PyBool_FromLong(v);
      break;
    }
    case INTSXP: {
      int v = INTEGER_ELT(x, 0);
      o = v == NA_INTEGER ? vq::r2p::new_none() : PyLong_FromLong(v);
      break;
    }
    case REALSXP:
      o = PyFloat_FromDouble(REAL_ELT(x, 0));
      break;
    case STRSXP:
      o = vq::r2p::string_of(ALTREP(x) ? vq::safe[STRING_ELT](x, 0) : STRING_ELT(x, 0), unicode);
      break;
    default:
      vq::stop("TypeError: r_to_py_scalar unkown data type!");
  }
  if (!o) vq::r2p::element_failed(where, 0);
  return o;
}

}  // namespace

extern "C" {

PyObject* r_to_py_scalar(SEXP x) {
  int type = r_GetR_Type(x);
  if (type == TYPE_UNKNOWN) vq::stop("TypeError: r_to_py_scalar unkown data type!");
  // Only the first element is read: an empty vector has none.
  if (Rf_xlength(x) < 1) vq::stop("ValueError: r_to_py_scalar got a vector of length 0!");
  const bool unicode = vq::r2p::strings_as_unicode();
  if (type == TYPE_FACTOR) {
    vq::protect_scope protect;
    SEXP labels = protect(vq::r2p::factor_labels(x));
    return first_element(labels, unicode, "r_to_py_scalar");
  }
  return first_element(x, type == TYPE_UNICODE && unicode, "r_to_py_scalar");
}

PyObject* r_vec_to_py_list(SEXP x) {
  return vq::r2p::atomic_to_list(x, r_GetR_Type(x), "r_vec_to_py_list").release();
}

PyObject* r_logical_to_py_boolean(SEXP x) {
  require_first(x, Rf_isLogical(x), "r_logical_to_py_boolean", "logical");
  return first_element(x, false, "r_logical_to_py_boolean");
}

PyObject* r_integer_to_py_long(SEXP x) {
  require_first(x, Rf_isInteger(x), "r_integer_to_py_long", "integer");
  return first_element(x, false, "r_integer_to_py_long");
}

PyObject* r_numeric_to_py_double(SEXP x) {
  require_first(x, Rf_isReal(x), "r_numeric_to_py_double", "numeric");
  return first_element(x, false, "r_numeric_to_py_double");
}

PyObject* r_character_to_py_string(SEXP x) {
  require_first(x, Rf_isString(x), "r_character_to_py_string", "character");
  return first_element(x, false, "r_character_to_py_string");
}

PyObject* r_character_to_py_unicode(SEXP x) {
  require_first(x, Rf_isString(x), "r_character_to_py_unicode", "character");
  return first_element(x, vq::r2p::strings_as_unicode(), "r_character_to_py_unicode");
}

}  // extern "C"
