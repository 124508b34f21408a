/*
 * Turns a Python list or tuple into an R double, integer or logical vector by reading the
 * interpreter's object structs directly. sequence_to_r_fast picks a type code from the first item
 * and hands over to sequence_to_r_vec_fast, which allocates the result and fills it in one pass.
 * The first item that does not fit ends the attempt, and the partly filled vector is dropped. A
 * null result therefore means "not handled here", not an error.
 */
#include "list_fast.h"

#include <cstdint>

#include "../binding/api_table.h"
#include "../binding/interrupts.h"
#include "../binding/lifecycle.h"
#include "../binding/py_error.h"
#include "../binding/py_ref.h"
#include "../binding/refs.h"
#include "../core/huge_pages.h"
#include "../core/r_util.h"
#include "../vocabulary/codes.h"
#include "../vocabulary/fast_paths.h"

namespace {

// R keeps -2147483648 for NA_INTEGER, so the accepted range is symmetric and ends at -2147483647.
const long k_int_max = 2147483647;

// The items of a list (or list subclass) or tuple (or tuple subclass).
bool items_of(PyObject* seq, PyObject* const** items, Py_ssize_t* n) {
  // The item array is borrowed: no reference is taken, and resizing the list would leave the
  // pointer stale.
  if (vq::is_list(seq)) {
    auto* l = reinterpret_cast<PyListObject*>(seq);
    *items = l->ob_item;
    *n = l->ob_base.ob_size;
    return true;
  }
  if (vq::is_tuple(seq)) {
    auto* t = reinterpret_cast<PyTupleObject*>(seq);
    *items = t->ob_item;
    *n = t->ob_base.ob_size;
    return true;
  }
  return false;
}

// Small ints are read from their digits when the interpreter stores them
// the classic way (a signed digit count and 30-bit digits, up to Python
// 3.11); checked once per interpreter on sample values.
struct long_digits {
  PyVarObject head;
  std::uint32_t digit[2];
};

// -1 until the first check, then 0 or 1; a new interpreter generation makes the answer stale.
int g_digits_known = -1;
unsigned g_digits_generation = 0;

bool classic_digits() {
  if (g_digits_known >= 0 && g_digits_generation == vq::interpreter_generation())
    return g_digits_known;
  g_digits_generation = vq::interpreter_generation();
  // 2^30 + 5 needs two digits, the low one first: 5 and 1. The -7 shows that the sign sits in the
  // size, and 0 has size 0.
  vq::py_ref two(PyLong_FromLong((1L << 30) + 5));
  vq::py_ref neg(PyLong_FromLong(-7));
  vq::py_ref zero(PyLong_FromLong(0));
  bool ok = two && neg && zero;
  if (ok) {
    auto* a = reinterpret_cast<long_digits*>(two.get());
    auto* b = reinterpret_cast<long_digits*>(neg.get());
    auto* c = reinterpret_cast<long_digits*>(zero.get());
    ok = a->head.ob_size == 2 && a->digit[0] == 5 && a->digit[1] == 1 && b->head.ob_size == -1 &&
         b->digit[0] == 7 && c->head.ob_size == 0;
  }
  vq::discard_python_error();
  g_digits_known = ok;
  return ok;
}

// The value of an exact int when it lies in R's integer range.
bool small_int(PyObject* o, bool digits, int* out) {
  long v;
  if (digits) {
    auto* d = reinterpret_cast<long_digits*>(o);
    Py_ssize_t size = d->head.ob_size;
    if (size == 0) {
      v = 0;
    } else if (size == 1 || size == -1) {
      v = static_cast<long>(d->digit[0]);
      if (size < 0) v = -v;
    } else if (size == 2 || size == -2) {
      // For example, 2147483647 has the digits 1073741823 and 1, and 1073741823 + (1 << 30) gives
      // it back.
      v = static_cast<long>(d->digit[0]) | (static_cast<long>(d->digit[1]) << 30);
      if (size < 0) v = -v;
    } else {
      return false;
    }
  } else {
    int overflow = 0;
    v = PyLong_AsLongAndOverflow(o, &overflow);
    // -1 is also a valid value, so it counts as a failure only with a Python error pending.
    if (overflow || (v == -1 && PyErr_Occurred && PyErr_Occurred())) {
      vq::discard_python_error();
      return false;
    }
  }
  if (v < -k_int_max || v > k_int_max) return false;
  *out = static_cast<int>(v);
  return true;
}

SEXP allocate(SEXPTYPE type, Py_ssize_t n, vq::protect_scope& protect) {
  // The scope is the caller's, so the vector stays protected while the caller fills it.
  SEXP out = protect(vq::safe[Rf_allocVector](type, static_cast<R_xlen_t>(n)));
  vq::prefer_huge_pages(DATAPTR(out), static_cast<size_t>(n) * (type == REALSXP ? 8 : 4));
  return out;
}

}  // namespace

namespace vq {

SEXP sequence_to_r_vec_fast(PyObject* seq, int code) {
  if (!fast_paths_enabled() || !R_PyNone) return nullptr;
  PyObject* const* items;
  Py_ssize_t n;
  if (!items_of(seq, &items, &n)) return nullptr;
  protect_scope protect;
  switch (code) {
    case TYPE_NUMERIC: {
      PyTypeObject* flt = Py_TYPE(R_PyFloat);
      SEXP out = allocate(REALSXP, n, protect);
      double* p = REAL(out);
      for (Py_ssize_t i = 0; i < n; ++i) {
        if ((i & 0xffff) == 0) vq::check_interrupt();
        PyObject* it = items[i];
        // Types are compared exactly: [1.5, None] gives 1.5 and NA, while [1.5, 2] ends at the
        // int.
        if (Py_TYPE(it) == flt) p[i] = reinterpret_cast<PyFloatObject*>(it)->ob_fval;
        else if (it == R_PyNone) p[i] = NA_REAL;
        else return nullptr;
      }
      return out;
    }
    case TYPE_INT:
    case TYPE_LONG: {
      PyTypeObject* t1 = Py_TYPE(R_PyInt);
      PyTypeObject* t2 = Py_TYPE(R_PyLong);
      bool digits = PYTHON_MAJOR_VERSION > 2 && t1 == t2 && classic_digits();
      SEXP out = allocate(INTSXP, n, protect);
      int* p = INTEGER(out);
      for (Py_ssize_t i = 0; i < n; ++i) {
        if ((i & 0xffff) == 0) vq::check_interrupt();
        PyObject* it = items[i];
        // bool has a type object of its own, so a True among ints ends the attempt.
        if (Py_TYPE(it) == t1 || Py_TYPE(it) == t2) {
          if (!small_int(it, digits, &p[i])) return nullptr;  // the general path warns
        } else if (it == R_PyNone) {
          p[i] = NA_INTEGER;
        } else {
          return nullptr;
        }
      }
      return out;
    }
    case TYPE_LOGICAL: {
      SEXP out = allocate(LGLSXP, n, protect);
      int* p = LOGICAL(out);
      for (Py_ssize_t i = 0; i < n; ++i) {
        if ((i & 0xffff) == 0) vq::check_interrupt();
        PyObject* it = items[i];
        if (it == R_PyTRUE) p[i] = 1;
        else if (it == R_PyFALSE) p[i] = 0;
        else if (it == R_PyNone) p[i] = NA_LOGICAL;
        else return nullptr;
      }
      return out;
    }
    default:
      return nullptr;
  }
}

SEXP sequence_to_r_fast(PyObject* seq) {
  if (!fast_paths_enabled() || !R_PyNone) return nullptr;
  PyObject* const* items;
  Py_ssize_t n;
  // An empty sequence has no first item to choose a type by. A leading None names no type either:
  // [None, 1.0] gives null here, though sequence_to_r_vec_fast takes it with TYPE_NUMERIC.
  if (!items_of(seq, &items, &n) || n == 0) return nullptr;
  PyObject* first = items[0];
  int code;
  if (is_exact_float(first)) code = TYPE_NUMERIC;
  else if (is_exact_int(first)) code = TYPE_LONG;
  else if (is_bool(first)) code = TYPE_LOGICAL;
  else return nullptr;
  return sequence_to_r_vec_fast(seq, code);
}

}  // namespace vq
