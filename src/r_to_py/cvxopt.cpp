// The unit cvxopt, R to Python: matrices and simple triplet matrices with
// the hint "cvxopt" as cvxopt's dense and sparse matrices.
#include <Rinternals.h>

#include "../binding/helper_table.h"
#include "../binding/py_error.h"
#include "../binding/refs.h"
#include "../core/errors.h"
#include "../core/r_util.h"
#include "converters.h"
#include "helpers.h"
#include "r_to_py.h"

using vq::py_ref;

namespace vq {
namespace r2p {

PyObject* cvxopt_matrix(SEXP x, int) {
  return call_helper(helper::matrix_to_cvxopt, py_ref(r_to_py_matrix(x))).release();
}
PyObject* cvxopt_sparse_matrix(SEXP x, int) {
  return call_method(py_ref(r_to_py_simple_triplet_matrix(x)), "to_cvxopt_sparse_matrix").release();
}

}  // namespace r2p
}  // namespace vq
