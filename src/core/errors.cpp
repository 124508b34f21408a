/*
 * Formats printf-style texts, throws them as r_error, and builds or takes apart messages of the
 * form "<name>: <text>".
 */
#include "errors.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace vq {

namespace {
// The first pass only measures, on a copy because vsnprintf() uses up the va_list it reads; a
// failed format gives an empty string.
std::string vformat(const char* fmt, va_list ap) {
  va_list copy;
  va_copy(copy, ap);
  int n = std::vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  if (n <= 0) return std::string();
  std::vector<char> buf(static_cast<size_t>(n) + 1);
  std::vsnprintf(buf.data(), buf.size(), fmt, ap);
  return std::string(buf.data(), static_cast<size_t>(n));
}
}  // namespace

std::string format(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string s = vformat(fmt, ap);
  va_end(ap);
  return s;
}

const char* python_error::what() const noexcept {
  try {
    // Built on first use and kept in the member, so the pointer returned stays valid after the
    // call.
    if (what_.empty()) {
      std::string headline = d_ ? d_->headline() : std::string();
      what_ = context_.empty() ? headline : context_ + ": " + headline;
      if (what_.empty()) what_ = "a Python exception";
    }
    return what_.c_str();
  } catch (...) {
    return "a Python exception";
  }
}

void stop(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::string s = vformat(fmt, ap);
  va_end(ap);
  throw r_error(s);
}

std::string error_prefix(const std::string& message) {
  size_t colon = message.find(": ");
  // colon < 5 keeps colon - 5 from wrapping round; in "ValueError: bad" the colon is at 10 and
  // bytes 5 to 9 are "Error".
  if (colon == std::string::npos || colon < 5 || message.compare(colon - 5, 5, "Error") != 0)
    return std::string();
  for (size_t i = 0; i < colon; ++i) {
    char c = message[i];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
      return std::string();
  }
  return message.substr(0, colon);
}

}  // namespace vq
