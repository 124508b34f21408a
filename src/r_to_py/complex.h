// Conversions that only the package's R interface (vq_set, vq_call, vq_py
// and the object methods) asks for: while its entry points convert (a
// conversion scope is open, core/conversion_scope.h), values the low-level entry points refuse
// (complex vectors) are handed to their R hook instead.
#pragma once
#include <Rinternals.h>

#include "../binding/py_types.h"

namespace vq {
namespace r2p {

// The R value (already through its hook) to convert in place of x when
// the R interface has a form for it that the plain conversion lacks; R NULL
// when there is none.  Unprotected.
SEXP interface_value(SEXP x);

// A raw vector as one Python bytes object (a new reference).
PyObject* raw_to_bytes(SEXP x);

// The R error for a value that has no Python form; names its class.
[[noreturn]] void no_python_form(SEXP x);

}  // namespace r2p
}  // namespace vq
