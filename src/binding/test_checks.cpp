// A deliberate fault for the entry-point boundary's internal checks to find.
// Compiled into the checking build only (-DVANTORQ_CHECKS, make test).
#ifdef VANTORQ_CHECKS
#include <Rinternals.h>

#include "../core/entry.h"
#include "../core/r_jump.h"
#include "../core/r_util.h"
#include "api_table.h"
#include "lifecycle.h"
#include "py_error.h"
#include "py_ref.h"

namespace {
// The jump skips the marker's destructor on purpose: a marker left behind
// is what the guard finds.
[[noreturn]] void cross_python_frame() {
  vq::python_callback_frame frame;
  Rf_error("an R error raised through a Python frame on purpose");
}
}  // namespace

extern "C" {

// Breaks a rule on purpose so that tests can see the checks catch it:
// 1 leaves a Python exception pending, 2 leaves one value protected, 3
// raises an R error straight through a frame marked as called by Python
// (as an unprotected R call from the output stream would).  0 does nothing.
SEXP Test_internal_check_probe(SEXP kind) {
  VQ_BEGIN
  int k = vq::int_arg(kind, "kind");
  if (k == 1) {
    vq::require_interpreter();
    // A built-in exception type, borrowed from the interpreter.
    vq::py_ref builtins(PyImport_ImportModule("builtins"));
    vq::py_ref type(builtins ? PyObject_GetAttrString(builtins.get(), "RuntimeError") : nullptr);
    if (!type) vq::stop("no RuntimeError in this interpreter");
    PyErr_SetString(type.get(), "left pending on purpose");
  } else if (k == 2) {
    Rf_protect(vq::safe[Rf_ScalarInteger](k));
  } else if (k == 3) {
    cross_python_frame();
  } else if (k != 0) {
    vq::stop("'kind' must be 0, 1, 2 or 3");
  }
  return R_NilValue;
  VQ_END
}

#ifdef VANTORQ_CHECKS
// How many tracebacks the library has formatted since it was loaded, as a
// double.  Only in the checking build: tests count with it that failures
// which are handled, not shown, cost no formatting.
SEXP Test_traceback_format_count(void) {
  VQ_BEGIN
  return vq::safe[Rf_ScalarReal](static_cast<double>(vq::traceback_format_count()));
  VQ_END
}
#endif

}  // extern "C"

#endif  // VANTORQ_CHECKS
