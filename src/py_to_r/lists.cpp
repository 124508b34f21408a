// Python lists, tuples and dicts to R lists, each element converted
// recursively through py_to_r_inner; with simplification, homogeneous lists
// and tuples become atomic vectors instead.
#include <vector>

#include "../binding/interrupts.h"
#include "../binding/py_error.h"
#include "../binding/refs.h"
#include "../core/conversion_scope.h"
#include "../core/errors.h"
#include "../core/r_util.h"
#include "../vocabulary/codes.h"
#include "../vocabulary/fast_paths.h"
#include "dict_fast.h"
#include "internal.h"
#include "list_fast.h"
#include "py_to_r.h"

namespace {

using vq::p2r::text_view;

// The conversion of one item.  An item that is not a plain scalar may run
// Python code while it converts (methods of shape classes, helpers), so a
// reference of our own keeps it alive meanwhile.
SEXP convert_item(PyObject* it, int simplify) {
  if (Py_GetR_Type(it) != TYPE_UNKNOWN) return vq::p2r::convert_element(it, simplify);
  vq::py_ref hold = vq::py_ref::borrow(it);
  return vq::p2r::convert_element(it, simplify);
}

template <typename Item>
SEXP items_to_r_list(Py_ssize_t size, int simplify, const Item& item) {
  if (size < 0) vq::throw_python_error();
  vq::p2r::depth_guard guard;
  R_xlen_t n = static_cast<R_xlen_t>(size);
  vq::protect_scope protect;
  SEXP out = protect(vq::safe[Rf_allocVector](VECSXP, n));
  // Runs of plain dicts (records) are converted together.
  const bool dicts = vq::fast_paths_enabled() && PyDict_Next && PyDict_Size;
  vq::dict_names_memo memo;
  for (R_xlen_t i = 0; i < n; ++i) {
    if ((i & 0xfff) == 0) vq::check_interrupt();
    if (dicts) {
      PyObject* first = item(static_cast<Py_ssize_t>(i));
      if (first && vq::is_exact_dict(first)) {
        i = vq::dicts_to_r_run(out, i, n, item, memo);
        if (i == n) break;
      }
    }
    PyObject* it = item(static_cast<Py_ssize_t>(i));
    if (!it) vq::throw_python_error();  // the sequence shrank meanwhile
    SET_VECTOR_ELT(out, i, convert_item(it, simplify));
  }
  return out;
}

void require_instance(bool ok, const char* fn, const char* what) {
  if (!ok) vq::stop("%s needs a Python %s", fn, what);
}

}  // namespace

namespace vq {
namespace p2r {

SEXP dict_key_names(PyObject* keys) {
  Py_ssize_t size = PyList_Size(keys);
  if (size < 0) throw_python_error();
  R_xlen_t n = static_cast<R_xlen_t>(size);
  // The usual case, string keys, is built directly as a character vector.
  std::vector<text_view> views(static_cast<size_t>(n));
  std::vector<cetype_t> encodings(static_cast<size_t>(n));
  std::vector<py_ref> keep;
  bool all_text = true;
  for (R_xlen_t i = 0; i < n && all_text; ++i) {
    PyObject* key = PyList_GetItem(keys, static_cast<Py_ssize_t>(i));
    text_view& v = views[static_cast<size_t>(i)];
    py_ref tmp;
    if (unicode_view(key, &v, &tmp)) {
      encodings[static_cast<size_t>(i)] = CE_UTF8;
    } else if (bytes_view(key, &v)) {
      encodings[static_cast<size_t>(i)] = CE_NATIVE;
    } else {
      all_text = false;
      break;
    }
    if (tmp) keep.push_back(std::move(tmp));
    check_r_length(v);
  }
  if (all_text) {
    protect_scope protect;
    SEXP names = protect(safe[Rf_allocVector](STRSXP, n));
    unwind_protect([&] {
      for (R_xlen_t i = 0; i < n; ++i)
        SET_STRING_ELT(
            names, i,
            mkchar_view(views[static_cast<size_t>(i)], encodings[static_cast<size_t>(i)]));
    });
    return names;
  }
  // Keys become names: users' methods are for values.
  unit_conversion names;
  return items_to_r_list(size, 0, [keys](Py_ssize_t i) { return PyList_GetItem(keys, i); });
}

}  // namespace p2r
}  // namespace vq

namespace {
// A list or tuple whose items are all None (or none at all).  At the R
// interface it keeps its length, a list of NULLs (an empty tuple is list()
// as an empty list is); the low-level converters give R's NULL.
SEXP all_none(PyObject* seq) {
  if (!vq::for_interface()) return R_NilValue;
  Py_ssize_t n = vq::is_list(seq) ? PyList_Size(seq) : PyTuple_Size(seq);
  if (n < 0) vq::throw_python_error();
  return vq::safe[Rf_allocVector](VECSXP, static_cast<R_xlen_t>(n));
}
}  // namespace

extern "C" {

SEXP py_list_to_r_list(PyObject* list, int simplify) {
  require_instance(list && vq::is_list(list), "py_list_to_r_list", "list");
  return items_to_r_list(PyList_Size(list), simplify != 0,
                         [list](Py_ssize_t i) { return PyList_GetItem(list, i); });
}

SEXP py_tuple_to_r_list(PyObject* tuple, int simplify) {
  require_instance(tuple && vq::is_tuple(tuple), "py_tuple_to_r_list", "tuple");
  return items_to_r_list(PyTuple_Size(tuple), simplify != 0,
                         [tuple](Py_ssize_t i) { return PyTuple_GetItem(tuple, i); });
}

SEXP py_list_to_r_list_simplify(PyObject* list) {
  require_instance(list && vq::is_list(list), "py_list_to_r_list_simplify", "list");
  if (SEXP fast = vq::sequence_to_r_fast(list)) return fast;
  int t = PyList_AllSameType(list);
  if (t < 0) return py_list_to_r_list(list, 1);
  if (t == TYPE_NONE) return all_none(list);
  return py_list_to_r_vec(list, t);
}

SEXP py_tuple_to_r_list_simplify(PyObject* tuple) {
  require_instance(tuple && vq::is_tuple(tuple), "py_tuple_to_r_list_simplify", "tuple");
  if (SEXP fast = vq::sequence_to_r_fast(tuple)) return fast;
  int t = PyTuple_AllSameType(tuple);
  if (t < 0) return py_tuple_to_r_list(tuple, 1);
  if (t == TYPE_NONE) return all_none(tuple);
  return py_tuple_to_r_vec(tuple, t);
}

SEXP py_dict_to_r_list(PyObject* dict, int simplify) {
  require_instance(dict && vq::is_dict(dict), "py_dict_to_r_list", "dict");
  if (SEXP fast = vq::dict_to_r_fast(dict)) return fast;
  // Snapshots of the keys and values, which hold their own references: the
  // conversion of a value may run Python code that changes the dict.
  vq::py_ref keys(PyDict_Keys(dict));
  vq::py_ref values(keys ? PyDict_Values(dict) : nullptr);
  if (!values) vq::throw_python_error();
  PyObject* v = values.get();
  vq::protect_scope protect;
  SEXP out = protect(items_to_r_list(PyList_Size(v), simplify != 0,
                                     [v](Py_ssize_t i) { return PyList_GetItem(v, i); }));
  SEXP names = protect(vq::p2r::dict_key_names(keys.get()));
  vq::safe[Rf_setAttrib](out, R_NamesSymbol, names);
  return out;
}

}  // extern "C"
