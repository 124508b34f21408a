// R vectors and generic lists into plain Python tuples, dicts and lists.
#include <Rinternals.h>

#include <memory>

#include "../binding/api_table.h"
#include "../binding/py_error.h"
#include "../core/errors.h"
#include "../core/r_util.h"
#include "../vocabulary/codes.h"
#include "../vocabulary/hints.h"
#include "../vocabulary/fast_paths.h"
#include "../vocabulary/options.h"
#include "elements.h"
#include "string_memo.h"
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
  if (TYPEOF(keys) == STRSXP)
    return ALTREP(keys) ? vq::safe[STRING_ELT](keys, i) : STRING_ELT(keys, i);
  vq::safe[STRING_ELT](keys, i);  // raises R's own error
  vq::stop("STRING_ELT() can only be applied to a 'character vector', not a '%s'",
           Rf_type2char(TYPEOF(keys)));
}

// Whether dispatch turns x into a dict of its names: a generic list whose
// only attribute is its names (a character vector in memory).
bool plain_named_list(SEXP x) {
  if (TYPEOF(x) != VECSXP) return false;
  SEXP a = ATTRIB(x);
  return a != R_NilValue && CDR(a) == R_NilValue && TAG(a) == R_NamesSymbol &&
         TYPEOF(CAR(a)) == STRSXP && !ALTREP(CAR(a));
}

// Whether dispatch turns x into the Python scalar of its one element (what
// atomic_element makes): a logical, integer, double or character vector of
// length one without attributes, while vectors are not made lists.
bool plain_scalar(SEXP x) {
  if (ATTRIB(x) != R_NilValue || GLOPT_VECTOR_TO_LIST) return false;
  const int t = TYPEOF(x);
  return (t == LGLSXP || t == INTSXP || t == REALSXP || t == STRSXP) && XLENGTH(x) == 1;
}

// Element i of a generic vector: NULL and plain scalars directly, anything
// else through the dispatcher.
PyObject* value_element(SEXP x, R_xlen_t i, bool unicode) {
  if (TYPEOF(x) == VECSXP && vq::fast_paths_enabled()) {
    SEXP v = VECTOR_ELT(x, i);
    if (v == R_NilValue) return vq::r2p::new_none();
    if (plain_scalar(v)) {
      PyObject* o = vq::r2p::atomic_element(v, 0, unicode);
      if (!o) vq::r2p::element_failed("r_to_py_scalar", 0);
      return o;
    }
  }
  return generic_element(x, i);
}

// A plain scalar (see plain_scalar) in memory as atomic_element makes it.
PyObject* scalar_in_memory(SEXP v, bool unicode) {
  switch (TYPEOF(v)) {
    case LGLSXP: {
      const int b = LOGICAL(v)[0];
      return b == NA_LOGICAL ? vq::r2p::new_none() : PyBool_FromLong(b);
    }
    case INTSXP: {
      const int k = INTEGER(v)[0];
      return k == NA_INTEGER ? vq::r2p::new_none() : PyLong_FromLong(k);
    }
    case REALSXP:
      return PyFloat_FromDouble(REAL(v)[0]);
    default:
      return vq::r2p::string_of(STRING_PTR_RO(v)[0], unicode);
  }
}

// The dict of a plain named list (see plain_named_list), as r_to_py_dict
// makes it, with its keys' Python strings from `keys`.
PyObject* record_dict(SEXP x, vq::r2p::string_memo& keys, bool unicode) {
  const R_xlen_t n = XLENGTH(x);
  py_ref dict(PyDict_New());
  if (!dict) vq::throw_python_error();
  const SEXP* names = STRING_PTR_RO(CAR(ATTRIB(x)));
  const SEXP* values = static_cast<const SEXP*>(DATAPTR_RO(x));
  for (R_xlen_t i = 0; i < n; ++i) {
    py_ref key(keys.get(names[i]));
    if (!key) vq::r2p::element_failed("r_to_py_dict (keys)", i);
    SEXP v = values[i];
    py_ref value(v == R_NilValue                 ? vq::r2p::new_none()
                 : !ALTREP(v) && plain_scalar(v) ? scalar_in_memory(v, unicode)
                                                 : value_element(x, i, unicode));
    if (!value) vq::r2p::element_failed("r_to_py_dict", i);
    if (PyDict_SetItem(dict.get(), key.get(), value.get()) != 0)
      vq::r2p::element_failed("r_to_py_dict", i);
  }
  return dict.release();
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
    case branch::generic: {
      // (The arguments of every call from R come this way.)
      const bool unicode = vq::r2p::strings_as_unicode();
      for (R_xlen_t i = 0; i < n; ++i)
        PyTuple_SetItem(tuple.get(), static_cast<Py_ssize_t>(i), value_element(x, i, unicode));
      break;
    }
    case branch::other:
      vq::stop("in r_to_py_tuple\n     unkown data type!\n\n");
  }
  return tuple.release();
}

PyObject* r_to_py_dict(SEXP keys, SEXP values) {
  const R_xlen_t n = Rf_xlength(values);
  // Made at its final size where the interpreter exports the presizing
  // constructor, so the table is not grown and rehashed step by step.
  py_ref dict(_PyDict_NewPresized ? _PyDict_NewPresized(static_cast<Py_ssize_t>(n)) : PyDict_New());
  if (!dict) vq::throw_python_error();
  // The branch is chosen even for no values, so empty complex values and
  // values that are no vector still fail.
  const branch b = branch_of(values);
  if (b == branch::complex)
    vq::stop("in r_to_py_dict\n     conversion of type complex isn't supported jet!");
  if (b == branch::other) vq::stop("in r_to_py_dict\n     unkown data type!\n\n");
  if (n == 0) return dict.release();
  key_at(keys, 0);  // R's own error for keys that are not a character vector
  if (Rf_xlength(keys) < n)
    vq::stop("in r_to_py_dict\n     %lld keys for %lld values!",
             static_cast<long long>(Rf_xlength(keys)), static_cast<long long>(n));
  const bool unicode = vq::r2p::strings_as_unicode();
  for (R_xlen_t i = 0; i < n; ++i) {
    py_ref key(vq::r2p::string_of(key_at(keys, i), unicode));
    if (!key) vq::r2p::element_failed("r_to_py_dict (keys)", i);
    py_ref value(b == branch::atomic ? vq::r2p::atomic_element(values, i, unicode)
                                     : value_element(values, i, unicode));
    if (!value) vq::r2p::element_failed("r_to_py_dict", i);
    if (PyDict_SetItem(dict.get(), key.get(), value.get()) != 0)
      vq::r2p::element_failed("r_to_py_dict", i);
  }
  return dict.release();
}

PyObject* r_list_to_py_list(SEXP x) {
  const R_xlen_t n = Rf_xlength(x);
  py_ref list = vq::r2p::new_list(n);
  // Named lists among the elements (records) become dicts here, their keys
  // made once per distinct name: x keeps every name allocated.
  const bool unicode = vq::r2p::strings_as_unicode();
  const SEXP* elements = TYPEOF(x) == VECSXP && !ALTREP(x) && vq::fast_paths_enabled()
                             ? static_cast<const SEXP*>(DATAPTR_RO(x))
                             : nullptr;
  std::unique_ptr<vq::r2p::string_memo> keys;
  for (R_xlen_t i = 0; i < n; ++i) {
    PyObject* o;
    if (elements && plain_named_list(elements[i])) {
      SEXP e = elements[i];
      if (!keys) keys.reset(new vq::r2p::string_memo(unicode));
      o = record_dict(e, *keys, unicode);
    } else {
      o = generic_element(x, i);
    }
    PyList_SetItem(list.get(), static_cast<Py_ssize_t>(i), o);
  }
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
