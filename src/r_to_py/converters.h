// The R-to-Python converter table: for each container code (vocabulary/
// codes.h) the converter unit (vocabulary/units.h) that holds it and the
// unit's converter.  r_to_py switches on the code through this table only;
// a unit's converter tries its fast form first where it has one.
//
// X(container code, unit, converter); every converter is
//   PyObject* vq::r2p::<converter>(SEXP x, int code)
// returning a new reference, and is defined in the unit's file (base.cpp
// for the unit base).
#pragma once
#include <Rinternals.h>

#include "../binding/py_types.h"
#include "../vocabulary/codes.h"
#include "../vocabulary/units.h"

#define VQ_R_TO_PY_CONVERTERS(X)                            \
  X(CONTAINER_PYTHON_OBJECT, base, held_object)             \
  X(CONTAINER_SCALAR, base, scalar_value)                   \
  X(CONTAINER_VECTOR, base, vector_shape)                   \
  X(CONTAINER_VECTOR_AS_LIST, base, vector_as_list)         \
  X(CONTAINER_TLIST, base, tlist_shape)                     \
  X(CONTAINER_TTUPLE, base, ttuple_shape)                   \
  X(CONTAINER_VECTOR_AS_TUPLE, base, tuple_shape)           \
  X(CONTAINER_TUPLE, base, tuple_shape)                     \
  X(CONTAINER_LIST, base, list_shape)                       \
  X(CONTAINER_DICT, base, dict_shape)                       \
  X(CONTAINER_MATRIX, base, matrix_shape)                   \
  X(CONTAINER_MATRIX_AS_LIST, base, matrix_as_list)         \
  X(CONTAINER_ARRAY, base, array_shape)                     \
  X(CONTAINER_DATA_FRAME, base, data_frame_shape)           \
  X(CONTAINER_NUMPY_VECTOR, numpy, numpy_vector)            \
  X(CONTAINER_NUMPY_MATRIX, numpy, numpy_matrix)            \
  X(CONTAINER_NUMPY_ARRAY, numpy, numpy_array)              \
  X(CONTAINER_PANDAS_DATA_FRAME, pandas, pandas_data_frame) \
  X(CONTAINER_SCIPY_BSR, scipy_sparse, scipy_sparse_matrix) \
  X(CONTAINER_SCIPY_COO, scipy_sparse, scipy_sparse_matrix) \
  X(CONTAINER_SCIPY_CSC, scipy_sparse, scipy_sparse_matrix) \
  X(CONTAINER_SCIPY_CSR, scipy_sparse, scipy_sparse_matrix) \
  X(CONTAINER_SCIPY_DIA, scipy_sparse, scipy_sparse_matrix) \
  X(CONTAINER_SCIPY_DOK, scipy_sparse, scipy_sparse_matrix) \
  X(CONTAINER_SCIPY_LIL, scipy_sparse, scipy_sparse_matrix) \
  X(CONTAINER_CVXOPT_MATRIX, cvxopt, cvxopt_matrix)         \
  X(CONTAINER_CVXOPT_SPARSE, cvxopt, cvxopt_sparse_matrix)  \
  X(CONTAINER_NLTK_TREE, nltk, nltk_tree)                   \
  X(CONTAINER_SLAM, slam, slam_matrix)

namespace vq {
namespace r2p {
// The unit names the entry; the compiler checks that it is declared.
#define VQ_R2P_CONVERTER(container, unit_name, converter)            \
  static_assert(static_cast<int>(unit::unit_name) >= 0, #unit_name); \
  PyObject* converter(SEXP x, int code);
VQ_R_TO_PY_CONVERTERS(VQ_R2P_CONVERTER)
#undef VQ_R2P_CONVERTER

// The method of a simple triplet matrix object that gives the sparse
// format of container codes 421 to 428, or null.
const char* sparse_method(int code);
}  // namespace r2p
}  // namespace vq
