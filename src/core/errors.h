// Errors inside the library are C++ exceptions.  They become R errors only
// at the entry-point boundary (core/entry.h), after every destructor ran,
// so no R longjmp ever crosses a C++ frame that owns something.
#pragma once
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "conversion_scope.h"

namespace vq {

// An error to be reported to R with exactly this message.
class r_error : public std::runtime_error {
 public:
  explicit r_error(const std::string& msg) : std::runtime_error(msg) {}
};

// The texts of the R condition for a Python exception: its class name,
// str() of it, the whole traceback, and the message shown; `classes` are
// the qualified names of the classes of the exception type's MRO
// ("builtins.ValueError", ..., "builtins.BaseException"), the condition's
// first classes.
struct python_condition_texts {
  std::string type, value, traceback, message;
  std::vector<std::string> classes;
};

// A Python exception on its way to the entry-point boundary, which raises
// it as an R condition of class "vantorq_python_error".  Core knows
// nothing of Python: the exception is held by the binding layer
// (binding/py_error.h) behind `details`, which formats it only when the
// boundary shows it.  `context` says what the library was doing
// ("__R__.to_r failed"); the message then starts "<context>: ".
class python_error : public std::exception {
 public:
  class details {
   public:
    virtual ~details() = default;
    // The class name; cheap, nothing is formatted.
    virtual const std::string& class_name() const = 0;
    // "<class>: <str()>"; cheap.
    virtual std::string headline() const = 0;
    // The condition's texts; formats the traceback.
    virtual python_condition_texts condition(const std::string& context) const = 0;
  };

  python_error(std::shared_ptr<const details> d, std::string context)
      : d_(std::move(d)), context_(std::move(context)) {}
  const details& exception() const { return *d_; }
  const std::string& context() const { return context_; }
  // The message's first line.
  const char* what() const noexcept override;

 private:
  std::shared_ptr<const details> d_;
  std::string context_;
  mutable std::string what_;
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

// At the R interface every failure of a conversion is a conversion error:
// runs `convert()` and, while conversion failures are raised
// (for_interface(), core/conversion_scope.h), turns a plain r_error it throws into a
// conversion_error of the same message (its `type` the message's
// "<Name>Error: " prefix, else `type`) arising in `domain`.
template <typename F>
auto classed_conversion(const char* type, const char* domain, F&& convert) -> decltype(convert());
std::string error_prefix(const std::string& message);

// printf-style formatting into a std::string.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Throws r_error with the formatted message.
[[noreturn]] void stop(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

template <typename F>
auto classed_conversion(const char* type, const char* domain, F&& convert) -> decltype(convert()) {
  try {
    return convert();
  } catch (const conversion_error&) {
    throw;
  } catch (const r_error& e) {
    if (!for_interface()) throw;
    std::string prefix = error_prefix(e.what());
    throw conversion_error(e.what(), prefix.empty() ? type : prefix, domain);
  }
}

}  // namespace vq
