// Small helpers around R's C API: unwind-protected calls, protection scopes,
// texts from R re-encoded to UTF-8, and the scalar constructors.
#pragma once
#include <cpp11/protect.hpp>

#include <initializer_list>
#include <string>

namespace vq {

// Runs an R API call under unwind protection: an R error inside becomes a
// C++ exception that the entry-point boundary turns back into the R error.
using cpp11::safe;
using cpp11::unwind_protect;

// Evaluates `expr` in `env` and returns its value.  An R error raised by the
// evaluation is caught and nothing is printed: the result is then null and
// *message holds the error's message.  Any other jump out of the evaluation
// (an interrupt, a restart invoked by a handler) becomes a C++ exception
// that the entry-point boundary lets continue.  Safe to nest: every level
// is protected on its own.
SEXP eval_catching_errors(SEXP expr, SEXP env, std::string* message);

// One argument of a call into R: its value and its tag (null for none).
struct r_arg {
  SEXP value;
  const char* tag = nullptr;
};
// The one call into R by value: fn(args...) evaluated in R's global
// environment.  The value, or null when it raised an R error, with the
// condition's message in *message (when given).  With `printed`, R prints
// the error as for any evaluation at top level (what the low-level entry
// points show); without, nothing is printed (the R interface).
SEXP call_r(SEXP fn, std::initializer_list<r_arg> args, std::string* message, bool printed);

// PROTECTs values and UNPROTECTs them all when it goes out of scope.  Scopes
// nest like the protection stack itself (strictly last in, first out).
class protect_scope {
 public:
  protect_scope() = default;
  ~protect_scope() {
    if (n_) Rf_unprotect(n_);
  }
  protect_scope(const protect_scope&) = delete;
  protect_scope& operator=(const protect_scope&) = delete;
  SEXP operator()(SEXP x) {
    Rf_protect(x);
    ++n_;
    return x;
  }

 private:
  int n_ = 0;
};

// The UTF-8 text of one CHARSXP (re-encoded from its declared encoding,
// substituting what cannot be translated).
std::string utf8_of(SEXP chr);

// R strings hold at most 2^31 - 1 bytes.
constexpr size_t k_max_r_string = 2147483647u;

// The CHARSXP (marked UTF-8) of Python text shown to the R user: messages,
// tracebacks, str() and repr() of objects.  A NUL, which an R string cannot
// hold, is shown as R writes one, \0; nothing around it is lost.  A text
// over R's limit is an R error naming `what`, never cut.
SEXP text_char_utf8(const char* s, size_t n, const char* what = "a text");
inline SEXP text_char_utf8(const std::string& s, const char* what = "a text") {
  return text_char_utf8(s.data(), s.size(), what);
}
// The same as a character vector of length 1.
SEXP text_string_utf8(const char* s, size_t n, const char* what = "a text");
inline SEXP text_string_utf8(const std::string& s, const char* what = "a text") {
  return text_string_utf8(s.data(), s.size(), what);
}

// The first element of a character vector as UTF-8.  Raises an R error
// naming `what` when x is not a character vector with at least one element,
// or when that element is NA.
std::string string_arg(SEXP x, const char* what);

// The first element of a logical/integer/double vector as an int flag.
// Raises an R error naming `what` for NA, an empty vector or another type.
int flag_arg(SEXP x, const char* what);

// The first element as an integer (R's coercion), rejecting NA and empty.
int int_arg(SEXP x, const char* what);

}  // namespace vq

// Scalar constructors shared by the whole library.  Each returns an
// unprotected length-1 vector.
extern "C" {
SEXP c_to_r_boolean(int x);
SEXP c_to_r_integer(int x);
SEXP c_to_r_double(double x);
SEXP c_to_r_string(const char* x);
SEXP c_to_r_unicode(const char* x);
}
