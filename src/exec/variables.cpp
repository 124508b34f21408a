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
#include "../vocabulary/handles.h"
#include "code_text.h"
#include "user_call.h"
#include "variables.h"

namespace {

// Python's keywords (keyword.kwlist), read once per interpreter.
struct keyword_set {
  unsigned generation = 0;
  bool ready = false;
  std::unordered_set<std::string> words;
};
keyword_set g_keywords;

void read_keywords() {
  g_keywords.generation = vq::interpreter_generation();
  g_keywords.words.clear();
  vq::py_ref module(PyImport_ImportModule("keyword"));
  vq::py_ref list(module ? PyObject_GetAttrString(module.get(), "kwlist") : nullptr);
  Py_ssize_t n = list ? PyList_Size(list.get()) : -1;
  for (Py_ssize_t i = 0; i < n; ++i) {
    Py_ssize_t len = 0;
    const char* c = PyUnicode_AsUTF8AndSize(PyList_GetItem(list.get(), i), &len);
    if (c) g_keywords.words.emplace(c, static_cast<size_t>(len));
  }
  g_keywords.ready = n >= 0;
  vq::discard_python_error();
}

// Whether `name` is a name Python code can use for a variable or an
// attribute: an identifier that is not a keyword.  ASCII names are checked
// here; others by Python's own rule (str.isidentifier()).
bool is_python_name(const std::string& name) {
  if (name.empty()) return false;
  bool ascii = true;
  for (unsigned char c : name) ascii = ascii && c < 0x80;
  if (ascii) {
    auto start = [](unsigned char c) {
      return c == '_' || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
    };
    if (!start(static_cast<unsigned char>(name[0]))) return false;
    for (unsigned char c : name)
      if (!start(c) && !(c >= '0' && c <= '9')) return false;
  } else {
    vq::py_ref text(PyUnicode_FromString(name.c_str()));
    bool ok = text && PyUnicode_IsIdentifier && PyUnicode_IsIdentifier(text.get()) == 1;
    vq::discard_python_error();
    if (!ok) return false;
  }
  if (!g_keywords.ready || g_keywords.generation != vq::interpreter_generation()) read_keywords();
  return g_keywords.words.count(name) == 0;
}

// Raises an R error unless `name` can name a Python variable or attribute.
void check_python_name(const std::string& name) {
  if (!is_python_name(name))
    vq::stop(
        "'%s' is not a valid Python name (an identifier such as x or my_value, not a "
        "keyword): only dictionary keys may be other texts",
        name.c_str());
}

// The bindings of a dictionary as they were, to be compared with and put
// back afterwards.
class bindings_snapshot {
 public:
  explicit bindings_snapshot(PyObject* dict) : dict_(dict), before_(PyDict_New()) {
    if (!before_ || PyDict_Merge(before_.get(), dict, 1) != 0) vq::throw_python_error();
  }

  // The names whose binding differs from the snapshot (new, or bound to
  // another object), and those in `assigned` (a set of names, or null) that
  // are bound, with their values, in the dictionary's order.
  vq::py_ref changed(PyObject* assigned) const {
    vq::py_ref out(PyDict_New());
    if (!out) vq::throw_python_error();
    Py_ssize_t pos = 0;
    PyObject *key, *value;
    while (PyDict_Next(dict_, &pos, &key, &value)) {
      if (PyDict_GetItem(before_.get(), key) == value &&
          !(assigned && PyDict_GetItem(assigned, key)))
        continue;
      if (PyDict_SetItem(out.get(), key, value) != 0) vq::throw_python_error();
    }
    return out;
  }

  // Puts back the bindings of the names in `names` (a dict): the old value
  // where there was one (also where the block deleted it), none where the
  // name is new.  With `only_existing`, new names stay.
  void restore(PyObject* names, bool only_existing) const {
    Py_ssize_t pos = 0;
    PyObject *key, *value;
    while (PyDict_Next(names, &pos, &key, &value)) {
      PyObject* old = PyDict_GetItem(before_.get(), key);
      if (old) PyDict_SetItem(dict_, key, old);
      else if (!only_existing && PyDict_GetItem(dict_, key)) PyDict_DelItem(dict_, key);
    }
    // Names the block deleted.
    pos = 0;
    while (PyDict_Next(before_.get(), &pos, &key, &value))
      if (!PyDict_GetItem(dict_, key)) PyDict_SetItem(dict_, key, value);
    vq::discard_python_error();
  }

 private:
  PyObject* dict_;
  vq::py_ref before_;
};

// The names the block `text` binds at its own level, as the keys of a new
// dict (vantorq.blocks.assigned_names): an assignment of the object a name
// already held is still an assignment.  Null when the package's Python code
// cannot tell (the comparison of bindings then stands alone).
vq::py_ref assigned_names(const std::string& text) {
  vq::py_ref module(PyImport_ImportModule("vantorq.blocks"));
  vq::py_ref fn(module ? PyObject_GetAttrString(module.get(), "assigned_names") : nullptr);
  vq::py_ref source(fn ? PyUnicode_FromString(text.c_str()) : nullptr);
  vq::py_ref args(source ? PyTuple_New(1) : nullptr);
  if (!args) {
    vq::discard_python_error();
    return vq::py_ref();
  }
  PyTuple_SetItem(args.get(), 0, source.release());
  vq::py_ref names(PyObject_Call(fn.get(), args.get(), nullptr));
  vq::py_ref set(names && vq::is_exact_tuple(names.get()) ? PyDict_New() : nullptr);
  if (!set) {
    vq::discard_python_error();
    return vq::py_ref();
  }
  Py_ssize_t n = PyTuple_Size(names.get());
  for (Py_ssize_t i = 0; i < n; ++i)
    if (PyDict_SetItem(set.get(), PyTuple_GetItem(names.get(), i), R_PyNone) != 0) {
      vq::discard_python_error();
      return vq::py_ref();
    }
  return set;
}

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
// must be one string and a Python name (an R error otherwise); values convert with the interface's forms (see
// vq::conversion_scope).  0, or -1 when the assignment was refused.
SEXP vq_set_global(SEXP name, SEXP value) {
  VQ_BEGIN
  if (TYPEOF(name) != STRSXP || XLENGTH(name) != 1 || STRING_ELT(name, 0) == NA_STRING)
    vq::stop("'name' must be a single string");
  std::string k = vq::utf8_of(STRING_ELT(name, 0));
  vq::require_reference_objects();
  check_python_name(k);
  auto call = vq::user_call::wrapping_handles(false);
  vq::py_ref v(r_to_py(value));
  // An item of the globals, whatever the name: a global named like a
  // method of dict ("values", "keys"...) is a global like any other.
  int rc = PyDict_SetItemString(vq::main_dict(), k.c_str(), v.get());
  if (rc != 0) vq::take_python_error();
  return vq::safe[c_to_r_integer](rc);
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

// Raises an R error unless `name` can name a Python variable or attribute.
SEXP vq_check_name(SEXP name) {
  VQ_BEGIN
  std::string text = vq::string_arg(name, "name");
  vq::require_interpreter();
  check_python_name(text);
  return R_NilValue;
  VQ_END
}

// Runs a block of statements as Python runs a module: with the dictionary
// of __main__ as both globals and locals, so functions, comprehensions and
// imports inside functions see what the block defines.  Returns the
// variables whose binding the block created or changed, those it assigned
// at its own level included (NULL for none).
// `merge` off: every binding is put back as it was afterwards (new names
// removed), also when the block fails.  `override` off: names that existed
// before keep their old values in __main__; the block's values are only
// returned.
SEXP vq_exec_block(SEXP code, SEXP merge, SEXP override_, SEXP simplify, SEXP convert) {
  VQ_BEGIN
  std::string text = vq::code_text(code, "Python code must be given as a character vector");
  vq::source_scope source(text);
  int f_merge = vq::flag_arg(merge, "merge"), f_override = vq::flag_arg(override_, "override");
  int f_simplify = vq::flag_arg(simplify, "simplify"), f_convert = vq::flag_arg(convert, "convert");
  vq::require_reference_objects();
  auto scope = vq::user_call::wrapping_handles(f_convert);
  PyObject* globals = vq::main_dict();
  if (!globals) vq::throw_python_error();
  vq::py_ref assigned = assigned_names(text);
  bindings_snapshot before(globals);
  vq::py_ref result(vq::run_code(text.c_str(), 257, globals, globals));
  if (!result) {
    vq::python_exception failure = vq::take_python_error();
    if (!f_merge) {
      vq::py_ref changed = before.changed(assigned.get());
      before.restore(changed.get(), false);
    }
    vq::throw_python_error(failure);
  }
  vq::py_ref changed = before.changed(assigned.get());
  if (!f_merge) before.restore(changed.get(), false);
  else if (!f_override) before.restore(changed.get(), true);
  if (PyDict_Size(changed.get()) == 0) return R_NilValue;
  return py_to_r(changed.get(), f_simplify, f_convert);
  VQ_END
}

}  // extern "C"
