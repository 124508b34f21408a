// A simple triplet matrix with a scipy hint to the scipy sparse matrix
// without one Python object per entry: the indices and values go over as
// numpy arrays (through the numpy fast paths) and one helper call builds
// the matrix, with the same steps, dtypes and checks as the
// element-by-element path (which builds typed lists first).
#pragma once
#include <Rinternals.h>

#include "../binding/py_types.h"

namespace vq {
// A new reference to the scipy matrix for x with the scipy container code
// `container`; null when the fast path does not apply (the caller then
// takes the element-by-element path).
PyObject* r_to_scipy_sparse_fast(SEXP x, int container);
}  // namespace vq
