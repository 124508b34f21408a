// Printing on R's console from anywhere in the library, Python frames on
// the stack or not.
#pragma once
#include <cstddef>
#include <string>

namespace vq {

enum class console_stream { output, message };

// Prints `n` bytes of text, followed by a NUL as C strings, std::string
// and Python's UTF-8 buffers are, on R's output stream (Rprintf) or message stream
// (REprintf).  A NUL, which R's printing cannot pass on, is shown as R
// writes one, \0, and nothing around it is lost.  An R jump raised while
// printing (a sink() that cannot take the text, an exiting condition
// handler) is stopped and continued when the running entry point returns
// (core/r_jump.h).  False when the text could not be written.
bool console_print(console_stream to, const char* text, size_t n);
inline bool console_print(console_stream to, const std::string& text) {
  return console_print(to, text.data(), text.size());
}

}  // namespace vq
