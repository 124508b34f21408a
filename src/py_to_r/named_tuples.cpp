// Named tuples (collections.namedtuple, typing.NamedTuple, the result
// tuples of scipy.stats) and structure sequences (os.stat_result,
// time.struct_time) become named R lists, so their fields are reached by
// name in R as in Python.
#include "../binding/py_error.h"
#include "../binding/refs.h"
#include "../core/errors.h"
#include "../core/r_util.h"
#include "internal.h"
#include "py_to_r.h"

namespace {

vq::p2r::attr_name g_fields("_fields");
vq::p2r::attr_name g_sequence_fields("n_sequence_fields");
vq::p2r::attr_name g_match_args("__match_args__");

vq::py_ref type_attr(PyObject* type, vq::p2r::attr_name& name) {
  vq::py_ref v(PyObject_GetAttr(type, name.get()));
  if (!v) vq::discard_python_error();
  return v;
}

// Whether `names` is a tuple of str.
bool all_text(PyObject* names) {
  if (!vq::is_tuple(names)) return false;
  Py_ssize_t n = PyTuple_Size(names);
  for (Py_ssize_t i = 0; i < n; ++i)
    if (!vq::is_exact_unicode(PyTuple_GetItem(names, i))) return false;
  return true;
}

}  // namespace

namespace vq {
namespace p2r {

SEXP named_tuple_to_r(PyObject* tuple, int simplify) {
  if (is_exact_tuple(tuple)) return nullptr;
  PyObject* type = reinterpret_cast<PyObject*>(Py_TYPE(tuple));
  Py_ssize_t n = PyTuple_Size(tuple);
  if (n < 0) throw_python_error();
  py_ref names = type_attr(type, g_fields);
  if (!names || !all_text(names.get()) || PyTuple_Size(names.get()) != n) {
    // A structure sequence names its first fields in __match_args__; the
    // rest of its sequence (os.stat_result's integer times) has no names.
    py_ref count = type_attr(type, g_sequence_fields);
    if (!count) return nullptr;
    names = type_attr(type, g_match_args);
    if (!names || !all_text(names.get()) || PyTuple_Size(names.get()) > n) return nullptr;
  }
  protect_scope protect;
  SEXP out = protect(py_tuple_to_r_list(tuple, simplify));
  Py_ssize_t named = PyTuple_Size(names.get());
  SEXP r_names = protect(safe[Rf_allocVector](STRSXP, static_cast<R_xlen_t>(n)));
  for (Py_ssize_t i = 0; i < n; ++i) {
    if (i >= named) {
      SET_STRING_ELT(r_names, i, R_BlankString);
      continue;
    }
    text_view v;
    py_ref keep;
    unicode_view(PyTuple_GetItem(names.get(), i), &v, &keep);
    check_r_length(v);
    SEXP c = unwind_protect([&] { return mkchar_view(v, CE_UTF8); });
    SET_STRING_ELT(r_names, i, c);
  }
  safe[Rf_setAttrib](out, R_NamesSymbol, r_names);
  return out;
}

}  // namespace p2r
}  // namespace vq
