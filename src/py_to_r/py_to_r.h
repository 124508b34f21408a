// Python to R: classification of Python objects and the converters that
// turn them into R values.  Every converter borrows its Python arguments
// (their reference counts are unchanged afterwards) and returns an
// unprotected R value; errors are thrown as C++ exceptions (core/errors.h).
#pragma once
#include <Rinternals.h>

#include "../binding/py_types.h"

extern "C" {
// --- classification ---------------------------------------------------
int Py_GetR_Type(PyObject* obj);
int py_get_container_type(PyObject* obj);
int py_get_container_type_old(PyObject* obj);
int PyList_AllSameType(PyObject* list);
int PyTuple_AllSameType(PyObject* tuple);
int PyDict_AllSameType(PyObject* dict);
long numpy_shape_len(PyObject* obj);
int Py_Type_Check(PyObject* obj, const char* name);
int Py_Vector_Check(PyObject* obj);
int Py_Matrix_Check(PyObject* obj);
int Py_Array_Check(PyObject* obj);
int Py_Slam_Check(PyObject* obj);
int Py_DataFrame_Check(PyObject* obj);
int Py_NlpTree_Check(PyObject* obj);
int Py_Tree_Check(PyObject* obj);
int Py_Error_Check(PyObject* obj);
SEXP py_type_code(PyObject* obj);
SEXP test_get_container_type(SEXP name);

// --- scalars and homogeneous sequences ---------------------------------
int py_to_c_integer(PyObject* obj);
const char* py_to_c_string(PyObject* obj);
SEXP py_list_to_r_vec(PyObject* list, int code);
SEXP py_tuple_to_r_vec(PyObject* tuple, int code);
SEXP py_dict_to_r_vec(PyObject* dict, int code);
SEXP py_tlist_to_r_vector(PyObject* obj);
SEXP py_ttuple_to_r_vector(PyObject* obj);
SEXP py_vector_to_r_vec(PyObject* obj);
SEXP py_vec_to_r_vec(PyObject* names, PyObject* values, int code);
int has_names(PyObject* obj);
SEXP py_numpy_vector_to_r_vector(PyObject* obj);

// --- dispatchers ------------------------------------------------------
SEXP py_to_r(PyObject* obj, int simplify, int convert);
SEXP py_to_r_inner(PyObject* obj, int simplify);
SEXP py_to_r__(PyObject* obj, int simplify, int convert);
PyObject* py_to_r_typecast(PyObject* obj, int flag);

// --- lists, tuples and dicts -------------------------------------------
SEXP py_list_to_r_list(PyObject* list, int simplify);
SEXP py_tuple_to_r_list(PyObject* tuple, int simplify);
SEXP py_list_to_r_list_simplify(PyObject* list);
SEXP py_tuple_to_r_list_simplify(PyObject* tuple);
SEXP py_dict_to_r_list(PyObject* dict, int simplify);

// --- library shapes ---------------------------------------------------
SEXP py_slam_to_r_slam(PyObject* obj);
SEXP py_df_to_r_df(PyObject* obj);
SEXP py_error_to_r_error(PyObject* obj);
SEXP py_array_to_r_array(PyObject* obj);
SEXP py_numpy_array_to_r_array(PyObject* obj);
SEXP py_matrix_to_r_matrix(PyObject* obj);
SEXP py_numpy_matrix_to_r_matrix(PyObject* obj);
SEXP py_cvxopt_matrix_to_r_matrix(PyObject* obj);
SEXP py_stm_matrix_to_r_stm_matrix(PyObject* obj);
SEXP py_cvxopt_sparse_matrix_to_r_stm_matrix(PyObject* obj);
SEXP py_scipy_sparse_matrix_to_r_stm_matrix(PyObject* obj);
SEXP py_data_frame_to_r_data_frame(PyObject* obj);
SEXP py_pandas_data_frame_to_r_data_frame(PyObject* obj);
SEXP py_nltk_tree_to_nlp_tree(PyObject* obj);
SEXP py_tree_to_nlp_tree(PyObject* obj);
}

namespace vq {
// A plain Python number as py_to_r converts it, before its R value is made:
// an exact float (a double), or an exact int within R's integer range (an
// integer).  For anything else `kind` is `none` and py_to_r decides.  The
// entry points that return one make the R value once they have left the
// boundary, where R's allocator needs no unwind protection.
struct plain_number {
  enum kind_t { none, integer, real } kind = none;
  int i = 0;
  double d = 0;
  // The R vector of length 1.  Calls R's allocator directly: outside every
  // C++ frame that holds live objects, or under unwind protection.
  SEXP make() const;
};
plain_number plain_number_of(PyObject* obj);

// While alive, `obj` is the result an entry point owns and converts: the
// caller holds one reference to it, got as a new reference, so that a
// numpy array nobody else holds may be shared with R rather than copied
// (numpy_altrep.h).
class sole_result {
 public:
  explicit sole_result(PyObject* obj);
  ~sole_result();
  sole_result(const sole_result&) = delete;
  sole_result& operator=(const sole_result&) = delete;

 private:
  PyObject* saved_;
};
}  // namespace vq

namespace vq {
// While alive, the conversion of `obj` itself consults no user vq_to_r()
// method: it is the default conversion that such a method reaches through
// NextMethod().  What obj holds is looked up as usual.
class default_conversion {
 public:
  explicit default_conversion(PyObject* obj);
  ~default_conversion();
  default_conversion(const default_conversion&) = delete;
  default_conversion& operator=(const default_conversion&) = delete;

 private:
  PyObject* saved_;
};

// The dgCMatrix for the scipy matrix `obj` (a CSC or CSR matrix in
// canonical form: indices sorted, no duplicates; with real, integer or bool
// data), built as a copy of `proto` (an empty dgCMatrix) with its slots
// set; null when the fast path does not apply (src/py_to_r/scipy_sparse.h).
SEXP scipy_to_dgCMatrix_fast(PyObject* obj, SEXP proto);
}  // namespace vq
