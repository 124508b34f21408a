// Python scalars and homogeneous sequences to R atomic vectors.  The
// element type code chosen by the caller selects the R vector type; every
// result is allocated once at full length and filled in one pass over the
// items, which are read as borrowed references.
#include <R_ext/Print.h>

#include <climits>
#include <vector>

#include "../binding/py_error.h"
#include "../binding/refs.h"
#include "../core/errors.h"
#include "../core/r_util.h"
#include "../binding/py_call.h"
#include "../vocabulary/codes.h"
#include "internal.h"
#include "list_fast.h"
#include "numpy_fast.h"
#include "py_to_r.h"

namespace {

using vq::p2r::text_view;

const char k_int_range[] = "NAs introduced by coercion to integer range";

vq::p2r::attr_name g_r_type("_r_type");
vq::p2r::attr_name g_has_names("_has_names");
vq::p2r::attr_name g_names("names");

void warn_int_range() { vq::safe[Rf_warning]("%s", k_int_range); }

// The R vector type of an accepted element type code, 0 for any other code.
SEXPTYPE r_type_of(int code) {
  switch (code) {
    case TYPE_LOGICAL:
      return LGLSXP;
    case TYPE_INT:
    case TYPE_LONG:
      return INTSXP;
    case TYPE_NUMERIC:
      return REALSXP;
    case TYPE_STRING:
      return STRSXP;
    default:
      return NILSXP;
  }
}

// Item i, borrowed; a sequence that shrank under us raises its IndexError.
template <typename Item>
PyObject* fetch(const Item& item, R_xlen_t i) {
  PyObject* it = item(static_cast<Py_ssize_t>(i));
  if (!it) vq::throw_python_error();
  return it;
}

int truth_of(PyObject* it) {
  int r;
  if (vq::is_bool(it)) {
    r = PyObject_IsTrue(it);
  } else {
    // Arbitrary objects run Python code: keep the item alive meanwhile.
    vq::py_ref hold = vq::py_ref::borrow(it);
    r = PyObject_IsTrue(it);
  }
  if (r < 0) vq::throw_python_error();
  return r;
}

double double_of(PyObject* it, R_xlen_t i) {
  if (vq::is_exact_float(it)) return PyFloat_AsDouble(it);
  vq::py_ref hold = vq::py_ref::borrow(it);
  double x = PyFloat_AsDouble(it);
  if (x == -1.0 && PyErr_Occurred()) {
    vq::python_error_info e = vq::take_python_error();
    throw vq::python_error(e.type, e.message, e.traceback,
                           vq::format("element %ld of a double sequence is not a number: %s",
                                      static_cast<long>(i) + 1,
                                      vq::python_error_headline(e).c_str()));
  }
  return x;
}

// Strings in two passes: first the views of every item (validating each),
// then every CHARSXP under one unwind protection.  No Python code runs in
// between, so the views stay valid.
template <typename Item>
void fill_strings(SEXP out, R_xlen_t n, const Item& item) {
  std::vector<text_view> views(static_cast<size_t>(n));
  std::vector<vq::py_ref> keep;  // temporaries, only without cached UTF-8
  for (R_xlen_t i = 0; i < n; ++i) {
    PyObject* it = fetch(item, i);
    text_view& v = views[static_cast<size_t>(i)];
    if (vq::is_none(it)) {
      v.data = nullptr;  // NA
      v.size = 0;
      continue;
    }
    vq::py_ref tmp;
    if (!vq::p2r::unicode_view(it, &v, &tmp) && !vq::p2r::bytes_view(it, &v))
      vq::stop("in py_to_c_string!\n");
    if (tmp) keep.push_back(std::move(tmp));
    vq::p2r::check_r_length(v);
  }
  vq::unwind_protect([&] {
    for (R_xlen_t i = 0; i < n; ++i) {
      const text_view& v = views[static_cast<size_t>(i)];
      SET_STRING_ELT(out, i, v.data ? vq::p2r::mkchar_view(v, CE_UTF8) : NA_STRING);
    }
  });
}

// Fills `out` (of the code's R type and length n) from the items.
template <typename Item>
void fill_vector(SEXP out, int code, R_xlen_t n, const Item& item) {
  switch (code) {
    case TYPE_LOGICAL: {
      int* p = LOGICAL(out);
      for (R_xlen_t i = 0; i < n; ++i) {
        PyObject* it = fetch(item, i);
        p[i] = vq::is_none(it) ? NA_LOGICAL : truth_of(it);
      }
      break;
    }
    case TYPE_INT:
    case TYPE_LONG: {
      int* p = INTEGER(out);
      for (R_xlen_t i = 0; i < n; ++i) {
        PyObject* it = fetch(item, i);
        p[i] = vq::is_none(it) ? NA_INTEGER : py_to_c_integer(it);
      }
      break;
    }
    case TYPE_NUMERIC: {
      double* p = REAL(out);
      for (R_xlen_t i = 0; i < n; ++i) {
        PyObject* it = fetch(item, i);
        p[i] = vq::is_none(it) ? NA_REAL : double_of(it, i);
      }
      break;
    }
    case TYPE_STRING:
      fill_strings(out, n, item);
      break;
  }
}

template <typename Item>
SEXP sequence_to_vector(Py_ssize_t size, int code, const Item& item) {
  if (size < 0) vq::throw_python_error();
  R_xlen_t n = static_cast<R_xlen_t>(size);
  vq::protect_scope protect;
  SEXP out = protect(vq::safe[Rf_allocVector](r_type_of(code), n));
  fill_vector(out, code, n, item);
  return out;
}

// An element type code read from obj._r_type(): -1 when the method fails
// or gives something other than an int.
int r_type_code(PyObject* obj) {
  long code = vq::p2r::result_as_long(vq::p2r::call_method0(obj, g_r_type));
  return (code < INT_MIN || code > INT_MAX) ? -1 : static_cast<int>(code);
}

void set_names(SEXP x, SEXP names) {
  vq::protect_scope protect;
  protect(x);
  protect(names);
  vq::safe[Rf_setAttrib](x, R_NamesSymbol, names);
}

}  // namespace

extern "C" {

int py_to_c_integer(PyObject* obj) {
  if (vq::is_exact_int(obj)) {
    int overflow = 0;
    long v = PyLong_AsLongAndOverflow(obj, &overflow);
    if (!overflow && v == -1 && PyErr_Occurred()) vq::throw_python_error();
    if (overflow || v < -INT_MAX || v > INT_MAX) {
      warn_int_range();
      return NA_INTEGER;
    }
    return static_cast<int>(v);
  }
  if (vq::is_exact_float(obj)) {
    double x = PyFloat_AsDouble(obj);
    if (ISNAN(x)) return NA_INTEGER;
    if (x > 2147483647.0 || x <= -2147483648.0) {
      warn_int_range();
      return NA_INTEGER;
    }
    return static_cast<int>(x);  // truncates toward zero
  }
  vq::stop("in py_to_r_integer the provided object is of type '%s'!\n", vq::type_name(obj));
}

const char* py_to_c_string(PyObject* obj) {
  // Holds the UTF-8 copy of the last string read where the interpreter
  // keeps none itself (never released at exit: the interpreter may be gone).
  static PyObject* s_keep = nullptr;
  text_view v;
  vq::py_ref tmp;
  if (vq::p2r::bytes_view(obj, &v)) return v.data;
  if (vq::p2r::unicode_view(obj, &v, &tmp)) {
    if (tmp) {
      if (s_keep) Py_DecRef(s_keep);
      s_keep = tmp.release();
    }
    return v.data;
  }
  vq::stop("in py_to_c_string!\n");
}

SEXP py_list_to_r_vec(PyObject* list, int code) {
  if (code == TYPE_NONE) return R_NilValue;
  if (r_type_of(code) == NILSXP) vq::stop("in py_list_to_r_vec\n");
  if (!list || !vq::is_list(list)) vq::stop("py_list_to_r_vec needs a Python list");
  if (SEXP fast = vq::sequence_to_r_vec_fast(list, code)) return fast;
  return sequence_to_vector(PyList_Size(list), code,
                            [list](Py_ssize_t i) { return PyList_GetItem(list, i); });
}

SEXP py_tuple_to_r_vec(PyObject* tuple, int code) {
  if (code == TYPE_NONE) return R_NilValue;
  if (r_type_of(code) == NILSXP) vq::stop("in py_list_to_r_vec\n");
  if (!tuple || !vq::is_tuple(tuple)) vq::stop("py_tuple_to_r_vec needs a Python tuple");
  if (SEXP fast = vq::sequence_to_r_vec_fast(tuple, code)) return fast;
  return sequence_to_vector(PyTuple_Size(tuple), code,
                            [tuple](Py_ssize_t i) { return PyTuple_GetItem(tuple, i); });
}

SEXP py_dict_to_r_vec(PyObject* dict, int code) {
  if (code == TYPE_NONE) return R_NilValue;
  if (!dict || !vq::is_dict(dict)) vq::stop("py_dict_to_r_vec needs a Python dict");
  vq::p2r::depth_guard guard;  // keys are converted recursively
  vq::py_ref keys(PyDict_Keys(dict));
  vq::py_ref values(keys ? PyDict_Values(dict) : nullptr);
  if (!values) vq::throw_python_error();
  if (r_type_of(code) == NILSXP) vq::stop("in py_dict_to_r_vec (ERROR CODE 0001)!\n");
  PyObject* v = values.get();
  vq::protect_scope protect;
  SEXP out = protect(sequence_to_vector(PyList_Size(v), code,
                                        [v](Py_ssize_t i) { return PyList_GetItem(v, i); }));
  set_names(out, vq::p2r::dict_key_names(keys.get()));
  return out;
}

SEXP py_tlist_to_r_vector(PyObject* obj) {
  if (!obj) {
    Rprintf("py_list_to_r_vec is NULL!\n");
    return R_NilValue;
  }
  int code = r_type_code(obj);
  if (code == TYPE_NONE) return R_NilValue;
  return py_list_to_r_vec(obj, code);
}

SEXP py_ttuple_to_r_vector(PyObject* obj) {
  if (!obj) {
    Rprintf("py_ttuple_to_r_vector is NULL!\n");
    return R_NilValue;
  }
  int code = r_type_code(obj);
  if (code == TYPE_NONE) return R_NilValue;
  return py_tuple_to_r_vec(obj, code);
}

int has_names(PyObject* obj) {
  vq::py_ref result = vq::p2r::call_method0(obj, g_has_names);
  if (!result) return -1;
  int truth = PyObject_IsTrue(result.get());
  if (truth < 0) {
    vq::take_python_error();
    return -1;
  }
  return truth;
}

SEXP py_vector_to_r_vec(PyObject* obj) {
  if (!obj) {
    Rprintf("py_vector_to_r_vec is NULL!\n");
    return R_NilValue;
  }
  int code = r_type_code(obj);
  int named = has_names(obj);
  if (named < 0) vq::p2r::helper_failed("Vantorq.vector._has_names()");
  if (code == TYPE_NONE) return R_NilValue;
  vq::protect_scope protect;
  SEXP out = protect(py_list_to_r_vec(obj, code));
  if (named) {
    vq::py_ref names(PyObject_GetAttr(obj, g_names.get()));
    if (!names) {
      vq::take_python_error();
      vq::p2r::helper_failed("Vantorq.vector.names");
    }
    SEXP r_names;
    if (vq::is_list(names.get()))
      r_names = py_list_to_r_vec(names.get(), TYPE_STRING);
    else if (vq::is_tuple(names.get()))
      r_names = py_tuple_to_r_vec(names.get(), TYPE_STRING);
    else
      vq::stop("the names of a Vantorq.vector must be a list, not '%s'", vq::type_name(names.get()));
    set_names(out, r_names);
  }
  return out;
}

SEXP py_vec_to_r_vec(PyObject* names, PyObject* values, int code) {
  if (code == TYPE_NONE) return R_NilValue;
  vq::protect_scope protect;
  SEXP out = protect(py_list_to_r_vec(values, code));
  set_names(out, py_list_to_r_vec(names, TYPE_STRING));
  return out;
}

SEXP py_numpy_vector_to_r_vector(PyObject* obj) {
  if (SEXP fast = vq::numpy_to_r_fast(obj, CONTAINER_NUMPY_VECTOR)) return fast;
  Py_IncRef(obj);  // the call takes over this reference
  vq::py_ref tlist(Py_call_1_arg("__R__.numpy_vector_to_tlist", obj));
  if (!tlist) {
    Rprintf("py_list_to_r_vec is NULL!\n");
    return R_NilValue;
  }
  int code = r_type_code(tlist.get());
  if (code == TYPE_NONE) return R_NilValue;
  return py_list_to_r_vec(tlist.get(), code);
}

}  // extern "C"
