// Small R-side inspection entry points the package's R code uses: container
// code, element type name, class names, type hints, attributes, a predicate
// report for diagnosis, handle locations and the constant kind names.
#include <R_ext/Print.h>
#include <Rinternals.h>

#include <string>

#include "../core/entry.h"
#include "../core/errors.h"
#include "../core/r_util.h"
#include "codes.h"
#include "handles.h"
#include "hints.h"
#include "options.h"

namespace {

SEXP comment_symbol() {
  static SEXP sym = Rf_install("comment");
  return sym;
}

SEXP native_string(const char* s) { return vq::safe[Rf_mkString](s); }

// The element type name of x, or null for objects without one.  The same
// tests as r_GetR_Type, hints and options included, except that a complex
// vector is named instead of rejected.
const char* type_name_of(SEXP x) {
  if (Rf_isLogical(x)) return "logical";
  if (Rf_isInteger(x)) return (!GLOPT_INT_TO_LONG || has_typehint(x, "int")) ? "int" : "long";
  if (Rf_isReal(x)) return "numeric";
  if (Rf_isString(x))
    return (!GLOPT_CHARACTER_TO_UNICODE || has_typehint(x, "string")) ? "string" : "unicode";
  if (Rf_isFactor(x)) return "factor";
  if (Rf_isComplex(x)) return "complex";
  return nullptr;
}

// The class R would give a classless object of a basic type, or null.
const char* implicit_class(SEXP x) {
  if (Rf_isLogical(x)) return "logical";
  if (Rf_isInteger(x)) return "integer";
  if (Rf_isReal(x)) return "numeric";
  if (Rf_isString(x)) return "character";
  if (Rf_isComplex(x)) return "complex";
  return nullptr;
}

SEXP name_or_na(const char* name) {
  if (!name) return vq::safe[Rf_ScalarString](NA_STRING);
  return native_string(name);
}

}  // namespace

extern "C" {

const char* get_class_name_vec(SEXP x, R_xlen_t len) {
  const bool one = len == 1;
  switch (TYPEOF(x)) {
    case LGLSXP:
      return one ? "logical" : "vector.logical";
    case INTSXP:
      if (has_typehint(x, "int")) return one ? "integer" : "vector.integer";
      return one ? "long" : "vector.long";
    case REALSXP:
      return one ? "numeric" : "vector.numeric";
    case STRSXP:
      if (has_typehint(x, "string")) return one ? "string" : "vector.string";
      if (has_typehint(x, "bytes")) return one ? "bytes" : "vector.bytes";
      return one ? "unicode" : "vector.unicode";
    case CPLXSXP:
      return one ? "complex" : "vector.complex";
    default:
      return nullptr;
  }
}

const char* get_class_name(SEXP x) {
  if (x == nullptr) return "NULL";
  if (isVantorq_PyObject(x)) return "Vantorq_Object";
  switch (TYPEOF(x)) {
    case LGLSXP:
    case INTSXP:
    case REALSXP:
    case STRSXP:
    case CPLXSXP:
      if (!Rf_isArray(x)) return get_class_name_vec(x, Rf_xlength(x));
      break;
    default:
      break;
  }
  if (Rf_isArray(x)) return Rf_isMatrix(x) ? "matrix" : "array";
  if (Rf_isVector(x)) {
    if (Rf_isFrame(x)) return "data.frame";
    SEXP names = Rf_getAttrib(x, R_NamesSymbol);
    return Rf_xlength(names) > 0 ? "named.list" : "list";
  }
  return Rf_length(x) != 0 ? "unknown" : "unknown.len0";
}

SEXP r_container_type(SEXP x) {
  VQ_BEGIN
  if (x == R_NilValue) return R_NilValue;
  return vq::safe[c_to_r_integer](r_GetR_Container(x));
  VQ_END
}

SEXP r_get_type_name(SEXP x) {
  VQ_BEGIN
  const char* name = type_name_of(x);
  if (!name) return R_NilValue;
  return native_string(name);
  VQ_END
}

SEXP r_get_class_name(SEXP x) {
  VQ_BEGIN
  vq::protect_scope protect;
  SEXP cls = Rf_getAttrib(x, R_ClassSymbol);
  if (cls == R_NilValue) {
    if (const char* implicit = implicit_class(x)) cls = native_string(implicit);
  }
  protect(cls);
  if (Rf_isArray(x)) {
    SEXP shape = protect(native_string(Rf_isMatrix(x) ? "matrix" : "array"));
    return combine_character(shape, cls);
  }
  return cls;
  VQ_END
}

SEXP get_typehint(SEXP x) {
  VQ_BEGIN
  SEXP hints = Rf_getAttrib(x, comment_symbol());
  return TYPEOF(hints) == STRSXP ? hints : R_NilValue;
  VQ_END
}

// Sets the hints on x itself; R's own rules for the "comment" attribute
// decide what is accepted (a character vector or NULL, never on NULL).
SEXP set_typehint(SEXP x, SEXP hints) {
  VQ_BEGIN
  vq::safe[Rf_setAttrib](x, comment_symbol(), hints);
  return x;
  VQ_END
}

SEXP Test_add_typehint(SEXP x, SEXP hint) {
  VQ_BEGIN
  std::string word = vq::string_arg(hint, "hint");
  add_typehint(x, word.c_str());
  return x;
  VQ_END
}

SEXP get_attributes(SEXP x) {
  VQ_BEGIN
  return ATTRIB(x);
  VQ_END
}

SEXP get_dimension(SEXP x) {
  VQ_BEGIN
  return vq::safe[Rf_getAttrib](x, R_DimSymbol);
  VQ_END
}

SEXP get_names(SEXP x) {
  VQ_BEGIN
  return vq::safe[Rf_getAttrib](x, R_NamesSymbol);
  VQ_END
}

SEXP test_r_flags(SEXP x) {
  VQ_BEGIN
  Rprintf("IS_NULL: %i\n", x == nullptr ? 1 : 0);
  Rprintf("IS_LOGICAL: %i\n", Rf_isLogical(x));
  Rprintf("IS_INTEGER: %i\n", Rf_isInteger(x));
  Rprintf("IS_NUMERIC: %i\n", Rf_isReal(x));
  Rprintf("IS_CHARACTER: %i\n", Rf_isString(x));
  Rprintf("isComplex: %i\n", Rf_isComplex(x));
  Rprintf("IS_LIST: %i\n", Rf_isVector(x));
  struct flag {
    const char* label;
    Rboolean (*test)(SEXP);
  };
  static const flag flags[] = {
      {"isArray", Rf_isArray},
      {"isComplex", Rf_isComplex},
      {"isEnvironment", Rf_isEnvironment},
      {"isExpression", Rf_isExpression},
      {"isFactor", Rf_isFactor},
      {"isFrame", Rf_isFrame},
      {"isFunction", Rf_isFunction},
      {"isInteger", Rf_isInteger},
      {"isLanguage", Rf_isLanguage},
      {"isList", Rf_isList},
      {"isLogical", Rf_isLogical},
      {"isSymbol", Rf_isSymbol},
      {"isMatrix", Rf_isMatrix},
      {"isNewList", Rf_isNewList},
      {"isNull", Rf_isNull},
      {"isNumeric", Rf_isNumeric},
      {"isNumber", Rf_isNumber},
      {"isObject", Rf_isObject},
      {"isOrdered", Rf_isOrdered},
      {"isPairList", Rf_isPairList},
      {"isPrimitive", Rf_isPrimitive},
      {"isReal", Rf_isReal},
      {"isS4", Rf_isS4},
      {"isString", Rf_isString},
      {"isTs", Rf_isTs},
      {"isUnordered", Rf_isUnordered},
      {"isUserBinop", Rf_isUserBinop},
      {"isValidString", Rf_isValidString},
      {"isValidStringF", Rf_isValidStringF},
      {"isVector", Rf_isVector},
      {"isVectorAtomic", Rf_isVectorAtomic},
      {"isVectorizable", Rf_isVectorizable},
      {"isVectorList", Rf_isVectorList},
  };
  // Labels are padded to 14 characters before the colon.
  for (const flag& f : flags) Rprintf("%-14s: %i\n", f.label, static_cast<int>(f.test(x)));
  return R_NilValue;
  VQ_END
}

// The location text of x; NA when it has none.
SEXP test_r_get_py_object_location(SEXP x) {
  VQ_BEGIN
  const char* location = r_get_py_object_location(x);
  return name_or_na(location);
  VQ_END
}

// Test entries: compiled into the checking build only (-DVANTORQ_CHECKS).
#ifdef VANTORQ_CHECKS
// The kind names of get_class_name and get_class_name_vec, NA for no name.
SEXP Test_get_class_name(SEXP x) {
  VQ_BEGIN
  return name_or_na(get_class_name(x));
  VQ_END
}

SEXP Test_get_class_name_vec(SEXP x) {
  VQ_BEGIN
  return name_or_na(get_class_name_vec(x, Rf_xlength(x)));
  VQ_END
}

// The element type code of x (an R error for a complex vector).
SEXP Test_r_type_code(SEXP x) {
  VQ_BEGIN
  return vq::safe[c_to_r_integer](r_GetR_Type(x));
  VQ_END
}
#endif  // VANTORQ_CHECKS

}  // extern "C"
