// The built-in module "logCatcher", installed as sys.stdout and sys.stderr,
// prints everything Python writes on the R console.  Text written by a
// Python thread other than R's main thread is kept and printed on the main
// thread, at its next write or before the running entry point returns.
#pragma once
#include <Rinternals.h>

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
// Prints output kept from other threads; call on R's main thread only.
void flush_thread_output();
// Records the calling thread as R's main thread.
void set_main_thread();
}  // namespace capture
}  // namespace vq
