// The library's start-up: registers every entry point with R, and the steps
// the entry-point boundary runs on the Python side.  Each subsystem lists its
// own entry points in its entries.h; they stay exported under their own names
// too, so .Call("name", ..., PACKAGE = "Vantorq") finds them as well.
#include <R.h>
#include <R_ext/Rdynload.h>
#include <Rinternals.h>

#include "R_Run_Fun/r_function_object.h"
#include "binding/interrupts.h"
#include "binding/pending_exception.h"
#include "binding/py_error.h"
#include "binding/python_lock.h"
#include "binding/r_buffer.h"
#include "capture/log_catcher.h"
#include "core/entry.h"
#include "py_to_r/numpy_altrep.h"
#include "py_to_r/py_to_r.h"
#include "r_to_py/r_to_py.h"

// The prototype of each entry point, with its number of SEXP arguments, so
// that the declarations here match the definitions (a link-time-optimised
// build compares them).
#define VQ_ARGS_0 void
#define VQ_ARGS_1 SEXP
#define VQ_ARGS_2 SEXP, SEXP
#define VQ_ARGS_3 SEXP, SEXP, SEXP
#define VQ_ARGS_4 SEXP, SEXP, SEXP, SEXP
#define VQ_ARGS_5 SEXP, SEXP, SEXP, SEXP, SEXP
#define VQ_ARGS_6 SEXP, SEXP, SEXP, SEXP, SEXP, SEXP
#define VQ_ARGS_7 SEXP, SEXP, SEXP, SEXP, SEXP, SEXP, SEXP
#define VQ_ENTRY(name, n) extern "C" SEXP name(VQ_ARGS_##n);
#include "R_Run_Fun/entries.h"
#include "binding/entries.h"
#include "capture/entries.h"
#include "core/entries.h"
#include "exec/entries.h"
#include "py_to_r/entries.h"
#include "r_to_py/entries.h"
#include "vocabulary/entries.h"
#undef VQ_ENTRY

namespace {
// Arguments of R functions called from Python arrive as R values would
// from a call: simplified and converted.
SEXP callback_argument_to_r(PyObject* obj) { return py_to_r(obj, 1, 1); }

const R_CallMethodDef k_call_entries[] = {
#define VQ_ENTRY(name, n) {#name, reinterpret_cast<DL_FUNC>(&name), n},
#include "R_Run_Fun/entries.h"
#include "binding/entries.h"
#include "capture/entries.h"
#include "core/entries.h"
#include "exec/entries.h"
#include "py_to_r/entries.h"
#include "r_to_py/entries.h"
#include "vocabulary/entries.h"
#undef VQ_ENTRY
    {nullptr, nullptr, 0}};
}  // namespace

extern "C" void R_init_Vantorq(DllInfo* dll) {
  R_registerRoutines(dll, nullptr, k_call_entries, nullptr, nullptr);
  R_useDynamicSymbols(dll, TRUE);
  vq::init_numpy_altrep(dll);
  // What every entry point does on its way out, in this order: print the
  // output other Python threads wrote, release R vectors whose numpy views
  // and R functions whose callables died on other threads, settle the last
  // exception, then clear a Python exception left pending.  An R jump that
  // stops the printing is continued by the boundary itself.
  vq::on_entry_exit([] { vq::capture::flush_thread_output(); });
  vq::on_entry_exit(vq::release_pending_r_buffers);
  vq::on_entry_exit(vq::release_pending_r_functions);
  // The last Python exception lets go of the frames of the call that
  // failed.
  vq::on_entry_exit(vq::settle_last_python_error);
  vq::set_after_catch_step(vq::settle_caught_python_error);
  vq::set_pending_exception_check(vq::clear_pending_exception);
  // Ctrl-C that no KeyboardInterrupt carried to the boundary.
  vq::set_interrupt_check(vq::take_owed_interrupt);
  // The interpreter's lock: taken on the way into every entry point, given
  // up on the way back to R, so that Python threads run while R does.
  // In an interpreter shared with the embedder that started it, the
  // outermost entry point also lends the library's output streams for its
  // duration.
  vq::set_boundary_lock_steps(
      [] {
        vq::take_python_lock();
        if (vq::python_lock_depth() == 1) vq::capture::lend_streams();
      },
      [] {
        if (vq::python_lock_depth() == 1) vq::capture::return_streams();
        vq::give_python_lock();
      });
  vq::set_r_function_converters(callback_argument_to_r, r_to_py);
}
