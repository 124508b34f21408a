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
// integer or logical vector; R's attribute wrappers stand for the vector
// they wrap, any other ALTREP vector is copied first, see
// r_buffer_trust_altrep), with the given shape
// (ndim extents; ndim 1 for a vector) in R's column-major order.  Raises
// an R error when the type cannot be made.
PyObject* r_buffer_new(SEXP x, int ndim, const Py_ssize_t* shape);

// Names the library's own ALTREP classes whose memory stays where it is
// while the vector lives, which buffers share without a copy; every other
// ALTREP vector is copied into a plain vector first.
void r_buffer_trust_altrep(bool (*is_stable)(SEXP));

// The R vector whose memory `o` exports, when `o` is such a buffer object;
// null for any other object.
SEXP r_buffer_vector(PyObject* o);

// Releases the R vectors whose buffers died on other threads.  Called on
// R's main thread only.
void release_pending_r_buffers();

// Number of R vectors the buffers keep alive (for tests).
long r_buffers_alive();

}  // namespace vq
