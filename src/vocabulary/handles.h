// Python objects held from R.  Objects without an R form stay alive in the
// registry __R__.namespace and R gets a handle (class "PythonObject") that
// names their id.  R objects of class "Vantorq_Object" stand for Python
// objects through a location text: a Python expression evaluated in
// __main__.
#pragma once
#include <Rinternals.h>

#include <string>

#include "../binding/py_types.h"

namespace vq {
// Whether `token` is the session pointer of the running interpreter.
bool session_is_live(SEXP token);
// Raises an R error unless x (an R object standing for a Python object)
// carries the session pointer of the running interpreter.
void check_session(SEXP x);
// The same check of a session token itself (the ".session" of an object).
void check_session_token(SEXP token);
// The Python object an R object of class "Vantorq_Object" stands for (a new
// reference): its session is checked, then its location is checked against
// the one form the package writes and resolved from the registry.  R errors
// for an object of another session, a location of another form, and one
// that names nothing.
PyObject* located_object(SEXP x);

// The R classes of the objects of obj's type: the qualified names
// ("<module>.<qualname>") of its MRO, made once per type and kept
// (unprotected use is safe).
SEXP type_classes(PyObject* obj);
// Registers `obj` (borrowed) and returns the R interface's object for it,
// never converted (a plain handle outside the R interface).  Unprotected.
SEXP held_object(PyObject* obj);
}  // namespace vq

extern "C" {
// The id the next registered object gets.  Never reset.  After the
// largest id (2^31 - 1) ids are reused: each new one is the lowest id not
// in the registry.
extern int objectCounter;

// Registers `obj` (borrowed) and returns a new, unprotected handle.
SEXP py_class(PyObject* obj);
// 1 for an R object of class "Vantorq_Object" (prefix test, S4 excluded).
int isVantorq_PyObject(SEXP x);
// The location text of x as UTF-8, or null when it has none.  Valid until
// control returns to R.
const char* r_get_py_object_location(SEXP x);

SEXP test_r_get_py_object_location(SEXP x);
const char* get_class_name(SEXP x);
const char* get_class_name_vec(SEXP x, R_xlen_t len);
// The two names above as R strings (NA for no name), for tests.
SEXP Test_get_class_name(SEXP x);
SEXP Test_get_class_name_vec(SEXP x);
SEXP vq_registry_size(void);
SEXP vq_set_handle_wrapper(SEXP fun);
SEXP vq_registry_drop(SEXP id);
SEXP vq_session_token(void);
SEXP vq_check_session(SEXP x);
#ifdef VANTORQ_CHECKS
SEXP Test_set_object_counter(SEXP value);
#endif
}
