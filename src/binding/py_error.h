// Reading Python exceptions.  The library never leaves an exception pending
// in the interpreter: whenever a run or a call fails, the exception is taken
// (fetched, normalised, cleared) and kept as the last Python error.
//
// A taken exception is the exception object itself, not its texts.  Its
// class name, message and traceback are formatted only where they are
// shown: the R condition raised at the entry-point boundary, vq_last_error()
// and printed tracebacks.  A failure that the library (or an R caller
// testing for it) handles costs a fetch and nothing more.
#pragma once
#include <memory>
#include <string>

#include "../core/errors.h"
#include "py_types.h"

namespace vq {

class python_exception;
python_exception fetch_python_error();
void settle_caught_python_error();
[[noreturn]] void throw_python_error(const python_exception& e, std::string context);

class python_exception {
 public:
  // No exception.
  python_exception() = default;
  // An exception known only by its texts (the helper namespace's error
  // objects carry a type name and a message, no exception object).
  python_exception(std::string type, std::string message);

  bool present() const { return s_ != nullptr; }

  // The class name with its module, as Python's own traceback shows it
  // ("numpy.linalg.LinAlgError"); builtins and classes of __main__ bare
  // ("ZeroDivisionError").  Cheap: no traceback is formatted.
  const std::string& type() const;
  // str() of the exception.
  const std::string& message() const;
  // "<type>: <message>", or "<type>" alone for an empty message.
  std::string headline() const;
  // The whole traceback as Python prints it, with the lines of code that
  // was run from text put under its frames.  Formatted on first use.
  const std::string& traceback() const;
  // Whether the exception is an instance of the built-in class `name`
  // (subclasses included), without formatting anything.
  bool is_builtin(const char* name) const;

 private:
  struct state;
  std::shared_ptr<state> s_;
  friend python_exception fetch_python_error();
  friend void settle_caught_python_error();
  friend void throw_python_error(const python_exception& e, std::string context);
  friend python_condition_texts python_condition(const python_exception& e,
                                                 const std::string& context);
};

// Takes the pending exception (if any) and keeps it as the last error.
// Returns it (present() false when nothing was pending).
python_exception take_python_error();

// Takes the pending exception without keeping it as the last error (a
// probe whose failure may be an answer).
python_exception fetch_python_error();
// Keeps `e` as the last error after all.
void keep_as_last_python_error(const python_exception& e);

// Takes the pending exception as take_python_error() does and prints its
// traceback on the console, as the interpreter's own error printer would.
void print_python_error();

// Clears a pending exception without recording it (failed probes, such as
// an optional import or an isinstance check that is allowed to fail).
void discard_python_error();

// The last Python error taken by take_python_error().
const python_exception& last_python_error();
// Drops it (and the exception object it holds).
void forget_last_python_error();
// Called when an entry point returns: the last error lets go of the
// exception object and the traceback's frames (their local variables), so
// that a failed call keeps none of its values alive.  Formatted, it keeps
// only its texts; not yet formatted, what formatting needs (file names,
// line numbers, texts).  An entry point that is unwinding with an exception
// settles once the boundary has caught it (and formatted what it shows):
// settle_caught_python_error().
void settle_last_python_error();
void settle_caught_python_error();

// Takes the pending exception and throws it as vq::python_error
// (core/errors.h), which holds the exception itself.
[[noreturn]] void throw_python_error();
// The same for an exception already taken.
[[noreturn]] void throw_python_error(const python_exception& e, std::string context);
[[noreturn]] inline void throw_python_error(const python_exception& e) {
  throw_python_error(e, std::string());
}

// While alive, tracebacks of code compiled from text ("<string>") show the
// lines of `code`, which Python itself cannot find.  An exception taken
// meanwhile keeps a copy of the code for when it is formatted.
class source_scope {
 public:
  explicit source_scope(const std::string& code);
  ~source_scope();
  source_scope(const source_scope&) = delete;
  source_scope& operator=(const source_scope&) = delete;

 private:
  const std::string* saved_;
};

// The texts of the R condition for an exception: the parts and the message
// shown ("<context>: " when given, the headline, the traceback's last
// frames).  Formats the exception.
python_condition_texts python_condition(const python_exception& e, const std::string& context);

// The file name of the code through which the R interface calls Python
// callables (exec/objects.cpp); its frame is taken off tracebacks.
extern const char k_call_trampoline_file[];

// The exception object of the last condition made for an exception (a
// new reference, or null), taken once: the R interface holds it as the
// condition's `exception`.
PyObject* take_condition_exception();

// How many times a traceback was formatted since the library was loaded.
long traceback_format_count();

}  // namespace vq
