// Evaluating Python source with its value, its assigned variables or an
// error record returned to R.
#include <Rinternals.h>

#include <string>

#include "../R_Run_Fun/r_services.h"
#include "../binding/api_table.h"
#include "../binding/interrupts.h"
#include "../binding/lifecycle.h"
#include "../binding/py_call.h"
#include "../binding/py_error.h"
#include "../binding/py_ref.h"
#include "../binding/refs.h"
#include "../core/entry.h"
#include "../core/r_util.h"
#include "../py_to_r/py_to_r.h"
#include "user_call.h"

namespace {
const char k_domain[] = "PyRunString;Vantorq_Run_String";

// An error record whose texts are UTF-8 (exception messages may hold any
// character).
SEXP utf8_error_record(const std::string& message, const std::string& type) {
  vq::protect_scope protect;
  SEXP rec = protect(R_error("", k_domain, ""));
  SET_VECTOR_ELT(rec, 0, vq::text_string_utf8(message, "a Python error message"));
  SET_VECTOR_ELT(rec, 2, vq::text_string_utf8(type, "a Python error type"));
  return rec;
}
}  // namespace

extern "C" {

SEXP Vantorq_Run_String(SEXP code, SEXP start, SEXP convert, SEXP merge, SEXP override_,
                        SEXP return_mode, SEXP simplify) {
  VQ_BEGIN
  std::string text = vq::string_arg(code, "code");
  int start_symbol = vq::int_arg(start, "start");
  int f_convert = vq::flag_arg(convert, "convert");
  int f_merge = vq::flag_arg(merge, "merge");
  int f_override = vq::flag_arg(override_, "override");
  int mode = vq::int_arg(return_mode, "return_mode");
  int f_simplify = vq::flag_arg(simplify, "simplify");
  if (start_symbol != Py_single_input && start_symbol != Py_file_input &&
      start_symbol != Py_eval_input)
    vq::stop(
        "the start symbol must be 256 (single statement), 257 (statements) or 258 "
        "(expression), not %d",
        start_symbol);
  vq::require_reference_objects();
  auto scope = vq::user_call::plain_handles();
  PyObject* globals = vq::main_dict();
  vq::py_ref locals(PyDict_New());
  if (!locals) vq::throw_python_error();
  vq::py_ref result(PyRun_StringFlags(text.c_str(), start_symbol, globals, locals.get(), nullptr));
  vq::python_exception failure;
  if (!result) failure = vq::take_python_error();

  if (mode > 1 && result) {
    if (f_merge && PyDict_Merge(globals, locals.get(), f_override) == -1) {
      vq::take_python_error();
      PyDict_Clear(locals.get());
      return R_error("the dictionaries could not be merged\n", k_domain, "SyntaxError");
    }
    if (PyDict_Size(locals.get()) > 0) return py_to_r(locals.get(), f_simplify, f_convert);
    return R_NilValue;
  }
  // The variables the code assigned are dropped.
  PyDict_Clear(locals.get());
  if (!result) return utf8_error_record(failure.message(), failure.type());
  if (mode == 0) return R_NilValue;
  vq::sole_result fresh(result.get());
  return py_to_r(result.get(), f_simplify, f_convert);
  VQ_END
}

SEXP Test_Python_error(SEXP message) {
  VQ_BEGIN
  std::string text = vq::string_arg(message, "message");
  vq::require_reference_objects();
  vq::py_ref err(Python_error(text.c_str(), "domain", "error_tyoe"));
  return py_to_r(err.get(), 1, 1);
  VQ_END
}

// The condition of the last Python exception the library took (formatted
// now if it was not shown before), or NULL when there was none.
SEXP vq_last_python_error(void) {
  VQ_BEGIN
  const vq::python_exception& e = vq::last_python_error();
  if (!e.present()) return R_NilValue;
  vq::python_condition_texts texts = vq::python_condition(e, std::string());
  return vq::unwind_protect([&] { return vq::make_python_condition(texts); });
  VQ_END
}

// The exception of the condition just raised, as the R interface's
// object (R NULL when there is none): the condition's `exception`.
SEXP vq_condition_exception(void) {
  VQ_BEGIN
  vq::py_ref e(vq::take_condition_exception());
  if (!e || !vq::interpreter_running()) return R_NilValue;
  auto call = vq::user_call::wrapping_handles(false);
  return py_class(e.get());
  VQ_END
}

// Forgets the last Python exception: vq_last_python_error() then returns
// NULL until the next one.
SEXP vq_forget_last_python_error(void) {
  VQ_BEGIN
  vq::forget_last_python_error();
  return R_NilValue;
  VQ_END
}

}  // extern "C"
