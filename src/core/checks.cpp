// What the entry-point boundary's internal checks found, for tests.
#include <Rinternals.h>

#include "../binding/api_table.h"
#include "../binding/lifecycle.h"
#include "../binding/py_ref.h"
#include "entry.h"
#include "r_jump.h"
#include "r_util.h"

namespace {
// The jump skips the marker's destructor on purpose: a marker left behind
// is what the guard finds.
[[noreturn]] void cross_python_frame() {
  vq::python_callback_frame frame;
  Rf_error("an R error raised through a Python frame on purpose");
}
}  // namespace

extern "C" {

// c(pending_exceptions, protect_imbalances, checking_build,
// jumps_across_python) as integers,
// with the name of the last entry point that failed a check as attribute
// "offender".
SEXP vq_internal_checks(void) {
  VQ_BEGIN
  const vq::internal_check_counts& c = vq::internal_checks();
  vq::protect_scope protect;
  SEXP out = protect(vq::safe[Rf_allocVector](INTSXP, 4));
  INTEGER(out)[0] = c.pending_exceptions;
  INTEGER(out)[1] = c.protect_imbalances;
  INTEGER(out)[2] = vq::k_checking_build ? 1 : 0;
  INTEGER(out)[3] = c.jumps_across_python;
  SEXP names = protect(vq::safe[Rf_allocVector](STRSXP, 4));
  SET_STRING_ELT(names, 0, vq::safe[Rf_mkChar]("pending_exceptions"));
  SET_STRING_ELT(names, 1, vq::safe[Rf_mkChar]("protect_imbalances"));
  SET_STRING_ELT(names, 2, vq::safe[Rf_mkChar]("checking_build"));
  SET_STRING_ELT(names, 3, vq::safe[Rf_mkChar]("jumps_across_python"));
  vq::safe[Rf_setAttrib](out, R_NamesSymbol, names);
  if (c.last_offender)
    vq::safe[Rf_setAttrib](out, vq::safe[Rf_install]("offender"),
                           vq::safe[Rf_mkString](c.last_offender));
  return out;
  VQ_END
}

// Breaks a rule on purpose so that tests can see the checks catch it:
// 1 leaves a Python exception pending, 2 leaves one value protected, 3
// raises an R error straight through a frame marked as called by Python
// (as an unprotected R call from the output stream would).  0 does nothing.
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
  } else if (k == 3) {
    cross_python_frame();
  } else if (k != 0) {
    vq::stop("'kind' must be 0, 1, 2 or 3");
  }
  return R_NilValue;
  VQ_END
}

}  // extern "C"
