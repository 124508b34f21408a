// Entry points through which R tests reach the dotted-name lookup and calls.
// Arguments are given as Python expression texts, evaluated in __main__;
// results come back as handles, so the objects themselves can be inspected
// from Python through the registry (__R__.namespace[id]).
// Compiled into the checking build only (-DVANTORQ_CHECKS, make test).
#ifdef VANTORQ_CHECKS
#include <Rinternals.h>

#include <string>
#include <vector>

#include "../binding/lifecycle.h"
#include "../binding/py_call.h"
#include "../binding/py_error.h"
#include "../binding/py_ref.h"
#include "../binding/refs.h"
#include "../core/entry.h"
#include "../core/errors.h"
#include "../core/r_util.h"
#include "../vocabulary/handles.h"

namespace {

// The value of one argument expression; a failed evaluation is raised as
// the Python error it was.
vq::py_ref argument(const std::string& text) {
  vq::py_ref value = vq::eval_in_main(text.c_str());
  vq::closing_run();
  if (!value) vq::throw_python_error(vq::last_python_error());
  return value;
}

// A handle for a call's result, or R NULL when the call raised.
SEXP handle_or_null(vq::py_ref result) {
  if (!result) return R_NilValue;
  return py_class(result.get());
}

}  // namespace

extern "C" {

SEXP Test_py_get_py_obj(SEXP name) {
  VQ_BEGIN
  std::string text = vq::string_arg(name, "name");
  vq::require_reference_objects();
  vq::py_ref value(py_get_py_obj(text.c_str()));
  return py_class(value.get());
  VQ_END
}

SEXP Test_python_call(SEXP name, SEXP args, SEXP kwargs) {
  VQ_BEGIN
  std::string callee = vq::string_arg(name, "name");
  std::string args_text = vq::string_arg(args, "args");
  vq::require_reference_objects();
  vq::py_ref positional = argument(args_text);
  if (!vq::is_tuple(positional.get())) vq::stop("'args' must evaluate to a tuple");
  vq::py_ref keywords;
  if (kwargs != R_NilValue) {
    keywords = argument(vq::string_arg(kwargs, "kwargs"));
    if (!vq::is_dict(keywords.get())) vq::stop("'kwargs' must evaluate to a dict");
  }
  return handle_or_null(
      vq::py_ref(python_call(callee.c_str(), positional.release(), keywords.release())));
  VQ_END
}

SEXP Test_Py_call_N(SEXP name, SEXP n, SEXP args) {
  VQ_BEGIN
  std::string callee = vq::string_arg(name, "name");
  int count = vq::int_arg(n, "n");
  if (count < 1 || count > 4) vq::stop("'n' must be between 1 and 4");
  if (TYPEOF(args) != STRSXP || Rf_xlength(args) < count)
    vq::stop("'args' must hold %d Python expressions", count);
  vq::require_reference_objects();
  std::vector<vq::py_ref> a;
  for (int i = 0; i < count; ++i) {
    if (STRING_ELT(args, i) == NA_STRING) vq::stop("'args' must not hold NA");
    a.push_back(argument(vq::utf8_of(STRING_ELT(args, i))));
  }
  const char* f = callee.c_str();
  PyObject* result = nullptr;
  switch (count) {
    case 1:
      result = Py_call_1_arg(f, a[0].release());
      break;
    case 2:
      result = Py_call_2_args(f, a[0].release(), a[1].release());
      break;
    case 3:
      result = Py_call_3_args(f, a[0].release(), a[1].release(), a[2].release());
      break;
    default:
      result = Py_call_4_args(f, a[0].release(), a[1].release(), a[2].release(), a[3].release());
      break;
  }
  return handle_or_null(vq::py_ref(result));
  VQ_END
}

}  // extern "C"

#endif  // VANTORQ_CHECKS
