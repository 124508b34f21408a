// Entry points through which R exercises the Python-to-R converters: a
// Python expression is evaluated in __main__ and its value handed to one
// converter.  A failed evaluation raises the Python exception in R.
// Compiled into the checking build only (-DVANTORQ_CHECKS, make test).
#ifdef VANTORQ_CHECKS
#include <cstring>
#include <string>

#include "../binding/lifecycle.h"
#include "../binding/py_error.h"
#include "../binding/refs.h"
#include "../core/entry.h"
#include "../core/errors.h"
#include "../core/r_util.h"
#include "../binding/py_call.h"
#include "py_to_r.h"

namespace {

// The value of the expression in `expr`; null for NA (a converter's
// behaviour for a missing object).
vq::py_ref value_of(SEXP expr, bool allow_null) {
  vq::require_reference_objects();
  if (allow_null && TYPEOF(expr) == STRSXP && XLENGTH(expr) == 1 &&
      STRING_ELT(expr, 0) == NA_STRING)
    return vq::py_ref();
  std::string text = vq::string_arg(expr, "expr");
  vq::py_ref obj = vq::eval_in_main(text.c_str());
  if (!obj) vq::throw_python_error(vq::last_python_error());
  return obj;
}

SEXP int_result(long v) { return vq::safe[c_to_r_integer](static_cast<int>(v)); }

typedef int (*predicate)(PyObject*);
typedef SEXP (*converter)(PyObject*);
typedef SEXP (*coded)(PyObject*, int);

struct named_predicate {
  const char* name;
  predicate fn;
};
struct named_converter {
  const char* name;
  converter fn;
  bool takes_null;  // has a message of its own for a missing object
};
struct named_coded {
  const char* name;
  coded fn;
};

int container_type(PyObject* o) { return py_get_container_type(o); }
int shape_len(PyObject* o) { return static_cast<int>(numpy_shape_len(o)); }

const named_predicate k_predicates[] = {
    {"Py_GetR_Type", Py_GetR_Type},
    {"py_get_container_type", container_type},
    {"py_get_container_type_old", py_get_container_type_old},
    {"PyList_AllSameType", PyList_AllSameType},
    {"PyTuple_AllSameType", PyTuple_AllSameType},
    {"PyDict_AllSameType", PyDict_AllSameType},
    {"numpy_shape_len", shape_len},
    {"has_names", has_names},
    {"py_to_c_integer", py_to_c_integer},
    {"Py_Vector_Check", Py_Vector_Check},
    {"Py_Matrix_Check", Py_Matrix_Check},
    {"Py_Array_Check", Py_Array_Check},
    {"Py_Slam_Check", Py_Slam_Check},
    {"Py_DataFrame_Check", Py_DataFrame_Check},
    {"Py_NlpTree_Check", Py_NlpTree_Check},
    {"Py_Tree_Check", Py_Tree_Check},
    {"Py_Error_Check", Py_Error_Check},
};

const named_converter k_converters[] = {
    {"py_type_code", py_type_code, false},
    {"py_tlist_to_r_vector", py_tlist_to_r_vector, true},
    {"py_ttuple_to_r_vector", py_ttuple_to_r_vector, true},
    {"py_vector_to_r_vec", py_vector_to_r_vec, true},
    {"py_numpy_vector_to_r_vector", py_numpy_vector_to_r_vector, false},
    {"py_list_to_r_list_simplify", py_list_to_r_list_simplify, false},
    {"py_tuple_to_r_list_simplify", py_tuple_to_r_list_simplify, false},
    {"py_slam_to_r_slam", py_slam_to_r_slam, true},
    {"py_df_to_r_df", py_df_to_r_df, true},
    {"py_error_to_r_error", py_error_to_r_error, true},
    {"py_array_to_r_array", py_array_to_r_array, true},
    {"py_numpy_array_to_r_array", py_numpy_array_to_r_array, true},
    {"py_matrix_to_r_matrix", py_matrix_to_r_matrix, true},
    {"py_numpy_matrix_to_r_matrix", py_numpy_matrix_to_r_matrix, true},
    {"py_cvxopt_matrix_to_r_matrix", py_cvxopt_matrix_to_r_matrix, true},
    {"py_stm_matrix_to_r_stm_matrix", py_stm_matrix_to_r_stm_matrix, true},
    {"py_cvxopt_sparse_matrix_to_r_stm_matrix", py_cvxopt_sparse_matrix_to_r_stm_matrix, false},
    {"py_scipy_sparse_matrix_to_r_stm_matrix", py_scipy_sparse_matrix_to_r_stm_matrix, false},
    {"py_data_frame_to_r_data_frame", py_data_frame_to_r_data_frame, true},
    {"py_pandas_data_frame_to_r_data_frame", py_pandas_data_frame_to_r_data_frame, true},
    {"py_nltk_tree_to_nlp_tree", py_nltk_tree_to_nlp_tree, false},
    {"py_tree_to_nlp_tree", py_tree_to_nlp_tree, false},
};

const named_coded k_coded[] = {
    {"py_list_to_r_vec", py_list_to_r_vec},     {"py_tuple_to_r_vec", py_tuple_to_r_vec},
    {"py_dict_to_r_vec", py_dict_to_r_vec},     {"py_list_to_r_list", py_list_to_r_list},
    {"py_tuple_to_r_list", py_tuple_to_r_list}, {"py_dict_to_r_list", py_dict_to_r_list},
    {"py_to_r_inner", py_to_r_inner},
};

}  // namespace

extern "C" {

SEXP Test_py_to_r(SEXP expr, SEXP simplify, SEXP convert) {
  VQ_BEGIN
  int s = vq::flag_arg(simplify, "simplify");
  int c = vq::flag_arg(convert, "convert");
  vq::py_ref obj = value_of(expr, false);
  return py_to_r(obj.get(), s, c);
  VQ_END
}

SEXP Test_py_to_r__(SEXP expr, SEXP simplify, SEXP convert) {
  VQ_BEGIN
  int s = vq::flag_arg(simplify, "simplify");
  int c = vq::flag_arg(convert, "convert");
  vq::py_ref obj = value_of(expr, false);
  return py_to_r__(obj.get(), s, c);
  VQ_END
}

// converter(value of expr[, arg]).  `arg` is the element type code or the
// simplify flag of the converters that take one, the type name of
// Py_Type_Check, the flag of py_to_r_typecast (whose result is converted
// with py_to_r), and is ignored otherwise.  NA as `expr` passes a missing
// object to the converters that report one.
SEXP Test_py_converter(SEXP expr, SEXP name, SEXP arg) {
  VQ_BEGIN
  std::string fn = vq::string_arg(name, "name");
  for (const named_predicate& p : k_predicates)
    if (fn == p.name) {
      vq::py_ref obj = value_of(expr, false);
      return int_result(p.fn(obj.get()));
    }
  for (const named_converter& c : k_converters)
    if (fn == c.name) {
      vq::py_ref obj = value_of(expr, c.takes_null);
      return c.fn(obj.get());
    }
  for (const named_coded& c : k_coded)
    if (fn == c.name) {
      int code = vq::int_arg(arg, "arg");
      vq::py_ref obj = value_of(expr, false);
      return c.fn(obj.get(), code);
    }
  if (fn == "Py_Type_Check") {
    std::string type = vq::string_arg(arg, "arg");
    vq::py_ref obj = value_of(expr, false);
    return int_result(Py_Type_Check(obj.get(), type.c_str()));
  }
  if (fn == "py_to_c_string") {
    vq::py_ref obj = value_of(expr, false);
    const char* s = py_to_c_string(obj.get());
    return vq::safe[c_to_r_unicode](s);
  }
  if (fn == "py_vec_to_r_vec") {
    // expr gives the pair (names, values).
    int code = vq::int_arg(arg, "arg");
    vq::py_ref pair = value_of(expr, false);
    if (!vq::is_tuple(pair.get()) || PyTuple_Size(pair.get()) != 2)
      vq::stop("py_vec_to_r_vec needs the pair (names, values)");
    return py_vec_to_r_vec(PyTuple_GetItem(pair.get(), 0), PyTuple_GetItem(pair.get(), 1), code);
  }
  if (fn == "py_to_r_typecast") {
    int flag = vq::flag_arg(arg, "arg");
    vq::py_ref obj = value_of(expr, false);
    vq::py_ref cast(py_to_r_typecast(obj.get(), flag));
    return py_to_r(cast.get(), 1, 1);
  }
  vq::stop("unknown converter '%s'", fn.c_str());
  VQ_END
}

}  // extern "C"

#endif  // VANTORQ_CHECKS
