// Ctrl-C while Python runs.  R's SIGINT handler only sets a flag that R
// polls, which Python code never does; so while user code runs in Python a
// handler of our own asks the interpreter to raise KeyboardInterrupt, and
// the entry point then signals an R interrupt.  Outside Python the signal
// goes to R's handler, an R interrupt as usual.
//
// Python code may install SIGINT handlers of its own (asyncio.run() does,
// and puts the interpreter's back when it ends); the interpreter's C-level
// handler would then swallow every later Ctrl-C meant for R.  So
// signal.signal() is watched: after it was called, the process handler is
// checked (sigaction) and ours put back at the next boundary of a user
// call.  Without such a call the boundaries cost two atomic operations.
#pragma once
#include <atomic>

namespace vq {

// Makes the interpreter's SIGINT handling raise KeyboardInterrupt when it
// is asked to, without taking the process's SIGINT handler away from R, and
// starts watching signal.signal().
void prepare_python_interrupts();

// While alive, SIGINT raises KeyboardInterrupt in Python.  When the
// outermost scope ends after a SIGINT that Python has not acted on yet (it
// came while C++ code converted, or at the very end), an R interrupt is
// owed: the entry point raises it (take_owed_interrupt), so nothing later
// (the closing run) prints and swallows the KeyboardInterrupt.
class interrupt_scope {
 public:
  interrupt_scope();
  ~interrupt_scope();
  interrupt_scope(const interrupt_scope&) = delete;
  interrupt_scope& operator=(const interrupt_scope&) = delete;

 private:
  bool active_;
};

// True once (then reset) when SIGINT arrived during an interrupt_scope.
bool take_interrupt();

// While alive (R code that Python called runs), SIGINT goes to R again, so
// that R code can be interrupted; the interrupt_scopes around it resume
// afterwards.  Main thread only.
class r_code_scope {
 public:
  r_code_scope();
  ~r_code_scope();
  r_code_scope(const r_code_scope&) = delete;
  r_code_scope& operator=(const r_code_scope&) = delete;

 private:
  int saved_;
};

// Whether R code that Python called runs now on the main thread (inside
// an r_code_scope, and no call into Python inside it).  Main thread only.
bool running_r_code_for_python();

// True once (then reset) when an interrupt_scope ended owing R an
// interrupt.
bool take_owed_interrupt();

// Marks an R interrupt as owed: a KeyboardInterrupt that was cleared (the
// closing run's) still ends the call as an R interrupt.
void owe_interrupt();

// When the pending Python exception is a KeyboardInterrupt: clears it and
// returns true (the caller ends with an R interrupt instead of printing
// it).  False, with the exception left pending, otherwise.
bool take_keyboard_interrupt();

namespace detail {
extern std::atomic<bool> g_sigint_seen;
[[noreturn]] void throw_interrupt();
}  // namespace detail

// Ends the call with KeyboardInterrupt, which the entry point raises as an
// R interrupt.
[[noreturn]] inline void throw_keyboard_interrupt() { detail::throw_interrupt(); }

// True after a SIGINT that a loop has not acted on yet; for loops that run
// inside R's unwind protection and must leave it before check_interrupt().
inline bool interrupt_requested() { return detail::g_sigint_seen.load(std::memory_order_relaxed); }

// Long loops of C++ code inside an interrupt_scope (conversions) call this
// every few thousand elements: after a SIGINT it ends the loop with
// KeyboardInterrupt, which the entry point raises as an R interrupt.
inline void check_interrupt() {
  if (detail::g_sigint_seen.load(std::memory_order_relaxed)) detail::throw_interrupt();
}

// Lets the interpreter act on a SIGINT it was told about but has not seen
// yet; an R interrupt is owed when that raised KeyboardInterrupt (which is
// cleared).  Called before runs that would otherwise print and swallow it.
void settle_sigint();

// Puts our SIGINT handler back when the process handler is not ours (a
// sigaction read, then a write only when it changed).
void restore_sigint_handler();

}  // namespace vq
