/*
 * Keeps the conversion options as plain global ints and gives R getters and setters for them. Each
 * setter goes through one validating helper that raises an R error before anything is written, so
 * a rejected value leaves the old setting in place. The library defaults live in the shared
 * interface settings instead and are read and set as a pair.
 */
#include "options.h"

#include "../core/conversion_scope.h"
#include "../core/entry.h"
#include "../core/r_util.h"

extern "C" {
int GLOPT_INT_TO_LONG = 1;
int GLOPT_CHARACTER_TO_UNICODE = 1;
int GLOPT_VECTOR_TO_LIST = 0;
int GLOPT_VECTOR_TO_TLIST = 0;
}

namespace {
// A setter stores the first element unchanged; it must be an integer or
// logical vector with at least one element that is not NA.
void store(int& option, SEXP value) {
  if ((TYPEOF(value) != INTSXP && TYPEOF(value) != LGLSXP) || Rf_xlength(value) < 1)
    vq::stop("the option must be set from an integer or logical vector with at least one element");
  int v = TYPEOF(value) == INTSXP ? INTEGER(value)[0] : LOGICAL(value)[0];
  // R stores a logical NA as the same int as NA_INTEGER, so this one test covers both vector
  // types.
  if (v == NA_INTEGER) vq::stop("the option cannot be set to NA");
  // Not reduced to 0 or 1: after storing 2L the getter returns 2L.
  option = v;
}
}  // namespace

extern "C" {

SEXP get_int_long_flag(void) {
  VQ_BEGIN
  return vq::safe[c_to_r_integer](GLOPT_INT_TO_LONG);
  VQ_END
}
SEXP set_int_long_flag(SEXP value) {
  VQ_BEGIN
  store(GLOPT_INT_TO_LONG, value);
  return R_NilValue;
  VQ_END
}
SEXP get_character_to_py_unicode_flag(void) {
  VQ_BEGIN
  return vq::safe[c_to_r_integer](GLOPT_CHARACTER_TO_UNICODE);
  VQ_END
}
SEXP set_character_to_py_unicode_flag(SEXP value) {
  VQ_BEGIN
  store(GLOPT_CHARACTER_TO_UNICODE, value);
  return R_NilValue;
  VQ_END
}
SEXP get_vec_to_list_flag(void) {
  VQ_BEGIN
  return vq::safe[c_to_r_integer](GLOPT_VECTOR_TO_LIST);
  VQ_END
}
SEXP set_vec_to_list_flag(SEXP value) {
  VQ_BEGIN
  store(GLOPT_VECTOR_TO_LIST, value);
  return R_NilValue;
  VQ_END
}

SEXP get_library_defaults(void) {
  VQ_BEGIN
  vq::protect_scope protect;
  SEXP out = protect(vq::safe[Rf_allocVector](LGLSXP, 2));
  const vq::interface_settings& s = vq::interface_defaults();
  LOGICAL(out)[0] = s.numpy_default;
  LOGICAL(out)[1] = s.pandas_default;
  return out;
  VQ_END
}
SEXP set_library_defaults(SEXP numpy, SEXP pandas) {
  VQ_BEGIN
  vq::interface_settings& s = vq::interface_defaults();
  // Working on copies means an invalid pandas value raises its error before the numpy default has
  // changed.
  int n = s.numpy_default, p = s.pandas_default;
  store(n, numpy);
  store(p, pandas);
  s.numpy_default = n != 0;
  s.pandas_default = p != 0;
  return R_NilValue;
  VQ_END
}

}  // extern "C"
