// Errors inside the library are C++ exceptions (Python exceptions are
// vq::python_error, binding/py_error.h).  They become R errors only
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

// A conversion that failed: the value has no form on the other side, or an
// R service or hook that builds it failed.  Reported to R as a condition of
// class c("vantorq_conversion_error", "vantorq_error", "error",
// "condition") carrying the kind of failure and where it arose.
class conversion_error : public r_error {
 public:
  conversion_error(const std::string& msg, std::string type, std::string domain)
      : r_error(msg), type_(std::move(type)), domain_(std::move(domain)) {}
  const std::string& type() const { return type_; }
  const std::string& domain() const { return domain_; }

 private:
  std::string type_, domain_;
};

// printf-style formatting into a std::string.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Throws r_error with the formatted message.
[[noreturn]] void stop(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

}  // namespace vq
