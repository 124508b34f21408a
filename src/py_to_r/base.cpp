// The unit base, Python to R: the helper namespace's shapes and Python's
// lists, tuples and dicts, by container code (converters.h).
#include <Rinternals.h>

#include "converters.h"
#include "internal.h"
#include "py_to_r.h"

namespace vq {
namespace p2r {

SEXP vector_shape(PyObject* obj, int, int) { return py_vector_to_r_vec(obj); }
SEXP tlist_shape(PyObject* obj, int, int) { return py_tlist_to_r_vector(obj); }
SEXP ttuple_shape(PyObject* obj, int, int) { return py_ttuple_to_r_vector(obj); }
SEXP matrix_shape(PyObject* obj, int, int) { return py_matrix_to_r_matrix(obj); }
SEXP array_shape(PyObject* obj, int, int) { return py_array_to_r_array(obj); }
SEXP list_shape(PyObject* obj, int simplify, int) {
  return simplify ? py_list_to_r_list_simplify(obj) : py_list_to_r_list(obj, 0);
}
SEXP tuple_shape(PyObject* obj, int simplify, int) {
  if (SEXP named = named_tuple_to_r(obj, simplify)) return named;
  return simplify ? py_tuple_to_r_list_simplify(obj) : py_tuple_to_r_list(obj, 0);
}
SEXP tree_shape(PyObject* obj, int, int) { return py_tree_to_nlp_tree(obj); }
SEXP dict_shape(PyObject* obj, int simplify, int) { return py_dict_to_r_list(obj, simplify); }
SEXP data_frame_shape(PyObject* obj, int, int) { return py_data_frame_to_r_data_frame(obj); }

}  // namespace p2r
}  // namespace vq
