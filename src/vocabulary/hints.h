// Type hints (words in an R object's "comment" attribute) and the R-side
// classification of R objects into element type and container codes.
#pragma once
#include <Rinternals.h>

extern "C" {
// 1 when the hint `word` is present on x.
int has_typehint(SEXP x, const char* word);
// Element type code of x; an R error for a complex vector.
int r_GetR_Type(SEXP x);
// Container code of x.
int r_GetR_Container(SEXP x);
// 1 when the first class of x, as UTF-8, equals `name`.
int compare_r_class(SEXP x, const char* name);
// a followed by b (either may be NULL; then the other itself).
SEXP combine_character(SEXP a, SEXP b);
// Appends `word` to the hints of x itself; returns 0.
int add_typehint(SEXP x, const char* word);

SEXP r_container_type(SEXP x);
SEXP r_get_type_name(SEXP x);
SEXP r_get_class_name(SEXP x);
SEXP get_typehint(SEXP x);
SEXP set_typehint(SEXP x, SEXP hints);
SEXP Test_add_typehint(SEXP x, SEXP hint);
SEXP get_attributes(SEXP x);
SEXP get_dimension(SEXP x);
SEXP get_names(SEXP x);
SEXP test_r_flags(SEXP x);
// The element type code of x, for tests.
SEXP Test_r_type_code(SEXP x);
}
