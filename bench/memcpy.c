/* The physical limit of a numeric transfer: a plain copy of the data into
   memory that is already touched, and an allocation of a new R vector
   followed by the copy. */
#include <string.h>
#include <R.h>
#include <Rinternals.h>

SEXP bench_memcpy(SEXP dst, SEXP src) {
  memcpy(REAL(dst), REAL(src), (size_t)XLENGTH(src) * sizeof(double));
  return R_NilValue;
}

SEXP bench_alloc_copy(SEXP src) {
  SEXP out = PROTECT(Rf_allocVector(REALSXP, XLENGTH(src)));
  memcpy(REAL(out), REAL(src), (size_t)XLENGTH(src) * sizeof(double));
  UNPROTECT(1);
  return out;
}
