// Entry points that run one converter on an R value and store the result as
// a global of __main__, so that tests can inspect it from Python.
// Compiled into the checking build only (-DVANTORQ_CHECKS, make test).
#ifdef VANTORQ_CHECKS
#include <Rinternals.h>

#include <cstring>
#include <string>

#include "../binding/api_table.h"
#include "../binding/lifecycle.h"
#include "../binding/py_error.h"
#include "../core/entry.h"
#include "../core/errors.h"
#include "../core/r_util.h"
#include "../binding/py_call.h"
#include "r_to_py.h"

namespace {

using vq::py_ref;

// Takes over the caller's reference to obj. The name is read only after the conversion has run, so
// a bad name is reported after x has been converted.
void store(SEXP name, PyObject* obj) {
  // Owned from the first line, so the reference is dropped on every way out, including a throw
  // below.
  py_ref value(obj);
  std::string key = vq::string_arg(name, "name");
  PyObject* globals = vq::main_dict();
  // The dict takes a reference of its own, so the object outlives value. An existing global of the
  // same name is replaced.
  if (!globals || PyDict_SetItemString(globals, key.c_str(), value.get()) != 0)
    vq::throw_python_error();
}

struct named_converter {
  const char* name;
  PyObject* (*fun)(SEXP);
};

// Searched from the top by exact name. Only converters taking a single SEXP fit the pointer type,
// so r_to_py_dict, which needs keys and values, has its own entry point below.
const named_converter k_converters[] = {
    {"r_to_py", r_to_py},
    {"r_to_py_scalar", r_to_py_scalar},
    {"r_vec_to_py_list", r_vec_to_py_list},
    {"r_to_py_vector", r_to_py_vector},
    {"r_to_py_tlist", r_to_py_tlist},
    {"r_to_py_ttuple", r_to_py_ttuple},
    {"r_logical_to_py_boolean", r_logical_to_py_boolean},
    {"r_integer_to_py_long", r_integer_to_py_long},
    {"r_numeric_to_py_double", r_numeric_to_py_double},
    {"r_character_to_py_string", r_character_to_py_string},
    {"r_character_to_py_unicode", r_character_to_py_unicode},
    {"r_to_py_tuple", r_to_py_tuple},
    {"r_list_to_py_list", r_list_to_py_list},
    {"r_to_py_list", r_to_py_list},
    {"r_to_py_matrix", r_to_py_matrix},
    {"r_matrix_to_py_list", r_matrix_to_py_list},
    {"r_to_py_array", r_to_py_array},
    {"r_to_py_data_frame", r_to_py_data_frame},
    {"r_to_py_pandas_data_frame", r_to_py_pandas_data_frame},
    {"r_to_py_simple_triplet_matrix", r_to_py_simple_triplet_matrix},
    {"r_to_py_tree", r_to_py_tree},
};

}  // namespace

extern "C" {

SEXP Test_r_to_py(SEXP x, SEXP name) {
  VQ_BEGIN
  vq::require_interpreter();
  store(name, r_to_py(x));
  return R_NilValue;
  VQ_END
}

SEXP Test_r_to_py_tuple(SEXP x, SEXP name) {
  VQ_BEGIN
  vq::require_interpreter();
  store(name, r_to_py_tuple(x));
  return R_NilValue;
  VQ_END
}

// Keys come as a separate argument, so they need not be the names attribute of values.
SEXP Test_r_to_py_dict(SEXP keys, SEXP values, SEXP name) {
  VQ_BEGIN
  vq::require_interpreter();
  store(name, r_to_py_dict(keys, values));
  return R_NilValue;
  VQ_END
}

SEXP Test_r_to_py_list(SEXP x, SEXP name) {
  VQ_BEGIN
  vq::require_interpreter();
  store(name, r_to_py_list(x));
  return R_NilValue;
  VQ_END
}

// Stops unless x has exactly two dimensions. The result holds one list per row: a 2 x 3 matrix
// filled with 1:6 gives 1, 3, 5 and then 2, 4, 6.
SEXP Test_r_matrix_to_py_list(SEXP x, SEXP name) {
  VQ_BEGIN
  vq::require_interpreter();
  store(name, r_matrix_to_py_list(x));
  return R_NilValue;
  VQ_END
}

// Any one-argument converter, chosen by its name.
SEXP Test_r_to_py_with(SEXP converter, SEXP x, SEXP name) {
  VQ_BEGIN
  vq::require_interpreter();
  std::string which = vq::string_arg(converter, "converter");
  for (const named_converter& c : k_converters) {
    if (which == c.name) {
      store(name, c.fun(x));
      return R_NilValue;
    }
  }
  // Reached only when no table row matched, so no converter has run and no global has been set.
  vq::stop("unknown converter '%s'", which.c_str());
  VQ_END
}

// Py_Tlist of the plain list of x's elements, with the element code given.
SEXP Test_Py_Tlist(SEXP x, SEXP code, SEXP name) {
  VQ_BEGIN
  vq::require_interpreter();
  // Read before the list is built, so a rejected code leaves no Python object behind.
  int c = vq::int_arg(code, "code");
  // The elements are converted by x's own type; c is passed on without being compared with it.
  store(name, Py_Tlist(r_vec_to_py_list(x), c));
  return R_NilValue;
  VQ_END
}

}  // extern "C"

#endif  // VANTORQ_CHECKS
