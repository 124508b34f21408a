// numpy arrays to R without a copy.  A float64 or int32 array laid out in
// R's column-major order comes to R as an ALTREP vector over the array's
// own memory, when no Python code can write to that memory afterwards:
//
//   - the array is the fresh result the conversion was handed (see
//     sole_result in py_to_r.h) and the conversion holds the only
//     reference to it and to every array and buffer object of its base
//     chain; or
//   - the memory is immutable: the chain ends in a bytes object, or in the
//     read-only buffer of an R vector (then the R vector itself is shared,
//     or returned as it is when the array covers it whole and the result
//     would carry no other attributes than it has).
//
// int32 arrays holding the int32 minimum (NA in R, a double for the
// copying conversion) are copied.  The vector keeps the array alive and
// reads from it.  When R asks for a writable pointer to memory that others
// can see (a bytes object's, an R vector's) it makes a private copy first;
// an array that only the vector holds is written in place.  It serialises
// and duplicates as an ordinary vector.  The array is released on R's main
// thread with the interpreter lock, when R collects the vector, or before
// the interpreter is finalised (the vector then reads a copy of its own).
#pragma once
#include <R_ext/Rdynload.h>
#include <Rinternals.h>

#include "../binding/py_types.h"

namespace vq {

// Registers the ALTREP classes (once, from the library's start-up).
void init_numpy_altrep(DllInfo* dll);

// Whether conversions may share numpy memory (vq_set_zero_copy).
bool zero_copy_enabled();

// The R vector (REALSXP or INTSXP, length n) sharing the memory of the
// exact numpy array `obj`, read through `view` (the caller's buffer view
// of it, which holds one reference), or null when the memory cannot be
// shared safely.  `column_major`: the view's layout is R's.
SEXP numpy_share(PyObject* obj, const Py_buffer& view, SEXPTYPE type, R_xlen_t n,
                 bool column_major);

}  // namespace vq
