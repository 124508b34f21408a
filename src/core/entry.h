// The entry-point boundary.  Every function that R calls through .Call has
// the shape
//
//   extern "C" SEXP name(SEXP a, ...) {
//     VQ_BEGIN
//     ... C++ code that may throw ...
//     return result;
//     VQ_END
//   }
//
// Inside, errors are C++ exceptions (core/errors.h) and R API calls that may
// raise an R error run under unwind protection (r_safe / cpp11::safe), which
// turns R's longjmp into a C++ exception.  VQ_END catches everything, lets
// every destructor run, and only then raises the R error or continues R's
// unwinding: no longjmp crosses a C++ frame that holds live objects.
//
// Entry points never call other entry points from C++ (an R error raised
// there would cross the caller's frames); they call the library functions.
#pragma once
#include <cpp11/protect.hpp>

#include "conversion_scope.h"
#include "errors.h"

namespace vq {

// Lives for the duration of one entry point.  On exit it runs the exit
// steps registered at start-up (printing output that Python threads other
// than R's main thread wrote meanwhile, ...) and clears a Python exception
// that was left pending.  The checking build (compiled with
// -DVANTORQ_CHECKS) also verifies that the entry point left R's protection
// stack as it found it; every violation is counted, reported on the console
// with the entry point's name, and readable from R through the checking
// build's vq_internal_checks().
//
// An R jump stopped below a Python frame while the entry point ran
// (core/r_jump.h) is continued when the entry point ends, whatever its
// outcome: the destructor hands it to the boundary, throwing when the entry
// point was returning normally.
class entry_guard {
 public:
  explicit entry_guard(const char* name);
  ~entry_guard() noexcept(false);
  entry_guard(const entry_guard&) = delete;
  entry_guard& operator=(const entry_guard&) = delete;

 private:
  const char* name_;
  int protect_depth_;
  int uncaught_;
  // Every entry point starts outside the R interface's conversion scope.
  conversion_scope_hidden scope_;
};

// Held around the whole of an entry point: its body, the catch that takes
// what an exception shows, and the steps after it, up to the moment the R
// error is raised.  It runs the lock steps registered at start-up (the
// interpreter's lock: R's main thread holds it only while the library
// runs, binding/python_lock.h; outermost-only nesting is the steps' own
// business).
class boundary_lock {
 public:
  boundary_lock() noexcept;
  ~boundary_lock();
  boundary_lock(const boundary_lock&) = delete;
  boundary_lock& operator=(const boundary_lock&) = delete;
};

// The R condition for a Python exception: list(message, call = NULL, type,
// value, traceback) of class c("vantorq_python_error", "error",
// "condition").  Calls R's allocator directly: run it under unwind
// protection, or where no C++ object lives.
SEXP make_python_condition(const python_condition_texts& t);

// What the boundary does on the Python side.  Core knows nothing of Python
// or of the layers above it: the library's start-up (R_init_Vantorq)
// registers these.
//
// Steps every entry point runs on exit, in the order they were added.
using exit_step = void (*)();
void on_entry_exit(exit_step step);
// Clears a Python exception left pending; true when there was one.  Runs
// after the exit steps.
void set_pending_exception_check(bool (*check)());
// True (once) when Ctrl-C came during the call and no KeyboardInterrupt
// carried it to the boundary (it came while C++ code converted, or Python
// had not acted on it yet): the entry point then ends with an R interrupt.
// A KeyboardInterrupt that reaches the boundary is always an R interrupt.
void set_interrupt_check(bool (*check)());
// A step run once the boundary has caught an exception and taken from it
// what it shows, before the R error is raised.
void set_after_catch_step(exit_step step);
// What boundary_lock does on the way in and on the way out.
void set_boundary_lock_steps(exit_step take, exit_step give);

// What the entry-point boundary found wrong since the library was loaded.
struct internal_check_counts {
  int pending_exceptions = 0;   // Python exceptions left pending (every build)
  int protect_imbalances = 0;   // unbalanced protection stack (checking build)
  int jumps_across_python = 0;  // R jumps that crossed a Python frame (every build)
  const char* last_offender = nullptr;
};
const internal_check_counts& internal_checks();

#ifdef VANTORQ_CHECKS
constexpr bool k_checking_build = true;
#else
constexpr bool k_checking_build = false;
#endif

namespace detail {
void stash_unwind(SEXP token) noexcept;
void stash_message(const char* msg) noexcept;
void stash_python(const python_error& e) noexcept;
// The continuation of a stopped R jump (preserved); raise_stashed()
// releases and continues it before anything else.
void stash_continuation(SEXP token) noexcept;
void stash_conversion(const conversion_error& e) noexcept;
// Runs the after-catch step when something was stashed; still under the
// boundary's lock.
void settle_stashed() noexcept;
// Raises what was stashed (never returns when something was).
SEXP raise_stashed();
}  // namespace detail

}  // namespace vq

#define VQ_BEGIN                           \
  {                                        \
    ::vq::boundary_lock vq_boundary_lock_; \
    try {                                  \
      ::vq::entry_guard vq_entry_guard_(__func__);

#define VQ_END                                                           \
  }                                                                      \
  catch (::cpp11::unwind_exception & e) {                                \
    ::vq::detail::stash_unwind(e.token);                                 \
  }                                                                      \
  catch (::vq::python_error & e) {                                       \
    ::vq::detail::stash_python(e);                                       \
  }                                                                      \
  catch (::vq::conversion_error & e) {                                   \
    ::vq::detail::stash_conversion(e);                                   \
  }                                                                      \
  catch (std::exception & e) {                                           \
    ::vq::detail::stash_message(e.what());                               \
  }                                                                      \
  catch (...) {                                                          \
    ::vq::detail::stash_message("unknown error in the Vantorq library"); \
  }                                                                      \
  ::vq::detail::settle_stashed();                                        \
  }                                                                      \
  return ::vq::detail::raise_stashed();
