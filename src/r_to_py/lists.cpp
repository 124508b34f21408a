// R vectors and generic lists into plain Python tuples, dicts and lists.
#include <Rinternals.h>

#include "../binding/api_table.h"
#include "../binding/py_error.h"
#include "../core/errors.h"
#include "../core/r_util.h"
#include "../vocabulary/codes.h"
#include "../vocabulary/hints.h"
#include "elements.h"
#include "r_to_py.h"

namespace {

using vq::py_ref;

// How the elements of a vector are converted, chosen once per vector by
// R's type predicates in this order.
enum class branch { atomic, complex, generic, other };

branch branch_of(SEXP x) {
  if (Rf_isLogical(x) || Rf_isInteger(x) || Rf_isReal(x) || Rf_isString(x)) return branch::atomic;
  if (Rf_isComplex(x)) return branch::complex;
  if (Rf_isVector(x)) return branch::generic;  // lists, expressions, factors, raw vectors
  return branch::other;
}

// Element i of a generic vector through the dispatcher.
PyObject* generic_element(SEXP x, R_xlen_t i) { return r_to_py(vq::r2p::list_element(x, i)); }

// Reads key i: R's own error for keys that are not a character vector.
SEXP key_at(SEXP keys, R_xlen_t i) {
  if (TYPEOF(keys) == STRSXP) return ALTREP(keys) ? vq::safe[STRING_ELT](keys, i) : STRING_ELT(keys, i);
  vq::safe[STRING_ELT](keys, i);  // raises R's own error
  vq::stop("STRING_ELT() can only be applied to a 'character vector', not a '%s'", Rf_type2char(TYPEOF(keys)));
}

}  // namespace

extern "C" {

PyObject* r_to_py_tuple(SEXP x) {
  const R_xlen_t n = Rf_xlength(x);
  py_ref tuple = vq::r2p::new_tuple(n);
  if (n == 0) return tuple.release();
  switch (branch_of(x)) {
    case branch::atomic: {
      // The hint "string" asks for byte strings whatever the option says.
      bool unicode = Rf_isString(x) && !has_typehint(x, "string") && vq::r2p::strings_as_unicode();
      vq::r2p::fill_atomic(tuple.get(), vq::r2p::seq_kind::tuple, x, unicode, "r_to_py_tuple");
      break;
    }
    case branch::complex:
      vq::stop("in r_to_py_tuple\n     conversion of type complex isn't supported jet!");
    case branch::generic:
      for (R_xlen_t i = 0; i < n; ++i)
        PyTuple_SetItem(tuple.get(), static_cast<Py_ssize_t>(i), generic_element(x, i));
      break;
    case branch::other:
      vq::stop("in r_to_py_tuple\n     unkown data type!\n\n");
  }
  return tuple.release();
}

PyObject* r_to_py_dict(SEXP keys, SEXP values) {
  const R_xlen_t n = Rf_xlength(values);
  py_ref dict(PyDict_New());
  if (!dict) vq::throw_python_error();
  // The branch is chosen even for no values, so empty complex values and
  // values that are no vector still fail.
  const branch b = branch_of(values);
  if (b == branch::complex) vq::stop("in r_to_py_dict\n     conversion of type complex isn't supported jet!");
  if (b == branch::other) vq::stop("in r_to_py_dict\n     unkown data type!\n\n");
  if (n == 0) return dict.release();
  key_at(keys, 0);  // R's own error for keys that are not a character vector
  if (Rf_xlength(keys) < n)
    vq::stop("in r_to_py_dict\n     %lld keys for %lld values!", static_cast<long long>(Rf_xlength(keys)),
             static_cast<long long>(n));
  const bool unicode = vq::r2p::strings_as_unicode();
  for (R_xlen_t i = 0; i < n; ++i) {
    py_ref key(vq::r2p::string_of(key_at(keys, i), unicode));
    if (!key) vq::r2p::element_failed("r_to_py_dict (keys)", i);
    py_ref value(b == branch::atomic ? vq::r2p::atomic_element(values, i, unicode) : generic_element(values, i));
    if (!value) vq::r2p::element_failed("r_to_py_dict", i);
    if (PyDict_SetItem(dict.get(), key.get(), value.get()) != 0) vq::r2p::element_failed("r_to_py_dict", i);
  }
  return dict.release();
}

PyObject* r_list_to_py_list(SEXP x) {
  const R_xlen_t n = Rf_xlength(x);
  py_ref list = vq::r2p::new_list(n);
  for (R_xlen_t i = 0; i < n; ++i)
    PyList_SetItem(list.get(), static_cast<Py_ssize_t>(i), generic_element(x, i));
  return list.release();
}

PyObject* r_to_py_list(SEXP x) {
  if (Rf_isNull(x)) return vq::r2p::new_none();
  switch (container_family(r_GetR_Container(x))) {
    case 1:
      return r_vec_to_py_list(x);
    case 4:
      return r_list_to_py_list(x);
    default:
      vq::stop("TypeError: in r_to_py_list object is no list nor a vector!");
  }
}

}  // extern "C"
