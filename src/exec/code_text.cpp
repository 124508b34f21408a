// Python source text handed over from R: a character vector whose elements
// are the lines (or blocks) of the code.
#include <Rinternals.h>

#include <string>

#include "../core/errors.h"
#include "../core/r_util.h"
#include "code_text.h"

namespace vq {

std::string code_text(SEXP x, const char* message) {
  if (TYPEOF(x) != STRSXP || XLENGTH(x) < 1) stop("%s", message);
  R_xlen_t n = XLENGTH(x);
  for (R_xlen_t i = 0; i < n; ++i)
    if (STRING_ELT(x, i) == NA_STRING) stop("%s", message);
  if (n == 1) return utf8_of(STRING_ELT(x, 0));
  std::string text = utf8_of(STRING_ELT(x, 0));
  for (R_xlen_t i = 1; i < n; ++i) {
    text.push_back('\n');
    text += utf8_of(STRING_ELT(x, i));
  }
  return text;
}

}  // namespace vq
