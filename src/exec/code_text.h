// Python source text handed over from R.
#pragma once
#include <Rinternals.h>

#include <string>

namespace vq {
// Python source given from R: the elements of a character vector joined by
// newlines, as UTF-8.  Raises the R error `message` for anything else, for
// an empty vector and for NA.
std::string code_text(SEXP x, const char* message);
}  // namespace vq
