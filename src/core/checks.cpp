// What the entry-point boundary's internal checks found, for tests.
#include <Rinternals.h>

#include "entry.h"
#include "r_util.h"

extern "C" {

// Test entries: compiled into the checking build only (-DVANTORQ_CHECKS).
#ifdef VANTORQ_CHECKS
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
#endif  // VANTORQ_CHECKS

}  // extern "C"
