// scipy CSC, CSR and COO matrices to R without one Python object per entry:
// the index and data arrays are read through the buffer protocol.
//
// scipy_to_r_stm_fast gives the simple triplet matrix the general path
// gives (the matrix's COO form: entries in stored order, duplicates and
// explicit zeros kept); scipy_to_dgCMatrix_fast the dgCMatrix that
// as_dgCMatrix() builds from that triplet matrix, for matrices in
// canonical form (sorted indices, no duplicates), which is then their CSC
// layout itself.
//
// Both give null, leaving the general path to convert or to report the
// fault, for anything else: other formats, index arrays that are not 1-D
// native integers, indices outside the matrix, index pointers that do not
// rise from 0 to the number of entries, data the numpy fast path does not
// take, or sizes beyond R's integer range.
#pragma once
#include <Rinternals.h>

#include "../binding/py_types.h"

namespace vq {
// The simple triplet matrix for the scipy matrix `obj` of container code
// `container`; null when the fast path does not apply.
SEXP scipy_to_r_stm_fast(PyObject* obj, int container);
// (scipy_to_dgCMatrix_fast is declared in py_to_r.h, for the entry points.)
}  // namespace vq
