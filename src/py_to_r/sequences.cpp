// Python scalars and homogeneous sequences to R atomic vectors.  The
// element type code chosen by the caller selects the R vector type; every
// result is allocated once at full length and filled in one pass over the
// items, which are read as borrowed references.
#include <R_ext/Print.h>

#include <climits>
#include <vector>

#include "../binding/helper_table.h"
#include "../binding/interrupts.h"
#include "../binding/py_error.h"
#include "../binding/refs.h"
#include "../binding/str_layout.h"
#include "../core/errors.h"
#include "../core/r_util.h"
#include "../binding/py_call.h"
#include "../vocabulary/codes.h"
#include "internal.h"
#include "list_fast.h"
#include "numpy.h"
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
    case TYPE_COMPLEX:
      return CPLXSXP;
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

double double_of(PyObject* it, R_xlen_t i, bool* rounded) {
  if (vq::is_exact_float(it)) return PyFloat_AsDouble(it);
  if (vq::is_exact_int(it)) return vq::p2r::int_to_double(it, rounded);
  vq::py_ref hold = vq::py_ref::borrow(it);
  double x = PyFloat_AsDouble(it);
  if (x == -1.0 && PyErr_Occurred()) {
    vq::throw_python_error(
        vq::take_python_error(),
        vq::format("element %ld of a double sequence is not a number", static_cast<long>(i) + 1));
  }
  return x;
}

// Strings in one pass under one unwind protection.  Each item's bytes are
// read without running Python code (compact ASCII str objects directly,
// other str objects through their cached UTF-8 form), so nothing can
// change the sequence meanwhile.  At the first item that cannot be read
// the loop stops; that item is then read again by the checking functions,
// which raise its error.
template <typename Item>
void fill_strings(SEXP out, R_xlen_t n, const Item& item) {
  const size_t header = vq::ascii_header();
  const bool cached_utf8 = PyUnicode_AsUTF8AndSize != nullptr;
  R_xlen_t failed = -1;
  bool interrupted = false;
  vq::unwind_protect([&] {
    for (R_xlen_t i = 0; i < n; ++i) {
      // A Ctrl-C ends the loop here; it is raised outside R's frames.
      if ((i & 0xffff) == 0 && vq::interrupt_requested()) {
        interrupted = true;
        return;
      }
      PyObject* it = item(static_cast<Py_ssize_t>(i));
      if (!it) {
        failed = i;
        return;
      }
      if (vq::is_none(it)) {
        SET_STRING_ELT(out, i, NA_STRING);
        continue;
      }
      const char* data = nullptr;
      Py_ssize_t size = 0;
      cetype_t enc = CE_UTF8;
      if (vq::is_exact_unicode(it)) {
        if (header && (data = vq::ascii_chars(it, header, &size))) enc = CE_NATIVE;
        else if (cached_utf8) data = PyUnicode_AsUTF8AndSize(it, &size);
      }
      if (!data || size > INT_MAX) {
        failed = i;
        return;
      }
      SET_STRING_ELT(out, i, Rf_mkCharLenCE(data, static_cast<int>(size), enc));
    }
  });
  if (interrupted) vq::check_interrupt();
  if (failed < 0) return;
  // The item that stopped the loop: its error, or, for an item the loop
  // does not read (byte strings, interpreters without cached UTF-8), the
  // remaining items one by one.
  if (!item(static_cast<Py_ssize_t>(failed))) vq::throw_python_error();  // the sequence shrank
  vq::discard_python_error();
  for (R_xlen_t i = failed; i < n; ++i) {
    if ((i & 0xffff) == 0) vq::check_interrupt();
    PyObject* it = fetch(item, i);
    if (vq::is_none(it)) {
      SET_STRING_ELT(out, i, NA_STRING);
      continue;
    }
    text_view v;
    vq::py_ref tmp;
    if (!vq::p2r::unicode_view(it, &v, &tmp) && !vq::p2r::bytes_view(it, &v))
      vq::stop("in py_to_c_string!\n");
    vq::p2r::check_r_length(v);
    vq::unwind_protect([&] { SET_STRING_ELT(out, i, vq::p2r::mkchar_view(v, CE_UTF8)); });
  }
}

// Fills `out` (of the code's R type and length n) from the items.
template <typename Item>
void fill_vector(SEXP out, int code, R_xlen_t n, const Item& item) {
  switch (code) {
    case TYPE_LOGICAL: {
      int* p = LOGICAL(out);
      for (R_xlen_t i = 0; i < n; ++i) {
        if ((i & 0xffff) == 0) vq::check_interrupt();
        PyObject* it = fetch(item, i);
        p[i] = vq::is_none(it) ? NA_LOGICAL : truth_of(it);
      }
      break;
    }
    case TYPE_INT:
    case TYPE_LONG: {
      int* p = INTEGER(out);
      for (R_xlen_t i = 0; i < n; ++i) {
        if ((i & 0xffff) == 0) vq::check_interrupt();
        PyObject* it = fetch(item, i);
        p[i] = vq::is_none(it) ? NA_INTEGER : py_to_c_integer(it);
      }
      break;
    }
    case TYPE_NUMERIC: {
      double* p = REAL(out);
      bool rounded = false;
      for (R_xlen_t i = 0; i < n; ++i) {
        if ((i & 0xffff) == 0) vq::check_interrupt();
        PyObject* it = fetch(item, i);
        p[i] = vq::is_none(it) ? NA_REAL : double_of(it, i, &rounded);
      }
      if (rounded) vq::p2r::warn_rounded_ints();
      break;
    }
    case TYPE_STRING:
      fill_strings(out, n, item);
      break;
    case TYPE_COMPLEX: {
      Rcomplex* p = COMPLEX(out);
      for (R_xlen_t i = 0; i < n; ++i) {
        PyObject* it = fetch(item, i);
        if (vq::is_none(it)) {
          p[i].r = NA_REAL;
          p[i].i = NA_REAL;
        } else {
          p[i] = vq::p2r::complex_of(it);
        }
      }
      break;
    }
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

}  // namespace

namespace vq {
namespace p2r {
int r_type_code(PyObject* obj) {
  long code = result_as_long(call_method0(obj, g_r_type));
  return (code < INT_MIN || code > INT_MAX) ? -1 : static_cast<int>(code);
}
}  // namespace p2r
}  // namespace vq

namespace {
using vq::p2r::r_type_code;

// Returned by current_code for items that only an untyped list holds.
const int k_untyped = INT_MIN;

// A float or an instance of a float subclass (numpy.float64, ...).  The
// isinstance test may run Python code: a reference of our own keeps the
// item alive meanwhile.
bool is_float(PyObject* it) {
  if (vq::is_exact_float(it)) return true;
  vq::py_ref hold = vq::py_ref::borrow(it);
  return vq::is_instance(it, reinterpret_cast<PyObject*>(Py_TYPE(R_PyFloat)));
}

// The element type code that describes the items now.  Python code may
// have put anything into a typed list or vector sent from R: while every
// item is of a type the converter for `code` takes as it is, that is
// `code`; items that are all numbers, logicals or None get the code an
// untyped list of them gets (double when one is a float, else integer,
// else logical); anything else gives k_untyped, and the value converts as
// an untyped list, so nothing is cut or coerced.  TYPE_NONE (R's NULL) and
// codes without a converter are kept as they are.
template <typename Item>
int current_code(Py_ssize_t size, int code, const Item& item) {
  if (size < 0) vq::throw_python_error();
  if (r_type_of(code) == NILSXP) return code;
  bool fit = true, other = false, any_float = false, any_int = false;
  for (Py_ssize_t i = 0; i < size; ++i) {
    PyObject* it = fetch(item, i);
    const bool none = vq::is_none(it), logical = vq::is_bool(it);
    const bool whole = vq::is_exact_int(it);
    // An int beyond R's integer range counts as a double.
    const bool integer = whole && vq::p2r::int_in_r_range(it);
    const bool real = !(none || logical || integer) && (whole || is_float(it));
    any_float = any_float || real;
    any_int = any_int || integer;
    other = other || !(none || logical || integer || real);
    if (!fit) continue;
    switch (code) {
      case TYPE_LOGICAL:
        fit = logical || none;
        break;
      case TYPE_INT:
      case TYPE_LONG:
        fit = integer || none;
        break;
      case TYPE_NUMERIC:
        fit = real || integer || logical || none;
        break;
      case TYPE_COMPLEX:
        fit = real || integer || logical || none || vq::p2r::is_exact_complex(it);
        break;
      default:  // strings
        fit = vq::is_exact_unicode(it) || vq::is_exact_bytes(it) || none;
        break;
    }
    if (!fit && other) return k_untyped;
  }
  if (fit) return code;
  if (other) return k_untyped;
  return any_float ? TYPE_NUMERIC : any_int ? TYPE_LONG : TYPE_LOGICAL;
}

// Integers, logicals and None as an R integer vector (TRUE is 1).
template <typename Item>
SEXP integers_of(Py_ssize_t size, const Item& item) {
  vq::protect_scope protect;
  SEXP out = protect(vq::safe[Rf_allocVector](INTSXP, static_cast<R_xlen_t>(size)));
  int* p = INTEGER(out);
  for (Py_ssize_t i = 0; i < size; ++i) {
    PyObject* it = fetch(item, i);
    p[i] = vq::is_none(it) ? NA_INTEGER : vq::is_bool(it) ? (it == R_PyTRUE) : py_to_c_integer(it);
  }
  return out;
}

// A typed list or tuple (of a shape class) as R gets it: through the fast
// path or the typed converter of the code its items have now, else as an
// untyped list or tuple.
template <typename Item>
SEXP typed_sequence_to_r(PyObject* seq, Py_ssize_t size, int code, const Item& item) {
  if (code != TYPE_NONE && r_type_of(code) != NILSXP)
    if (SEXP fast = vq::sequence_to_r_vec_fast(seq, code)) return fast;
  const bool list = vq::is_list(seq);
  int now = current_code(size, code, item);
  if (now == k_untyped)
    return list ? py_list_to_r_list_simplify(seq) : py_tuple_to_r_list_simplify(seq);
  if (now == TYPE_NONE) return R_NilValue;
  if (now == TYPE_LONG || now == TYPE_INT) return integers_of(size, item);
  return list ? py_list_to_r_vec(seq, now) : py_tuple_to_r_vec(seq, now);
}

SEXP typed_list_to_r(PyObject* list, int code) {
  return typed_sequence_to_r(list, PyList_Size(list), code,
                             [list](Py_ssize_t i) { return PyList_GetItem(list, i); });
}

SEXP typed_tuple_to_r(PyObject* tuple, int code) {
  return typed_sequence_to_r(tuple, PyTuple_Size(tuple), code,
                             [tuple](Py_ssize_t i) { return PyTuple_GetItem(tuple, i); });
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
  SEXP out = protect(
      sequence_to_vector(PyList_Size(v), code, [v](Py_ssize_t i) { return PyList_GetItem(v, i); }));
  set_names(out, vq::p2r::dict_key_names(keys.get()));
  return out;
}

SEXP py_tlist_to_r_vector(PyObject* obj) {
  if (!obj) {
    Rprintf("py_list_to_r_vec is NULL!\n");
    return R_NilValue;
  }
  int code = r_type_code(obj);
  if (!vq::is_list(obj)) return code == TYPE_NONE ? R_NilValue : py_list_to_r_vec(obj, code);
  return typed_list_to_r(obj, code);
}

SEXP py_ttuple_to_r_vector(PyObject* obj) {
  if (!obj) {
    Rprintf("py_ttuple_to_r_vector is NULL!\n");
    return R_NilValue;
  }
  int code = r_type_code(obj);
  if (!vq::is_tuple(obj)) return code == TYPE_NONE ? R_NilValue : py_tuple_to_r_vec(obj, code);
  return typed_tuple_to_r(obj, code);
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
  if (!vq::is_list(obj) && code == TYPE_NONE) return R_NilValue;
  vq::protect_scope protect;
  SEXP out = protect(vq::is_list(obj) ? typed_list_to_r(obj, code) : py_list_to_r_vec(obj, code));
  if (named && out != R_NilValue) {
    vq::py_ref names(PyObject_GetAttr(obj, g_names.get()));
    if (!names) {
      vq::take_python_error();
      vq::p2r::helper_failed("Vantorq.vector.names");
    }
    SEXP r_names;
    if (vq::is_list(names.get())) r_names = py_list_to_r_vec(names.get(), TYPE_STRING);
    else if (vq::is_tuple(names.get())) r_names = py_tuple_to_r_vec(names.get(), TYPE_STRING);
    else
      vq::stop("the names of a Vantorq.vector must be a list, not '%s'",
               vq::type_name(names.get()));
    protect(r_names);
    // Python may have removed elements and left their names: names that
    // no longer match are dropped rather than given to other elements.
    if (Rf_xlength(r_names) > Rf_xlength(out))
      vq::safe[Rf_warning](
          "a Vantorq.vector of %ld elements came with %ld names: the names are dropped",
          static_cast<long>(Rf_xlength(out)), static_cast<long>(Rf_xlength(r_names)));
    else set_names(out, r_names);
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

}  // extern "C"
