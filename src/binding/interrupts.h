// Ctrl-C while Python runs.  R's SIGINT handler only sets a flag that R
// polls, which Python code never does; so while user code runs in Python a
// handler of our own asks the interpreter to raise KeyboardInterrupt, and
// the entry point then signals an R interrupt.
#pragma once

namespace vq {

// Makes the interpreter's SIGINT handling raise KeyboardInterrupt when it
// is asked to, without taking the process's SIGINT handler away from R.
void prepare_python_interrupts();

// While alive, SIGINT raises KeyboardInterrupt in Python.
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

// Records that Ctrl-C interrupted R code run from Python: the
// KeyboardInterrupt raised for it in Python becomes an R interrupt at the
// entry point, as one raised by SIGINT itself does.
void note_interrupt();

}  // namespace vq
