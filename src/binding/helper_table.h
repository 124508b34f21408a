// The helper functions of __R__ that the library calls for its own work,
// declared once here.  They are resolved from the kept helper namespace
// (helper_refs.h) into held references when the package connects
// (init_Vantorq_External_References) and again whenever an interpreter
// starts afresh; a helper that is missing or not callable is an R error at
// that moment, "'__R__.<name>' could not be found!".
//
// Resolving reads attributes only: the helper namespace imports no optional
// library (numpy, pandas, scipy, cvxopt, nltk, matplotlib) until a
// conversion needs it.  The dotted-name calls of py_call.h (python_call,
// Py_call_1_arg ...) are not these: they evaluate the text they are given
// on every call.
#pragma once
#include "py_ref.h"

// X(name): the helper __R__.<name>.
// clang-format off
#define VQ_HELPERS(X)                 \
  X(to_r)                             \
  X(Vantorq_Error)                    \
  X(get_container_type)               \
  X(vec_bool)                         \
  X(vec_int)                          \
  X(vec_long)                         \
  X(vec_float)                        \
  X(vec_string)                       \
  X(vec_unicode)                      \
  X(tlist_bool)                       \
  X(tlist_int)                        \
  X(tlist_long)                       \
  X(tlist_float)                      \
  X(tlist_string)                     \
  X(tlist_unicode)                    \
  X(ttuple_bool)                      \
  X(ttuple_int)                       \
  X(ttuple_long)                      \
  X(ttuple_float)                     \
  X(ttuple_string)                    \
  X(ttuple_unicode)                   \
  X(matrix_bool)                      \
  X(matrix_int)                       \
  X(matrix_long)                      \
  X(matrix_float)                     \
  X(matrix_string)                    \
  X(matrix_unicode)                   \
  X(matrix_list)                      \
  X(new_array)                        \
  X(new_data_frame)                   \
  X(data_frame_to_r_with_classes)     \
  X(new_tree)                         \
  X(simple_triplet_matrix_from_dict)  \
  X(numpy_array)                      \
  X(matrix_to_numpy)                  \
  X(numpy_vector_to_tlist)            \
  X(numpy_array_to_tlist)             \
  X(numpy_matrix_to_dict)             \
  X(matrix_to_cvxopt)                 \
  X(cvxopt_matrix_to_dict)            \
  X(cvxopt_sparse_matrix_to_dict)     \
  X(scipy_sparse_matrix_to_dict)      \
  X(scipy_sparse_from_arrays)         \
  X(pandas_data_frame_to_list)        \
  X(pandas_data_frame_to_arrays)      \
  X(pandas_frame_from_columns)        \
  X(pandas_frame_of_own_arrays)       \
  X(pandas_nullable_column)           \
  X(pandas_vector_to_r)               \
  X(nltk_tree_to_dict)
// clang-format on

namespace vq {

enum class helper : int {
#define VQ_HELPER_ID(name) name,
  VQ_HELPERS(VQ_HELPER_ID)
#undef VQ_HELPER_ID
};

// "__R__.<name>".
const char* helper_name(helper h);

// Resolves the whole table from the kept helper namespace; all or nothing:
// on an R error (the first helper missing or not callable) the table is
// left as it was.
void bind_helpers();

// The held helper (borrowed).  The table is bound on first use when the
// interpreter changed since it was bound.
PyObject* helper_object(helper h);

// Whether the bound helper is one of the package's builders marked
// `moves_items`: called with an empty list it returns an empty list
// subclass instance into which the caller may move the items of its own
// list (binding/list_layout.h) instead of handing that list over.  False
// for a helper replaced by anything else.
bool helper_moves_items(helper h);

// The one contract of the library's own helper calls: the helper called
// with the arguments (taken over in every outcome).  A missing argument (a
// conversion that failed, its exception pending or kept) or a call that
// raised throws the Python error, "<__R__.name> failed: ...".
py_ref call_helper(helper h, py_ref a1);
py_ref call_helper(helper h, py_ref a1, py_ref a2);
py_ref call_helper(helper h, py_ref a1, py_ref a2, py_ref a3);
py_ref call_helper(helper h, py_ref a1, py_ref a2, py_ref a3, py_ref a4);

// The same for an argument the caller keeps (borrowed).
py_ref call_helper_on(helper h, PyObject* obj);

// Throws the Python error of a failed helper call: the exception pending,
// else the last one kept.
[[noreturn]] void helper_failed(helper h);

}  // namespace vq
