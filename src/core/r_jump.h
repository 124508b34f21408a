// R calls made while Python code is on the stack.
//
// An R error, an interrupt, an exiting condition handler or a restart is a
// longjmp.  One that crossed the interpreter's frames would skip Python's
// own clean-up (`finally:` blocks, reference counts, the thread state) and
// leave the interpreter broken.  So every call into R made below a Python
// frame runs through call_r_stopping_jumps(): the jump is stopped there, the
// caller reports the failure to Python as an exception, Python unwinds
// normally, and the jump is continued towards its R target once the running
// entry point has returned (core/entry.h).  R gets its condition back with
// its class: the tryCatch() or calling handler that asked for the jump, or
// R's top level, receives it as if nothing had been in between.
#pragma once
#include <Rinternals.h>

namespace vq {

// Calls fn(data) under R's unwind protection.  Returns true when fn
// returned.  Returns false when an R jump left it, and also without calling
// fn when R already asked to unwind past the running entry point (a jump
// stopped earlier in the same entry point): R code must not run again
// before that jump has been continued.  Never lets a jump through.
bool call_r_stopping_jumps(SEXP (*fn)(void*), void* data) noexcept;

// Marks a C function that the interpreter called (a Python frame lies just
// above it on the stack) for the checking build's guard: a jump that
// crossed it is counted by the next entry point.
class python_callback_frame {
 public:
  python_callback_frame() noexcept;
  ~python_callback_frame();
  python_callback_frame(const python_callback_frame&) = delete;
  python_callback_frame& operator=(const python_callback_frame&) = delete;
};

namespace jumps {
// Bookkeeping of the entry-point boundary (core/entry.cpp).  `frame` is an
// address in the entry point's own stack frame.
void enter(const void* frame);
// Leaves the innermost entry point; returns the continuation of a jump that
// was stopped while it ran and must now go on (preserved: the caller
// releases it before continuing it), or null.
SEXP leave(const void* frame) noexcept;
// Number of times a jump crossed a python_callback_frame (found at entry).
int crossings() noexcept;
}  // namespace jumps

}  // namespace vq
