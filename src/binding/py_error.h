// Reading Python exceptions.  The library never leaves an exception pending
// in the interpreter: whenever a run or a call fails, the exception is read
// (class name, message, formatted traceback), kept as the last Python
// error, and cleared.
#pragma once
#include <string>

namespace vq {

struct python_error_info {
  bool present = false;
  std::string type;       // class name, e.g. "ZeroDivisionError"
  std::string message;    // str() of the exception value
  std::string traceback;  // the whole formatted traceback, as Python prints it
};

// Reads and clears the pending exception (if any) and keeps it as the last
// error.  Returns what was read (present == false when nothing was pending).
python_error_info take_python_error();

// Reads the pending exception as take_python_error() does and prints its
// traceback on the console, as the interpreter's own error printer would.
void print_python_error();

// Clears a pending exception without recording it (failed probes, such as
// an optional import or an isinstance check that is allowed to fail).
void discard_python_error();

// The last Python error read by take_python_error().
const python_error_info& last_python_error();
void forget_last_python_error();

// Reads the pending exception and throws it as vq::python_error, whose
// message is "<Type>: <message>" followed by the last traceback lines.
[[noreturn]] void throw_python_error();
// The same for an exception already read.
[[noreturn]] void throw_python_error(const python_error_info& info);

// While alive, tracebacks of code compiled from text ("<string>") show the
// lines of `code`, which Python itself cannot find.
class source_scope {
 public:
  explicit source_scope(const std::string& code);
  ~source_scope();
  source_scope(const source_scope&) = delete;
  source_scope& operator=(const source_scope&) = delete;

 private:
  const std::string* saved_;
};

// "<Type>: <message>" of an error record.
std::string python_error_headline(const python_error_info& e);

}  // namespace vq
