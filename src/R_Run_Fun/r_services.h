// R evaluation and reshaping services: evaluate R source text in the global
// environment, apply an R function (given as source text) to one value,
// give converted values their R shape (the package's functions of
// R/reshape.R, called by value), build error records, and look up the
// package's conversion hooks.
// Results are returned unprotected.
#pragma once
#include <Rinternals.h>

extern "C" {
// A new error record (class "ERROR_MESSAGE"): message, domain, error_type.
SEXP R_error(const char* message, const char* domain, const char* error_type);
// The value of the first expression of `text`, or R NULL after a failure.
SEXP r_eval_string(const char* text);
SEXP r_eval_sexp_string(SEXP text);
// fun(x = x) for the function whose source text is `fun`; an error record
// when the application fails.
SEXP R_eval_1_arg(const char* fun, SEXP x);
SEXP Test_R_eval_1_arg(SEXP fun, SEXP x);
SEXP permute_array_to_numpy(SEXP x);
SEXP Test_permute_array_to_numpy(SEXP x);
SEXP permute_array_from_numpy(SEXP x);
SEXP matrix_from_list_byrow(SEXP x);
SEXP matrix_from_list_bycol(SEXP x);
SEXP data_frame_from_list(SEXP x);
SEXP data_frame_from_list2(SEXP x);
SEXP r_call_function(SEXP fun, SEXP args);
SEXP Vantorq_sprintf(const char* fmt, SEXP x);

// The hook registered under `name` in the package's list
// Vantorq:::py_to_r_postprocessing, applied to x; x itself when there is no
// such hook; x (after the message "an error occurred in
// py_to_r_postprocessing\n") when the hook fails.
SEXP py_to_r_postprocessing(SEXP x, const char* name);
// The hook for class `name` in Vantorq:::r_to_py_preprocessing applied to
// x; x unchanged when there is no such hook.  A failing hook prints "an
// error occurred in r_to_py_preprocessing\n" and raises an R error
// carrying the hook's message.
SEXP r_to_py_preprocessing_class(SEXP x, const char* name);
SEXP r_to_py_preprocessing(SEXP x);
SEXP Test_r_to_py_data_frame(SEXP x);
}

namespace vq {
// An element of one of the package's hook lists, or R NULL.  The hook is
// found by name as a string, never by pasting the name into R source.
SEXP find_hook(const char* list_name, const char* name);
// The package's R function `name`, found in its namespace (an R error when
// it is missing).
SEXP package_function(const char* name);
// The value bound to `symbol` in the package's namespace (a promise
// forced), or R_UnboundValue.
SEXP package_value(SEXP symbol);
// The package's table of registered S3 methods of its generics (where
// S3method() and registerS3method() put a method of vq_to_r(), say); R
// NULL when it has none.
SEXP package_s3_methods();
// Whether `x` is an error record.
bool is_error_record(SEXP x);
}  // namespace vq
