// An R function as a Python callable (type "Vantorq.r_function").  Calling
// it from Python calls the R function in R: the positional and keyword
// arguments are converted to R, the call is built from values (no R source
// text) and evaluated in the global environment, and the result is
// converted to Python.
//
// - An R error inside becomes the Python exception vantorq.RError carrying
//   R's message.
// - A jump out of the call to R code outside it (a restart, an exiting
//   handler such as tryCatch(warning = ) around the R call that led here)
//   raises vantorq.RJump, a BaseException; once Python's frames are gone
//   the entry point that called into Python lets the jump go on
//   (core/r_jump.h).
// - Ctrl-C while the R function runs interrupts R; Python sees
//   KeyboardInterrupt, and the entry point that called into Python signals
//   an R interrupt, so the whole call stops.
// - Calls nest (R -> Python -> R -> Python ...) up to a fixed depth; deeper,
//   the call raises RecursionError without running R.
// - R runs on its main thread only: called from another Python thread, the
//   callable raises RuntimeError and never touches R.  The R function is
//   kept alive (R_PreserveObject) while the Python object lives; when the
//   last reference dies on another thread, the release is queued and done
//   on the main thread when the next entry point returns.
#pragma once
#include <Rinternals.h>

#include "../binding/py_types.h"

namespace vq {

// How arguments and results cross.  The two conversion directions sit
// above this layer; the library's start-up hands them in.
using callback_to_r = SEXP (*)(PyObject*);
using callback_to_py = PyObject* (*)(SEXP);
void set_r_function_converters(callback_to_r to_r, callback_to_py to_py);

// A new reference to a Python callable that calls `fn` (a closure, builtin
// or special).  Throws on failure.
PyObject* r_function_new(SEXP fn);

// The R function behind `obj`, or null when obj is not one of these
// callables.
SEXP r_function_of(PyObject* obj);

// Releases the R functions whose callables died on other threads.  R's
// main thread only (an exit step of the entry points).
void release_pending_r_functions();

// The most R function calls from Python that may be running at once.
constexpr int k_max_r_function_depth = 100;

// Number of R functions kept alive by callables (for tests).
long r_functions_alive();

}  // namespace vq
