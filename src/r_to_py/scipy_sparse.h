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

// The Matrix package's dgCMatrix, lgCMatrix and ngCMatrix to scipy CSC
// without the Matrix hook's R and helper calls: the slots i, p and x are
// copied into new numpy arrays (Python may write to scipy's arrays) and
// scipy.sparse.csc_matrix((data, indices, indptr), shape=) is called as the
// hook's helper calls it, with the same dtypes (float64; bool for logical
// and pattern matrices, float64 with NaN for a logical one holding NA;
// int32 indices).  Dimnames are not carried, as on the general path.
namespace vq {
// A new reference to the scipy matrix for x; null when x is not one of
// those classes, its slots do not fit together, or scipy refused them (the
// caller then takes the hook).
PyObject* r_matrix_to_scipy_fast(SEXP x);
}  // namespace vq
