// The unit slam, Python to R: the helper namespace's simple triplet
// matrices, as slam's list of class "simple_triplet_matrix".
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

SEXP py_slam_to_r_slam(PyObject* obj) {
  return hook_from_to_r(obj, "py_slam_to_r_slam is NULL!\n", 1, "simple_triplet_matrix");
}

SEXP py_stm_matrix_to_r_stm_matrix(PyObject* obj) {
  if (null_object(obj, "py_numpy_matrix_to_r_matrix is NULL!\n")) return R_NilValue;
  vq::py_ref dict = to_r_dict(obj);
  return with_class(dict_to_r_list(dict, 0), "simple_triplet_matrix");
}

}  // extern "C"

namespace vq {
namespace p2r {

SEXP slam_matrix(PyObject* obj, int, int) { return py_stm_matrix_to_r_stm_matrix(obj); }

}  // namespace p2r
}  // namespace vq
