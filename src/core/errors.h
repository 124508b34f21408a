// Errors inside the library are C++ exceptions.  They become R errors only
// at the entry-point boundary (core/entry.h), after every destructor ran,
// so no R longjmp ever crosses a C++ frame that owns something.
#pragma once
#include <stdexcept>
#include <string>

namespace vq {

// An error to be reported to R with exactly this message.
class r_error : public std::runtime_error {
 public:
  explicit r_error(const std::string& msg) : std::runtime_error(msg) {}
};

// A Python exception raised by code run for the user; reported to R as a
// condition of class "vantorq_python_error" carrying type, message and
// traceback.
class python_error : public std::runtime_error {
 public:
  python_error(std::string type, std::string message, std::string traceback, std::string headline)
      : std::runtime_error(headline),
        type_(std::move(type)),
        message_(std::move(message)),
        traceback_(std::move(traceback)),
        headline_(std::move(headline)) {}
  const std::string& type() const { return type_; }
  // what() as a whole: the text may hold NUL, where what() would stop.
  const std::string& headline() const { return headline_; }
  const std::string& message() const { return message_; }
  const std::string& traceback() const { return traceback_; }

 private:
  std::string type_, message_, traceback_, headline_;
};

// printf-style formatting into a std::string.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Throws r_error with the formatted message.
[[noreturn]] void stop(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

}  // namespace vq
