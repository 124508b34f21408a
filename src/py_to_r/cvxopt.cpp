// The unit cvxopt, Python to R: dense matrices (by column) and sparse
// matrices (as simple triplet matrices), reduced to plain data by the
// helpers of __R__.
#include <Rinternals.h>

#include "../R_Run_Fun/r_services.h"
#include "../binding/helper_table.h"
#include "../binding/py_error.h"
#include "../binding/refs.h"
#include "../core/errors.h"
#include "../core/r_util.h"
#include "converters.h"
#include "internal.h"
#include "py_to_r.h"

using namespace vq::p2r;

extern "C" {

SEXP py_cvxopt_matrix_to_r_matrix(PyObject* obj) {
  if (null_object(obj, "py_numpy_matrix_to_r_matrix is NULL!\n")) return R_NilValue;
  vq::py_ref dict = helper_dict(vq::helper::cvxopt_matrix_to_dict, obj);
  return matrix_from_list_bycol(dict_to_r_list(dict, 0));
}

SEXP py_cvxopt_sparse_matrix_to_r_stm_matrix(PyObject* obj) {
  vq::py_ref dict = helper_dict(vq::helper::cvxopt_sparse_matrix_to_dict, obj);
  return with_class(dict_to_r_list(dict, 0), "simple_triplet_matrix");
}

}  // extern "C"

namespace vq {
namespace p2r {

SEXP cvxopt_matrix(PyObject* obj, int, int) { return py_cvxopt_matrix_to_r_matrix(obj); }
SEXP cvxopt_sparse_matrix(PyObject* obj, int, int) {
  return py_cvxopt_sparse_matrix_to_r_stm_matrix(obj);
}

}  // namespace p2r
}  // namespace vq
