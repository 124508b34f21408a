// The unit base, R to Python: R's vectors, lists, matrices, arrays and data
// frames as Python's scalars, lists, tuples and dicts or the helper
// namespace's shapes, and the Python objects R holds, by container code
// (converters.h).
#include <Rinternals.h>

#include "../binding/py_ref.h"
#include "../vocabulary/handles.h"
#include "converters.h"
#include "helpers.h"
#include "r_to_py.h"

namespace vq {
namespace r2p {

PyObject* held_object(SEXP x, int) { return located_object(x); }
PyObject* scalar_value(SEXP x, int) { return r_to_py_scalar(x); }
PyObject* vector_shape(SEXP x, int) { return r_to_py_vector(x); }
PyObject* vector_as_list(SEXP x, int) { return r_vec_to_py_list(x); }
PyObject* tlist_shape(SEXP x, int) { return r_to_py_tlist(x); }
PyObject* ttuple_shape(SEXP x, int) { return r_to_py_ttuple(x); }
PyObject* tuple_shape(SEXP x, int) { return r_to_py_tuple(x); }
PyObject* list_shape(SEXP x, int) { return r_list_to_py_list(x); }
PyObject* dict_shape(SEXP x, int) { return r_to_py_dict(Rf_getAttrib(x, R_NamesSymbol), x); }
PyObject* matrix_shape(SEXP x, int) { return r_to_py_matrix(x); }
PyObject* matrix_as_list(SEXP x, int) {
  return call_method(py_ref(r_to_py_matrix(x)), "to_list_of_list").release();
}
PyObject* array_shape(SEXP x, int) { return r_to_py_array(x); }
PyObject* data_frame_shape(SEXP x, int) { return r_to_py_data_frame(x); }

}  // namespace r2p
}  // namespace vq
