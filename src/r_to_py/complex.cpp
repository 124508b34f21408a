#include "complex.h"

#include <string>

#include "../R_Run_Fun/r_services.h"
#include "../binding/api_table.h"
#include "../binding/py_error.h"
#include "../core/conversion_scope.h"
#include "../core/errors.h"
#include "../core/r_util.h"
#include "../vocabulary/handles.h"

namespace vq {
namespace r2p {

SEXP interface_value(SEXP x) {
  if (!for_interface() || TYPEOF(x) != CPLXSXP) return R_NilValue;
  // Complex vectors: Python complex numbers (numpy complex128 arrays with
  // the "numpy" hint), made by the R interface's hook.
  SEXP hook = find_hook("r_to_py_preprocessing", "complex");
  if (hook == R_NilValue) return R_NilValue;
  return r_to_py_preprocessing_class(x, "complex");
}

PyObject* raw_to_bytes(SEXP x) {
  PyObject* out = PyBytes_FromStringAndSize(reinterpret_cast<const char*>(RAW(x)),
                                            static_cast<Py_ssize_t>(Rf_xlength(x)));
  if (!out) throw_python_error();
  return out;
}

void no_python_form(SEXP x) {
  // R's class(x): the class attribute, else the implicit class.
  std::string cls;
  SEXP c = Rf_getAttrib(x, R_ClassSymbol);
  if (TYPEOF(c) == STRSXP && Rf_xlength(c) > 0 && STRING_ELT(c, 0) != NA_STRING) {
    cls = utf8_of(STRING_ELT(c, 0));
  } else {
    switch (TYPEOF(x)) {
      case SYMSXP:
        cls = "name";
        break;
      case LANGSXP:
        cls = "call";
        break;
      case CLOSXP:
      case BUILTINSXP:
      case SPECIALSXP:
        cls = "function";
        break;
      default:
        cls = Rf_type2char(TYPEOF(x));
        break;
    }
  }
  stop("an R object of class '%s' has no Python form and cannot be converted to Python",
       cls.c_str());
}

}  // namespace r2p
}  // namespace vq
