/*
 * Text is made NUL-free, then printed inside call_r_stopping_jumps, so an R jump comes back as
 * false instead of skipping the C++ frames here.
 */
#include "console.h"

#include <R_ext/Print.h>
#include <Rinternals.h>

#include <cstring>

#include "r_jump.h"

namespace vq {

namespace {

struct console_text {
  console_stream to;
  const char* text;
};

SEXP print_text(void* p) {
  auto* c = static_cast<console_text*>(p);
  // The fixed "%s" keeps percent signs in the text from being read as conversions.
  if (c->to == console_stream::message) REprintf("%s", c->text);
  else Rprintf("%s", c->text);
  return R_NilValue;
}

bool print_c_string(console_stream to, const char* text) {
  console_text c{to, text};
  return call_r_stopping_jumps(print_text, &c);
}

}  // namespace

bool console_print(console_stream to, const char* text, size_t n) {
  if (n == 0) return true;
  if (!std::memchr(text, '\0', n)) {
    if (text[n] == '\0') return print_c_string(to, text);
    return print_c_string(to, std::string(text, n).c_str());
  }
  std::string shown;
  // Each NUL grows by one byte, so up to eight fit without reallocating.
  shown.reserve(n + 8);
  for (size_t i = 0; i < n; ++i) {
    if (text[i] == '\0') shown += "\\0";
    else shown += text[i];
  }
  return print_c_string(to, shown.c_str());
}

}  // namespace vq
