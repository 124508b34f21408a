// The Python-to-R dispatchers.  py_to_r hands an object to R as a handle or
// converts it: scalars here, everything else by its container code through
// the converter table (converters.h), recursively through py_to_r_inner.
// py_to_r__ is the typecasting variant, which sends what it does not
// recognise through the helper namespace's __R__.to_r first.
#include <climits>

#include "../R_Run_Fun/r_function_object.h"
#include "../binding/helper_table.h"
#include "../binding/lifecycle.h"
#include "../binding/py_call.h"
#include "../binding/py_error.h"
#include "../binding/refs.h"
#include "../core/errors.h"
#include "../core/r_util.h"
#include "../vocabulary/codes.h"
#include "../vocabulary/handles.h"
#include "converters.h"
#include "internal.h"
#include "py_to_r.h"

namespace {

using vq::p2r::text_view;

// The length check comes first because mkchar_view expects a checked view. The allocations then
// run under unwind protection, with the vector protected while its string is made.
SEXP scalar_text(const text_view& v, cetype_t enc) {
  vq::p2r::check_r_length(v);
  return vq::unwind_protect([&] {
    SEXP out = Rf_protect(Rf_allocVector(STRSXP, 1));
    SET_STRING_ELT(out, 0, vq::p2r::mkchar_view(v, enc));
    Rf_unprotect(1);
    return out;
  });
}

// A Python scalar of the exact int, float, byte-string or unicode type as
// an R vector of length 1; null for any other object.  Byte strings give
// unmarked strings read in the native encoding, unicode strings UTF-8
// marked ones.
SEXP scalar_to_r(PyObject* obj) {
  vq::plain_number number = vq::plain_number_of(obj);
  if (number.kind != vq::plain_number::none)
    return vq::unwind_protect([&] { return number.make(); });
  if (vq::is_exact_int(obj)) {
    // Beyond R's integer range an int is a double, never NA.
    int overflow = 0;
    long v = PyLong_AsLongAndOverflow(obj, &overflow);
    if (v == -1 && !overflow && PyErr_Occurred()) vq::throw_python_error();
    bool rounded = false;
    double d = vq::p2r::int_to_double(obj, &rounded);
    if (rounded) vq::p2r::warn_rounded_ints();
    return vq::safe[c_to_r_double](d);
  }
  text_view v;
  if (vq::is_exact_bytes(obj) && vq::p2r::bytes_as_raw()) return vq::p2r::bytes_to_raw(obj);
  if (vq::p2r::bytes_view(obj, &v)) return scalar_text(v, CE_NATIVE);
  vq::py_ref keep;
  if (vq::p2r::unicode_view(obj, &v, &keep)) return scalar_text(v, CE_UTF8);
  return nullptr;
}

}  // namespace

namespace vq {

plain_number plain_number_of(PyObject* obj) {
  plain_number n;
  if (is_exact_float(obj)) {
    n.kind = plain_number::real;
    n.d = PyFloat_AsDouble(obj);
  } else if (is_exact_int(obj)) {
    int overflow = 0;
    long v = PyLong_AsLongAndOverflow(obj, &overflow);
    if (v == -1 && !overflow && PyErr_Occurred()) {
      PyErr_Clear();  // scalar_to_r reads it again and raises
      return n;
    }
    if (!overflow && v >= -INT_MAX && v <= INT_MAX) {
      n.kind = plain_number::integer;
      n.i = static_cast<int>(v);
    }
  }
  return n;
}

SEXP plain_number::make() const { return kind == integer ? c_to_r_integer(i) : c_to_r_double(d); }

}  // namespace vq

namespace {

// Callers check is_bool first, so the truth test only tells True from False.
SEXP logical_scalar(PyObject* obj) { return vq::safe[c_to_r_boolean](PyObject_IsTrue(obj)); }

void require_object(PyObject* obj, const char* fn) {
  if (!obj) vq::stop("%s was given no Python object", fn);
}

}  // namespace

extern "C" {

SEXP py_to_r(PyObject* obj, int simplify, int convert) {
  require_object(obj, "py_to_r");
  vq::require_reference_objects();
  if (!convert) return py_class(obj);
  if (vq::is_none(obj)) return R_NilValue;
  if (vq::is_bool(obj)) return logical_scalar(obj);
  return vq::classed_conversion("ValueError", "py_to_r",
                                [obj, simplify] { return py_to_r_inner(obj, simplify); });
}

SEXP py_to_r_inner(PyObject* obj, int simplify) {
  require_object(obj, "py_to_r_inner");
  if (SEXP scalar = scalar_to_r(obj)) return scalar;
  // A user's vq_to_r() method comes before the package's conversions.
  if (SEXP value = vq::p2r::user_method_value(obj, simplify)) return value;
  if (vq::p2r::is_exact_complex(obj)) return vq::p2r::complex_scalar(obj);
  if (vq::is_error_object(obj)) return py_error_to_r_error(obj);
  if (vq::p2r::bytes_as_raw() && vq::p2r::is_bytes_like(obj)) return vq::p2r::bytes_to_raw(obj);
  // What a unit converts on its way (a helper's data, a frame's columns)
  // is not the user's value: only the elements of lists, tuples and dicts
  // are.
  vq::p2r::unit_conversion unit;
  if (vq::p2r::is_classed(obj)) return vq::p2r::classed_to_r(obj);
  simplify = simplify != 0;
  const int code = py_get_container_type(obj);
  if (code == CONTAINER_LIST || code == CONTAINER_TUPLE || code == CONTAINER_DICT) unit.release();
  switch (code) {
#define VQ_P2R_CASE(container, unit, converter) \
  case container:                               \
    return vq::p2r::converter(obj, simplify, code);
    VQ_PY_TO_R_CONVERTERS(VQ_P2R_CASE)
#undef VQ_P2R_CASE
    default:
      // An R function sent to Python comes back as itself.
      if (SEXP fn = vq::r_function_of(obj)) return fn;
      if (SEXP v = vq::p2r::pandas_vector_to_r(obj)) return v;
      return py_class(obj);
  }
}

PyObject* py_to_r_typecast(PyObject* obj, int flag) {
  require_object(obj, "py_to_r_typecast");
  if (!PY_To_R_Typecast || !use_PY_To_R_Typecast)
    vq::stop("the typecast function __R__.to_r is not bound (init_Vantorq_External_References)");
  vq::py_ref args(PyTuple_New(2));
  if (!args) vq::throw_python_error();
  Py_IncRef(obj);
  PyTuple_SetItem(args.get(), 0, obj);
  PyTuple_SetItem(args.get(), 1, PyBool_FromLong(flag != 0));
  vq::py_ref result = vq::call_object(PY_To_R_Typecast, args.get(), nullptr);
  vq::closing_run();
  if (result) return result.release();
  vq::py_ref message(PyUnicode_FromString("while typecasting from Python to R"));
  if (!message) vq::throw_python_error();
  return vq::call_helper(vq::helper::Vantorq_Error, std::move(message)).release();
}

SEXP py_to_r__(PyObject* obj, int simplify, int convert) {
  require_object(obj, "py_to_r__");
  vq::require_reference_objects();
  if (vq::is_none(obj)) return R_NilValue;
  simplify = simplify != 0;
  if (convert) {
    if (vq::is_bool(obj)) return logical_scalar(obj);
    if (SEXP scalar = scalar_to_r(obj)) return scalar;
    if (vq::p2r::is_exact_complex(obj)) return vq::p2r::complex_scalar(obj);
    if (vq::is_exact_tuple(obj)) {
      if (!simplify) return py_tuple_to_r_list(obj, 0);
      int t = PyTuple_AllSameType(obj);
      if (t < 0) return py_tuple_to_r_list(obj, simplify);
      return t == TYPE_NONE ? R_NilValue : py_tuple_to_r_vec(obj, t);
    }
    if (vq::is_exact_list(obj)) {
      if (!simplify) return py_list_to_r_list(obj, 0);
      int t = PyList_AllSameType(obj);
      if (t < 0) return py_list_to_r_list(obj, simplify);
      return t == TYPE_NONE ? R_NilValue : py_list_to_r_vec(obj, t);
    }
    if (vq::is_exact_dict(obj)) {
      if (!simplify) return py_dict_to_r_list(obj, 0);
      int t = PyDict_AllSameType(obj);
      if (t < 0) return py_dict_to_r_list(obj, simplify);
      return t == TYPE_NONE ? R_NilValue : py_dict_to_r_vec(obj, t);
    }
    if (Py_Array_Check(obj)) return py_array_to_r_array(obj);
    if (Py_Slam_Check(obj)) return py_slam_to_r_slam(obj);
    if (Py_DataFrame_Check(obj)) return py_df_to_r_df(obj);
  }
  if (vq::is_error_object(obj)) return py_error_to_r_error(obj);
  if (vq::p2r::bytes_as_raw() && vq::p2r::is_bytes_like(obj)) return vq::p2r::bytes_to_raw(obj);
  vq::py_ref cast(py_to_r_typecast(obj, convert));
  return py_to_r(cast.get(), simplify, convert);
}

}  // extern "C"
