#include <R_ext/Utils.h>

#include <climits>
#include <cstring>
#include <string>

#include "../binding/lifecycle.h"
#include "../binding/py_error.h"
#include "../binding/refs.h"
#include "../binding/str_layout.h"
#include "../core/conversion_scope.h"
#include "../core/errors.h"
#include "../core/r_util.h"
#include "../binding/py_call.h"
#include "internal.h"
#include "py_to_r.h"

namespace vq {
namespace p2r {

// The string is made on first use and kept until the interpreter generation changes. Callers
// borrow the pointer, as call_method0 does, and must not release it.
PyObject* attr_name::get() {
  unsigned gen = interpreter_generation();
  if (!obj_ || generation_ != gen) {
    // A name made by an earlier interpreter died with it: nothing to release.
    obj_ = PyInternalString_FromString(text_);
    generation_ = gen;
    if (!obj_) {
      take_python_error();
      stop("could not make the attribute name '%s'", text_);
    }
  }
  return obj_;
}

py_ref call_method0(PyObject* obj, attr_name& name) {
  py_ref method(PyObject_GetAttr(obj, name.get()));
  if (!method) {
    take_python_error();
    return method;
  }
  py_ref result;
  // The API entry may be null, so it is tested first. PyObject_Call needs a real tuple even for no
  // arguments; if that tuple cannot be made, result stays empty and the exception is taken below.
  if (PyObject_CallObject) {
    result.reset(PyObject_CallObject(method.get(), nullptr));
  } else {
    py_ref no_args(PyTuple_New(0));
    if (no_args) result.reset(PyObject_Call(method.get(), no_args.get(), nullptr));
  }
  if (!result) take_python_error();
  return result;
}

// -1 stands for an empty result, a non-integer and an overflow such as 2**70, and is also what a
// genuine -1 returns, so callers cannot tell these apart.
long result_as_long(const py_ref& result) {
  if (!result) return -1;
  int overflow = 0;
  long v = PyLong_AsLongAndOverflow(result.get(), &overflow);
  if (overflow) return -1;
  if (v == -1 && PyErr_Occurred()) {
    discard_python_error();
    return -1;
  }
  return v;
}

bool bytes_view(PyObject* o, text_view* out) {
  if (!is_exact_bytes(o)) return false;
  char* data = nullptr;
  Py_ssize_t size = 0;
  auto as_string_and_size =
      PyBytes_AsStringAndSize ? PyBytes_AsStringAndSize : PyString_AsStringAndSize;
  if (as_string_and_size) {
    // Asking for the size lets embedded NUL bytes through: b"a\0b" gives size 3.
    if (as_string_and_size(o, &data, &size) != 0) throw_python_error();
  } else {
    data = PyBytes_AsString(o);
    if (!data) throw_python_error();
    size = static_cast<Py_ssize_t>(std::char_traits<char>::length(data));
  }
  out->data = data;
  out->size = size;
  return true;
}

bool unicode_view(PyObject* o, text_view* out, py_ref* keep) {
  if (!is_exact_unicode(o)) return false;
  if (size_t header = ascii_header()) {
    Py_ssize_t size = 0;
    if (const char* data = ascii_chars(o, header, &size)) {
      out->data = data;
      out->size = size;
      return true;
    }
  }
  if (PyUnicode_AsUTF8AndSize) {
    Py_ssize_t size = 0;
    const char* data = PyUnicode_AsUTF8AndSize(o, &size);
    if (!data) throw_python_error();  // e.g. a lone surrogate
    out->data = data;
    out->size = size;
    return true;
  }
  // Interpreters without a cached UTF-8 form: a temporary byte string.
  keep->reset(PyUnicode_AsUTF8String(o));
  if (!*keep) throw_python_error();
  // The view now points into the bytes object held by keep, so the caller must hold keep until the
  // text has been copied.
  return bytes_view(keep->get(), out);
}

void check_r_length(const text_view& v) {
  if (v.size > INT_MAX) stop("a string of %ld bytes is too long for R", static_cast<long>(v.size));
  // R's strings cannot hold NUL: said here, where it is a conversion error,
  // in R's own words (NUL shown as \0).
  if (v.size && std::memchr(v.data, 0, static_cast<size_t>(v.size))) {
    std::string shown(v.data, static_cast<size_t>(v.size > 200 ? 200 : v.size));
    for (size_t pos = shown.find('\0'); pos != std::string::npos; pos = shown.find('\0', pos + 2))
      shown.replace(pos, 1, "\\0");
    stop("embedded nul in string: '%s%s'", shown.c_str(), v.size > 200 ? "..." : "");
  }
}

SEXP mkchar_view(const text_view& v, cetype_t enc) {
  return Rf_mkCharLenCE(v.data, static_cast<int>(v.size), enc);
}

SEXP convert_element(PyObject* item, int simplify) {
  if (is_none(item)) return R_NilValue;
  if (is_bool(item)) return safe[c_to_r_boolean](PyObject_IsTrue(item));
  return py_to_r_inner(item, simplify);
}

void helper_failed(const char* helper) {
  throw_python_error(last_python_error(), std::string(helper) + " failed");
}

void helper_not_dict(const char* helper, PyObject* got) {
  if (is_error_object(got)) {
    // A value without an R form (the helper says why), or a call that
    // could not be made (a missing or uncallable helper): the R interface
    // raises it as a conversion error.
    if (for_interface()) throw_error_object(got);
    auto text_attr = [got](const char* attr) {
      std::string text;
      py_ref v(PyObject_GetAttrString(got, attr));
      text_view view;
      py_ref keep;
      if (v && (unicode_view(v.get(), &view, &keep) || bytes_view(v.get(), &view)))
        text.assign(view.data, static_cast<size_t>(view.size));
      discard_python_error();
      return text;
    };
    std::string type = text_attr("error_type");
    std::string message = text_attr("message");
    stop("%s failed: %s: %s", helper, type.c_str(), message.c_str());
  }
  stop("%s returned an object of type '%s', not a dict", helper, type_name(got));
}

void set_class(SEXP x, const char* cls) {
  protect_scope protect;
  // Rf_mkString allocates and may start a garbage collection, so x is protected first.
  protect(x);
  SEXP name = protect(safe[Rf_mkString](cls));
  safe[Rf_setAttrib](x, R_ClassSymbol, name);
}

int depth_guard::depth_ = 0;

namespace {
// Each level holds a protected R value or two, and R's protection stack
// (50000 entries by default) must not overflow: its error would unwind
// past this library's frames.
const int k_max_depth = 10000;
}  // namespace

// Depths 1 to 64 pass unchecked, 65 is the first to be tested, and 10001 is refused.
depth_guard::depth_guard() {
  // Shallow values never pay for the checks.
  if (++depth_ > 64) {
    try {
      if (depth_ > k_max_depth)
        stop("the value is nested too deeply to convert to R (more than %d levels)", k_max_depth);
      safe[R_CheckStack]();
    } catch (...) {
      // A constructor that throws gets no destructor call, so the count is taken back here.
      --depth_;
      throw;
    }
  }
}

}  // namespace p2r
}  // namespace vq
