// The helper namespace's "Vantorq.classed" shape: an R value with
// attributes, for the Python values whose R form is a classed vector
// (datetime64 and dates as POSIXct and Date, timedelta64 as difftime,
// categoricals as factors).  It is a dict with the entries
//   "data"        the values (a typed list, or anything convertible),
//   "attributes"  a dict from attribute name to value, set in its order,
//   "warning"     optional: a text given to R as a warning;
//   "list"        optional: true when "data" is a list that stays an R
//                 list, each element converted by itself (never simplified
//                 to an atomic vector: a data frame's list column).
#include <string>

#include "../binding/py_error.h"
#include "../binding/refs.h"
#include "../core/errors.h"
#include "../core/r_util.h"
#include "../binding/py_call.h"
#include "internal.h"
#include "py_to_r.h"

namespace vq {
namespace p2r {

bool is_classed(PyObject* obj) { return Py_Type_Check(obj, "Vantorq.classed") && is_dict(obj); }

SEXP classed_to_r(PyObject* obj) {
  py_ref hold = py_ref::borrow(obj);
  PyObject* data = PyDict_GetItemString(obj, "data");
  if (!data) stop("a Vantorq.classed value has no 'data'");
  protect_scope protect;
  PyObject* as_list = PyDict_GetItemString(obj, "list");
  SEXP out = as_list == R_PyTRUE && is_exact_list(data)
                 ? py_list_to_r_list(data, 1)
                 : convert_element(data, 1);
  if (out == R_NilValue) return out;
  protect(out);
  if (MAYBE_REFERENCED(out)) out = protect(safe[Rf_shallow_duplicate](out));
  PyObject* attrs = PyDict_GetItemString(obj, "attributes");
  if (attrs && is_dict(attrs)) {
    py_ref items(PyDict_Keys(attrs));
    if (!items) throw_python_error();
    Py_ssize_t n = PyList_Size(items.get());
    for (Py_ssize_t i = 0; i < n; ++i) {
      PyObject* key = PyList_GetItem(items.get(), i);
      text_view v;
      py_ref keep;
      if (!unicode_view(key, &v, &keep))
        stop("attribute names of a Vantorq.classed value must be str");
      std::string name(v.data, static_cast<size_t>(v.size));
      PyObject* value = PyDict_GetItem(attrs, key);
      if (!value) continue;
      SEXP r_value = protect(convert_element(value, 1));
      safe[Rf_setAttrib](out, safe[Rf_install](name.c_str()), r_value);
    }
  }
  PyObject* warning = PyDict_GetItemString(obj, "warning");
  text_view w;
  py_ref keep;
  if (warning && unicode_view(warning, &w, &keep)) {
    std::string text(w.data, static_cast<size_t>(w.size));
    safe[Rf_warningcall](R_NilValue, "%s", text.c_str());
  }
  return out;
}

}  // namespace p2r
}  // namespace vq
