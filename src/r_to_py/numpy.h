// R double, integer and logical vectors, matrices and arrays to numpy
// without one Python object per element.  The results equal those of the
// element-by-element path (a typed list handed to the helper namespace):
//
//   R type                  numpy result
//   double                  float64; NA and NaN both become NaN (R's NA
//                           keeps its bit pattern, a NaN numpy shows as nan)
//   integer without NA      int64
//   integer with NA         float64, NA becomes NaN
//   logical without NA      bool
//   logical with NA         not handled here: an object array of True,
//                           False and None, built element by element
//
// A double vector, matrix or array is not copied: the result is a
// read-only view of the R vector's memory (Fortran order for matrices and
// arrays), which keeps the R vector alive for as long as the array lives;
// the vector is marked not mutable, so R copies it before it writes to it.
// A vector with a hint (an attribute set on a shared vector makes R wrap
// it) shares the memory of the vector inside the wrapper.  Empty vectors
// and ALTREP vectors without their data in memory (compact sequences) are
// copied instead.  Integer and logical data
// are copied (widened) in one pass into a new array.
#pragma once
#include <Rinternals.h>

#include "../binding/py_types.h"

namespace vq {
// A new reference to the numpy array for `x` with container code 140
// (vector), 220 (matrix) or 310 (array); null when the fast path does not
// apply (the caller then takes the element-by-element path).
PyObject* r_to_numpy_fast(SEXP x, int container);
}  // namespace vq
