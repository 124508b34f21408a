// The built-in module "logCatcher" prints everything Python writes on the
// R console.  Its stream `stdout` (sys.stdout) writes to R's output stream,
// its stream `stderr` (sys.stderr: tracebacks, warnings, logging) to R's
// message stream.  Text written by a Python thread other than R's main
// thread is kept, with its stream, and printed on the main thread at its
// next write or before the running entry point returns.  An R jump raised
// while writing (a sink() that cannot take the text, an exiting condition
// handler) becomes the Python exception logCatcher.RCondition; R raises its
// condition again when the entry point returns (core/r_jump.h).
#pragma once
#include <Rinternals.h>

#include <string>

#include "../binding/py_types.h"

extern "C" {
SEXP py_import_append_logCatcher(void);
SEXP py_init_redirect_stderrout(void);
// Methods of the module, called by Python (noexcept: see binding/py_callback.h).
PyObject* log_write(PyObject* self, PyObject* args) noexcept;
PyObject* log_flush(PyObject* self, PyObject* args) noexcept;
}

namespace vq {
namespace capture {
// Prints output kept from other threads (on R's main thread only; nothing
// elsewhere).  False when R stopped the printing with a jump.
bool flush_thread_output();
// Records the calling thread as R's main thread.
void set_main_thread();
// In an interpreter shared with the embedder that started it, the module's
// streams are sys.stdout and sys.stderr only while the library runs: lent
// on the way into the outermost entry point, and the other embedder's
// streams put back on the way out (unless Python code meanwhile chose
// other streams of its own).  Nothing happens otherwise.
void lend_streams();
void return_streams();
}  // namespace capture
}  // namespace vq
