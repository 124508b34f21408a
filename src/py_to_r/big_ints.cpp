// Python ints beyond R's integer range.  R has no 64-bit integers; such an
// int becomes a double, which holds every int up to 2^53 exactly and larger
// ones rounded (with one warning per conversion).  NA would lose the value.
#include <climits>
#include <cmath>
#include <string>

#include "../binding/api_table.h"
#include "../binding/py_error.h"
#include "../binding/py_ref.h"
#include "../binding/refs.h"
#include "../core/errors.h"
#include "../core/r_util.h"
#include "internal.h"

namespace vq {
namespace p2r {

const char k_rounded_ints[] = "integers beyond 2^53 were rounded to the nearest double";

bool int_in_r_range(PyObject* obj) {
  int overflow = 0;
  long v = PyLong_AsLongAndOverflow(obj, &overflow);
  if (v == -1 && !overflow && PyErr_Occurred && PyErr_Occurred()) {
    discard_python_error();
    return false;
  }
  return !overflow && v >= -INT_MAX && v <= INT_MAX;
}

namespace {
// The number of decimal digits of an int, for the message of one too large
// for a double ("about" when Python refuses to make its text).
std::string digits_of(PyObject* obj) {
  py_ref text(PyObject_Str(obj));
  Py_ssize_t n = 0;
  const char* c = text && PyUnicode_AsUTF8AndSize ? PyUnicode_AsUTF8AndSize(text.get(), &n) : nullptr;
  if (c) return std::to_string(c[0] == '-' ? n - 1 : n);
  discard_python_error();
  py_ref bits(PyObject_CallMethod(obj, "bit_length", nullptr));
  long b = bits ? PyLong_AsLong(bits.get()) : -1;
  discard_python_error();
  if (b < 0) return "many";
  return "about " + std::to_string(static_cast<long>(std::floor(b * 0.30102999566398120)) + 1);
}
}  // namespace

double int_to_double(PyObject* obj, bool* rounded) {
  double d = PyLong_AsDouble(obj);
  if (d == -1.0 && PyErr_Occurred()) {
    discard_python_error();
    throw conversion_error(
        format("a Python value of type 'int' with %s digits is beyond the range of an R double",
               digits_of(obj).c_str()),
        "int", "py_to_r");
  }
  // Every int below 2^53 is a double exactly; from there on, compare.
  if (std::fabs(d) >= 9007199254740992.0 && !*rounded) {
    py_ref back(PyLong_FromDouble(d));
    int same = back ? PyObject_RichCompareBool(back.get(), obj, 2 /* Py_EQ */) : -1;
    discard_python_error();
    if (same != 1) *rounded = true;
  }
  return d;
}

void warn_rounded_ints() { safe[Rf_warningcall](R_NilValue, "%s", k_rounded_ints); }

}  // namespace p2r
}  // namespace vq
