// The R-to-Python dispatcher: classifies an R value by its container code
// and hands it to the converter of that shape, sometimes followed by one
// helper-namespace call or one method call on the object just built.
#include <Rinternals.h>

#include "../core/errors.h"
#include "../exec/py_call.h"
#include "../vocabulary/codes.h"
#include "../vocabulary/handles.h"
#include "../vocabulary/hints.h"
#include "elements.h"
#include "helpers.h"
#include "numpy_fast.h"
#include "r_to_py.h"

namespace {

using vq::py_ref;
using vq::r2p::call_helper;
using vq::r2p::call_method;

// The method that turns a simple triplet matrix into the sparse format its
// container code asks for (codes 421 to 428).
const char* sparse_method(int code) {
  switch (code) {
    case CONTAINER_CVXOPT_SPARSE: return "to_cvxopt_sparse_matrix";
    case CONTAINER_SCIPY_BSR: return "to_bsr";
    case CONTAINER_SCIPY_COO: return "to_coo";
    case CONTAINER_SCIPY_CSC: return "to_csc";
    case CONTAINER_SCIPY_CSR: return "to_csr";
    case CONTAINER_SCIPY_DIA: return "to_dia";
    case CONTAINER_SCIPY_DOK: return "to_dok";
    case CONTAINER_SCIPY_LIL: return "to_lil";
    default: return nullptr;
  }
}

PyObject* python_object(SEXP x) {
  const char* location = r_get_py_object_location(x);
  if (!location) vq::stop("Vantorq object is not valid!");
  return py_get_py_obj(location);
}

}  // namespace

extern "C" {

PyObject* r_to_py(SEXP x) {
  if (Rf_isNull(x)) return vq::r2p::new_none();
  vq::r2p::depth_guard depth;
  const int code = r_GetR_Container(x);
  switch (code) {
    case CONTAINER_PYTHON_OBJECT:
      return python_object(x);
    case CONTAINER_SCALAR:
      return r_to_py_scalar(x);
    case CONTAINER_VECTOR:
      return r_to_py_vector(x);
    case CONTAINER_VECTOR_AS_LIST:
      return r_vec_to_py_list(x);
    case CONTAINER_TLIST:
      return r_to_py_tlist(x);
    case CONTAINER_TTUPLE:
      return r_to_py_ttuple(x);
    case CONTAINER_NUMPY_VECTOR:
      if (PyObject* fast = vq::r_to_numpy_fast(x, code)) return fast;
      return call_helper("__R__.numpy_array", py_ref(r_to_py_tlist(x))).release();
    case CONTAINER_VECTOR_AS_TUPLE:
    case CONTAINER_TUPLE:
      return r_to_py_tuple(x);
    case CONTAINER_LIST:
      return r_list_to_py_list(x);
    case CONTAINER_DICT:
      return r_to_py_dict(Rf_getAttrib(x, R_NamesSymbol), x);
    case CONTAINER_MATRIX:
      return r_to_py_matrix(x);
    case CONTAINER_MATRIX_AS_LIST:
      return call_method(py_ref(r_to_py_matrix(x)), "to_list_of_list").release();
    case CONTAINER_NUMPY_MATRIX:
      if (PyObject* fast = vq::r_to_numpy_fast(x, code)) return fast;
      return call_helper("__R__.matrix_to_numpy", py_ref(r_to_py_matrix(x))).release();
    case CONTAINER_CVXOPT_MATRIX:
      return call_helper("__R__.matrix_to_cvxopt", py_ref(r_to_py_matrix(x))).release();
    case CONTAINER_ARRAY:
      return r_to_py_array(x);
    case CONTAINER_NUMPY_ARRAY:
      if (PyObject* fast = vq::r_to_numpy_fast(x, code)) return fast;
      return call_method(py_ref(r_to_py_array(x)), "to_numpy").release();
    case CONTAINER_NLTK_TREE:
      return r_to_py_tree(x);
    case CONTAINER_SLAM:
      return r_to_py_simple_triplet_matrix(x);
    case CONTAINER_CVXOPT_SPARSE:
    case CONTAINER_SCIPY_BSR:
    case CONTAINER_SCIPY_COO:
    case CONTAINER_SCIPY_CSC:
    case CONTAINER_SCIPY_CSR:
    case CONTAINER_SCIPY_DIA:
    case CONTAINER_SCIPY_DOK:
    case CONTAINER_SCIPY_LIL:
      return call_method(py_ref(r_to_py_simple_triplet_matrix(x)), sparse_method(code)).release();
    case CONTAINER_DATA_FRAME:
      return r_to_py_data_frame(x);
    case CONTAINER_PANDAS_DATA_FRAME:
      return r_to_py_pandas_data_frame(x);
    default:  // environments, functions, symbols, anything unclassified
      return vq::r2p::new_none();
  }
}

}  // extern "C"
