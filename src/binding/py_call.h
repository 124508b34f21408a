// Reaching __main__ from the library: finding Python objects by a name
// written in Python (any expression, evaluated in the namespace of __main__)
// and calling them, running code there with its compile cache, and the small
// object tests that go with it.
#pragma once
#include <Rinternals.h>

#include <string>

#include "lifecycle.h"
#include "py_ref.h"
#include "py_types.h"

extern "C" {
// New reference to the value of `name` evaluated in __main__.  Never null:
// a failed evaluation raises the R error "'<name>' could not be found!".
PyObject* py_get_py_obj(const char* name);

// Calls the object `name` evaluates to.  Takes over `args` (a tuple) and
// `kwargs` (a dict or null) in every outcome.  Returns the result, null when
// the call raised (the exception is read and kept as the last Python
// error), or an error object when the callee is missing or not callable.
PyObject* python_call(const char* name, PyObject* args, PyObject* kwargs);
PyObject* Py_call_1_arg(const char* name, PyObject* a1);
PyObject* Py_call_2_args(const char* name, PyObject* a1, PyObject* a2);
PyObject* Py_call_3_args(const char* name, PyObject* a1, PyObject* a2, PyObject* a3);
PyObject* Py_call_4_args(const char* name, PyObject* a1, PyObject* a2, PyObject* a3, PyObject* a4);

// A new error object of the helper namespace (__R__.Vantorq_Error()) with
// the attributes message, domain and error_type set.
PyObject* Python_error(const char* message, const char* domain, const char* error_type);
}

namespace vq {
// What PyRun_StringFlags(text, start, globals, locals, no flags) does, with
// the code compiled once per text and start symbol and evaluated afresh
// each time.  A new reference, or null with the exception pending.
PyObject* run_code(const char* text, int start, PyObject* globals, PyObject* locals);

// Evaluates `text` as an expression in __main__ (compiled once and cached,
// evaluated afresh each time, so a redefined name is seen).  Returns null
// when the evaluation raised; the exception is then read and kept as the
// last Python error.  No closing run.
py_ref eval_in_main(const char* text);

// Calls `callee` with a tuple and an optional dict, neither taken over.
// On failure the exception is read, kept, and null is returned.
py_ref call_object(PyObject* callee, PyObject* args, PyObject* kwargs);

// True when `o` is an instance of the helper namespace's error class.
bool is_error_object(PyObject* o);

// Raises an error object as the conversion error it stands for:
// "<domain>: <error_type>: <message>", with its type and domain.
[[noreturn]] void throw_error_object(PyObject* o);

// Type name of an object, as its type states it.
inline const char* type_name(PyObject* o) { return Py_TYPE(o)->tp_name; }
}  // namespace vq
