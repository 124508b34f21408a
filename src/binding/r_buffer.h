// A Python object that exports the memory of an R vector through the
// buffer protocol, read-only, so that numpy can look at R data without a
// copy.  The object keeps the R vector alive (R_PreserveObject) for as long
// as it lives, and the vector is marked not mutable, so R copies it before
// it ever writes to it.  The R vector is released on R's main thread: when
// the last reference dies on another Python thread, the release is queued
// and done at the next return of an entry point to R.
#pragma once
#include <Rinternals.h>

#include "py_types.h"

namespace vq {

// A new reference to a read-only buffer over the data of `x` (a double,
// integer or logical vector whose data is in memory: DATAPTR_OR_NULL is
// not null), with the given shape
// (ndim extents; ndim 1 for a vector) in R's column-major order.  Raises
// an R error when the type cannot be made.
PyObject* r_buffer_new(SEXP x, int ndim, const Py_ssize_t* shape);

// The R vector whose memory `o` exports, when `o` is such a buffer object;
// null for any other object.
SEXP r_buffer_vector(PyObject* o);

// Releases the R vectors whose buffers died on other threads.  Called on
// R's main thread only.
void release_pending_r_buffers();

// Number of R vectors the buffers keep alive (for tests).
long r_buffers_alive();

}  // namespace vq
