// Reading Python values into R and assigning R values to Python globals,
// attributes and dictionary items.
#include <Rinternals.h>

#include <cstring>
#include <string>
#include <unordered_set>

#include "../binding/api_table.h"
#include "../binding/lifecycle.h"
#include "../binding/py_call.h"
#include "../binding/py_error.h"
#include "../binding/py_ref.h"
#include "../binding/refs.h"
#include "../core/entry.h"
#include "../core/r_util.h"
#include "../py_to_r/py_to_r.h"
#include "../r_to_py/r_to_py.h"
#include "user_call.h"
#include "variables.h"

namespace {

// The attribute names of the exact dict type, read once per interpreter: a
// dict instance has no attributes of its own and the built-in type cannot
// change, so these are exactly the names hasattr() finds on a dict, without
// the AttributeError hasattr() raises and formats for any other name.
struct dict_attribute_names {
  unsigned generation = 0;
  bool ready = false;
  std::unordered_set<std::string> names;
};
dict_attribute_names g_dict_attrs;

bool read_dict_attribute_names(PyObject* dict) {
  vq::py_ref builtins(PyImport_ImportModule("builtins"));
  vq::py_ref dir(builtins ? PyObject_GetAttrString(builtins.get(), "dir") : nullptr);
  vq::py_ref args(dir ? PyTuple_New(1) : nullptr);
  if (!args) return false;
  PyObject* type = reinterpret_cast<PyObject*>(Py_TYPE(dict));
  Py_IncRef(type);
  PyTuple_SetItem(args.get(), 0, type);
  vq::py_ref names(PyObject_Call(dir.get(), args.get(), nullptr));
  if (!names) return false;
  Py_ssize_t n = PyList_Size(names.get());
  if (n < 0) return false;
  g_dict_attrs.names.clear();
  for (Py_ssize_t i = 0; i < n; ++i) {
    Py_ssize_t len = 0;
    const char* c = PyUnicode_AsUTF8AndSize(PyList_GetItem(names.get(), i), &len);
    if (!c) return false;
    g_dict_attrs.names.emplace(c, static_cast<size_t>(len));
  }
  return true;
}

bool has_attribute(PyObject* target, const char* key) {
  if (vq::is_exact_dict(target)) {
    if (!g_dict_attrs.ready || g_dict_attrs.generation != vq::interpreter_generation()) {
      g_dict_attrs.ready = read_dict_attribute_names(target);
      g_dict_attrs.generation = vq::interpreter_generation();
      vq::discard_python_error();
    }
    if (g_dict_attrs.ready) return g_dict_attrs.names.count(key) > 0;
  }
  return PyObject_HasAttrString(target, key) != 0;
}

}  // namespace

extern "C" {

int py_set_py(const char* target_name, const char* key, PyObject* value) {
  vq::py_ref target;
  if (std::strcmp(target_name, "__main__") == 0) target = vq::py_ref::borrow(vq::main_dict());
  else target.reset(py_get_py_obj(target_name));
  int rc = -1;
  if (vq::is_exact_dict(target.get())) rc = PyDict_SetItemString(target.get(), key, value);
  if (has_attribute(target.get(), key)) rc = PyObject_SetAttrString(target.get(), key, value);
  // A refused assignment is reported by its code; the exception is kept as
  // the last Python error rather than left pending.
  vq::take_python_error();
  return rc;
}

SEXP get_py_obj(SEXP name, SEXP simplify, SEXP convert) {
  VQ_BEGIN
  std::string text = vq::string_arg(name, "name");
  int f_simplify = vq::flag_arg(simplify, "simplify");
  int f_convert = vq::flag_arg(convert, "convert");
  vq::require_reference_objects();
  auto scope = vq::user_call::uninterruptible();
  vq::py_ref value = vq::eval_in_main(text.c_str());
  vq::closing_run();
  if (!value) vq::stop("'%s' could not be found!", text.c_str());
  vq::sole_result fresh(value.get());
  return py_to_r(value.get(), f_simplify, f_convert);
  VQ_END
}

SEXP r_set_py(SEXP target, SEXP key, SEXP value) {
  VQ_BEGIN
  std::string k = vq::string_arg(key, "key");
  std::string t = vq::string_arg(target, "target");
  vq::require_reference_objects();
  vq::py_ref v(r_to_py(value));
  return vq::safe[c_to_r_integer](py_set_py(t.c_str(), k.c_str(), v.get()));
  VQ_END
}

// A global of __main__ assigned for the R interface (vq_set): the name
// must be one string; values convert with the interface's forms (see
// vq::wrap_handles).  0, or -1 when the assignment was refused.
SEXP vq_set_global(SEXP name, SEXP value) {
  VQ_BEGIN
  if (TYPEOF(name) != STRSXP || XLENGTH(name) != 1 || STRING_ELT(name, 0) == NA_STRING)
    vq::stop("'name' must be a single string");
  std::string k = vq::utf8_of(STRING_ELT(name, 0));
  vq::require_reference_objects();
  auto call = vq::user_call::wrapping_handles(false);
  vq::py_ref v(r_to_py(value));
  return c_to_r_integer(py_set_py("__main__", k.c_str(), v.get()));
  VQ_END
}

SEXP r_set_py_dict(SEXP dict_name, SEXP key, SEXP value) {
  VQ_BEGIN
  std::string name = vq::string_arg(dict_name, "dict_name");
  vq::require_reference_objects();
  vq::py_ref k(r_to_py(key));
  vq::py_ref v(r_to_py(value));
  vq::py_ref target(py_get_py_obj(name.c_str()));
  int rc = -2;
  if (vq::is_exact_dict(target.get())) {
    rc = PyDict_SetItem(target.get(), k.get(), v.get());
    vq::take_python_error();
  }
  return vq::safe[c_to_r_integer](rc);
  VQ_END
}

}  // extern "C"
