// What the entry-point boundary's internal checks found, for tests.
#include <Rinternals.h>

#include "../binding/api_table.h"
#include "../binding/lifecycle.h"
#include "../binding/py_ref.h"
#include "entry.h"
#include "r_util.h"

extern "C" {

// c(pending_exceptions, protect_imbalances, checking_build) as integers,
// with the name of the last entry point that failed a check as attribute
// "offender".
SEXP vq_internal_checks(void) {
  VQ_BEGIN
  const vq::internal_check_counts& c = vq::internal_checks();
  vq::protect_scope protect;
  SEXP out = protect(vq::safe[Rf_allocVector](INTSXP, 3));
  INTEGER(out)[0] = c.pending_exceptions;
  INTEGER(out)[1] = c.protect_imbalances;
  INTEGER(out)[2] = vq::k_checking_build ? 1 : 0;
  SEXP names = protect(vq::safe[Rf_allocVector](STRSXP, 3));
  SET_STRING_ELT(names, 0, vq::safe[Rf_mkChar]("pending_exceptions"));
  SET_STRING_ELT(names, 1, vq::safe[Rf_mkChar]("protect_imbalances"));
  SET_STRING_ELT(names, 2, vq::safe[Rf_mkChar]("checking_build"));
  vq::safe[Rf_setAttrib](out, R_NamesSymbol, names);
  if (c.last_offender)
    vq::safe[Rf_setAttrib](out, vq::safe[Rf_install]("offender"),
                           vq::safe[Rf_mkString](c.last_offender));
  return out;
  VQ_END
}

// Breaks a rule on purpose so that tests can see the checks catch it:
// 1 leaves a Python exception pending, 2 leaves one value protected.
// 0 does nothing.
SEXP Test_internal_check_probe(SEXP kind) {
  VQ_BEGIN
  int k = vq::int_arg(kind, "kind");
  if (k == 1) {
    vq::require_interpreter();
    // A built-in exception type, borrowed from the interpreter.
    vq::py_ref builtins(PyImport_ImportModule("builtins"));
    vq::py_ref type(builtins ? PyObject_GetAttrString(builtins.get(), "RuntimeError") : nullptr);
    if (!type) vq::stop("no RuntimeError in this interpreter");
    PyErr_SetString(type.get(), "left pending on purpose");
  } else if (k == 2) {
    Rf_protect(vq::safe[Rf_ScalarInteger](k));
  } else if (k != 0) {
    vq::stop("'kind' must be 0, 1 or 2");
  }
  return R_NilValue;
  VQ_END
}

#ifdef VANTORQ_CHECKS
// How many tracebacks the library has formatted since it was loaded, as a
// double.  Only in the checking build: tests count with it that failures
// which are handled, not shown, cost no formatting.
SEXP Test_traceback_format_count(void) {
  VQ_BEGIN
  return vq::safe[Rf_ScalarReal](static_cast<double>(vq::traceback_format_count()));
  VQ_END
}
#endif

}  // extern "C"
