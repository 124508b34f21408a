/*
 * Turns R argument lists into the tuple and dict that a Python call takes. split_arguments first
 * counts the named elements; with none, args is converted whole, otherwise it is divided into
 * positional values, keyword values and keyword names. The separate kwargs are checked and merged
 * in last.
 */
#include "call_args.h"

#include "../binding/api_table.h"
#include "../binding/py_error.h"
#include "../core/errors.h"
#include "../core/r_util.h"
#include "../r_to_py/r_to_py.h"

namespace vq {

namespace {
// Partly named R vectors hold "" for the unnamed elements; these and NA names count as positional.
bool has_name(SEXP names, R_xlen_t i) {
  SEXP nm = STRING_ELT(names, i);
  return nm != NA_STRING && CHAR(nm)[0] != '\0';
}

py_ref tuple_of(SEXP values) {
  py_ref t(values == R_NilValue || Rf_xlength(values) == 0 ? PyTuple_New(0)
                                                           : r_to_py_tuple(values));
  if (!t) throw_python_error();
  return t;
}
}  // namespace

call_arguments split_arguments(SEXP args, bool named_are_keywords, SEXP kwargs) {
  call_arguments out;
  if (args != R_NilValue && !Rf_isVector(args))
    stop("the positional arguments must be a list or a vector");
  R_xlen_t n = args == R_NilValue ? 0 : Rf_xlength(args);
  SEXP names = n && named_are_keywords ? Rf_getAttrib(args, R_NamesSymbol) : R_NilValue;
  R_xlen_t n_kw = 0;
  if (names != R_NilValue)
    for (R_xlen_t i = 0; i < n; ++i) n_kw += has_name(names, i);
  if (n_kw == 0) {
    out.args = tuple_of(args);
  } else {
    protect_scope protect;
    // The counts fix the sizes: list(1, a = 2, 3) has n = 3 and n_kw = 1, so pos gets 1 and 3, and
    // kv and kn get 2 and "a".
    SEXP pos = protect(safe[Rf_allocVector](VECSXP, n - n_kw));
    SEXP kv = protect(safe[Rf_allocVector](VECSXP, n_kw));
    SEXP kn = protect(safe[Rf_allocVector](STRSXP, n_kw));
    R_xlen_t ip = 0, ik = 0;
    for (R_xlen_t i = 0; i < n; ++i) {
      if (has_name(names, i)) {
        SET_VECTOR_ELT(kv, ik, VECTOR_ELT(args, i));
        SET_STRING_ELT(kn, ik++, STRING_ELT(names, i));
      } else {
        SET_VECTOR_ELT(pos, ip++, VECTOR_ELT(args, i));
      }
    }
    out.args = tuple_of(pos);
    out.kwargs.reset(r_to_py_dict(kn, kv));
  }
  // An empty kwargs leaves before the name checks, so a plain list() is accepted.
  if (kwargs == R_NilValue || Rf_xlength(kwargs) == 0) return out;
  if (!Rf_isVector(kwargs)) stop("the keyword arguments must be a named list");
  SEXP kw_names = Rf_getAttrib(kwargs, R_NamesSymbol);
  if (TYPEOF(kw_names) != STRSXP) stop("the keyword arguments must be named");
  for (R_xlen_t i = 0; i < Rf_xlength(kw_names); ++i)
    if (!has_name(kw_names, i)) stop("every keyword argument must have a name");
  py_ref more(r_to_py_dict(kw_names, kwargs));
  if (!out.kwargs) {
    // The final 1 in the merge below lets kwargs win when a keyword is in both.
    out.kwargs = std::move(more);
  } else if (PyDict_Merge(out.kwargs.get(), more.get(), 1) != 0) {
    throw_python_error();
  }
  return out;
}

}  // namespace vq
