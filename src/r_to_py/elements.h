// Building blocks shared by the R-to-Python converters: one R element into
// one Python object, atomic vectors into Python lists, and the checks that
// turn a failed Python constructor into an R error.
#pragma once
#include <Rinternals.h>

#include "../binding/py_ref.h"
#include "../vocabulary/options.h"

namespace vq {
namespace r2p {

// A new reference to None.
PyObject* new_none();

// Whether strings become unicode objects (else byte strings).
inline bool strings_as_unicode() { return GLOPT_CHARACTER_TO_UNICODE != 0; }

// The Python string of one CHARSXP: a unicode object or a byte string of
// its UTF-8 text; None for NA.  Null when the constructor failed (the
// Python exception is then pending).
PyObject* string_of(SEXP chr, bool unicode);

// The same with the compact str header size found by ascii_header() (0
// when unknown or for byte strings), for loops that read it once.
PyObject* string_of(SEXP chr, bool unicode, size_t header);

// The elements of a character vector in memory, or null for an ALTREP
// vector that makes them on demand.  An ALTREP wrapper (what setting an
// attribute on a shared vector makes) has those of the vector it wraps,
// which holds them for as long as the wrapper lives.
inline const SEXP* string_elements(SEXP x) {
  if (!ALTREP(x)) return STRING_PTR_RO(x);
  return static_cast<const SEXP*>(DATAPTR_OR_NULL(x));
}

// Reads the pending Python exception and throws it as an R error naming
// element i (0-based) of the conversion `where`.
[[noreturn]] void element_failed(const char* where, R_xlen_t i);

// Containers of n slots; an R error when they cannot be made.
py_ref new_list(R_xlen_t n);
py_ref new_tuple(R_xlen_t n);

// The labels of a factor as an R character vector (as.character, evaluated
// once); unprotected.  An R error when the evaluation fails.
SEXP factor_labels(SEXP x);

// A new list holding element i of the atomic vector x, converted by the
// element type code `type` (TYPE_LOGICAL ... TYPE_UNICODE, TYPE_FACTOR), at
// position i.  `where` names the conversion in error messages.  Any other
// code (a raw or expression vector) raises the vector shape's error.
py_ref atomic_to_list(SEXP x, int type, const char* where);

// Element i of an atomic vector of logical, integer, double or character
// storage as one Python object (strings by `unicode`); null when the
// constructor failed.
PyObject* atomic_element(SEXP x, R_xlen_t i, bool unicode);

// Element i of a generic list or expression vector.  For any other value
// R's own error on element access is raised (unwind-protected).
SEXP list_element(SEXP x, R_xlen_t i);

// The elements of x, converted as above, stored into `target` (a fresh list or tuple of at least
// Rf_xlength(x) slots) with its stealing setter.  Strings use `unicode`.
// Handles logical, integer, double and character storage only.
enum class seq_kind { list, tuple };
void fill_atomic(PyObject* target, seq_kind kind, SEXP x, bool unicode, const char* where);

// Guards the C stack against values nested too deeply to convert.
class depth_guard {
 public:
  depth_guard();
  ~depth_guard();
  depth_guard(const depth_guard&) = delete;
  depth_guard& operator=(const depth_guard&) = delete;
};

}  // namespace r2p
}  // namespace vq
