// Running Python statements in __main__ and reporting only whether they
// succeeded.
#include <Rinternals.h>

#include "../binding/api_table.h"
#include "../binding/interrupts.h"
#include "../binding/lifecycle.h"
#include "../binding/py_call.h"
#include "../binding/py_error.h"
#include "../binding/py_ref.h"
#include "../core/entry.h"
#include "../core/r_util.h"
#include "code_text.h"
#include "user_call.h"

extern "C" {

SEXP py_run_simple_string(SEXP code) {
  VQ_BEGIN
  std::string text = vq::string_arg(code, "code");
  vq::require_interpreter();
  int rc = 0;
  {
    vq::interrupt_scope interruptible;
    // PyRun_SimpleString, except that Ctrl-C is R's interrupt rather than a
    // printed traceback.
    PyObject* globals = vq::main_dict();
    vq::py_ref result(PyRun_StringFlags(text.c_str(), Py_file_input, globals, globals, nullptr));
    if (!result) {
      if (vq::take_keyboard_interrupt()) {
        vq::closing_run();
        vq::throw_keyboard_interrupt();
      }
      PyErr_Print();
      rc = -1;
    }
  }
  vq::closing_run();
  return c_to_r_integer(rc);
  VQ_END
}

SEXP py_run_string_single_input(SEXP code) {
  VQ_BEGIN
  std::string text = vq::string_arg(code, "code");
  vq::require_interpreter();
  vq::interrupt_scope interruptible;
  PyObject* globals = vq::main_dict();
  vq::py_ref result(PyRun_StringFlags(text.c_str(), Py_single_input, globals, globals, nullptr));
  // A failure prints its traceback, as a run of statements does; Ctrl-C is
  // R's interrupt.
  if (!result) {
    if (vq::take_keyboard_interrupt()) {
      vq::closing_run();
      vq::throw_keyboard_interrupt();
    }
    vq::print_python_error();
  }
  vq::closing_run();
  return c_to_r_integer(result ? 0 : -1);
  VQ_END
}

// Runs statements for the R user: a Python exception becomes an R condition
// of class "vantorq_python_error".  Returns NULL invisibly from R.
SEXP vq_run_statements(SEXP code) {
  VQ_BEGIN
  std::string text = vq::code_text(code, "'code' must be a character vector");
  vq::source_scope source(text);
  vq::require_interpreter();
  auto scope = vq::user_call::plain_handles();
  PyObject* globals = vq::main_dict();
  vq::py_ref result(vq::run_code(text.c_str(), Py_file_input, globals, globals));
  if (!result) vq::throw_python_error(vq::take_python_error());
  return R_NilValue;
  VQ_END
}

}  // extern "C"
