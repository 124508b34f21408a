// The Python-to-R converter table: for each container code (vocabulary/
// codes.h) the converter unit (vocabulary/units.h) that holds it and the
// unit's converter.  py_to_r_inner switches on the code through this table
// only; a unit's converter tries its fast form first where it has one.
//
// X(container code, unit, converter); every converter is
//   SEXP vq::p2r::<converter>(PyObject* obj, int simplify, int code)
// and is defined in the unit's file (base.cpp for the unit base).
#pragma once
#include <Rinternals.h>

#include "../binding/py_types.h"
#include "../vocabulary/codes.h"
#include "../vocabulary/units.h"

#define VQ_PY_TO_R_CONVERTERS(X)                            \
  X(CONTAINER_VECTOR, base, vector_shape)                   \
  X(CONTAINER_TLIST, base, tlist_shape)                     \
  X(CONTAINER_TTUPLE, base, ttuple_shape)                   \
  X(CONTAINER_MATRIX, base, matrix_shape)                   \
  X(CONTAINER_ARRAY, base, array_shape)                     \
  X(CONTAINER_LIST, base, list_shape)                       \
  X(CONTAINER_TUPLE, base, tuple_shape)                     \
  X(CONTAINER_TREE, base, tree_shape)                       \
  X(CONTAINER_DICT, base, dict_shape)                       \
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
namespace p2r {
// The unit names the entry; the compiler checks that it is declared.
#define VQ_P2R_CONVERTER(code, unit_name, converter)                 \
  static_assert(static_cast<int>(unit::unit_name) >= 0, #unit_name); \
  SEXP converter(PyObject* obj, int simplify, int container);
VQ_PY_TO_R_CONVERTERS(VQ_P2R_CONVERTER)
#undef VQ_P2R_CONVERTER
}  // namespace p2r
}  // namespace vq
