// The R interface's own steps around a call made for it, which the library
// runs itself so that the R functions of the interface make one .Call and
// nothing else: connecting on first use (vq_ensure_connected()), the last
// step of a call (vq_result(): dates, Python's warnings) when the flags of
// the interface's state environment say it has work, and the mark of a
// value read from an object that keeps its results in Python (vq_held()).
// The R interface hands them over when its namespace loads
// (vq_set_interface_steps); before that, none runs.
#pragma once
#include <Rinternals.h>

namespace vq {

// Connects first when the R interface is not connected yet.  Runs R code
// that may raise an R error: call it only before the entry-point boundary,
// where no C++ object lives.
void ensure_interface_connected();

// The value, through the R interface's last step when its flags ask for it
// (a conversion made dates, or Python warned).  Under the boundary.
SEXP finish_call(SEXP value, int simplify);
// Whether finish_call has work now.
bool result_step_pending();

// The value marked as keeping what is read from it in Python.  Under the
// boundary.
SEXP mark_held(SEXP value);

}  // namespace vq
