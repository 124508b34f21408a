// Shared pieces of the Python-to-R converters: cached attribute names,
// no-argument method calls, zero-copy views of string data, the per-element
// rule of the containers, and the errors raised when a helper of the
// Python side fails.
#pragma once
#include <Rinternals.h>

#include "../binding/api_table.h"
#include "../binding/helper_table.h"
#include "../binding/py_ref.h"
#include "../binding/py_types.h"

namespace vq {
class conversion_scope;
namespace p2r {

// An attribute name made once per interpreter and kept (a Python string
// object of the interpreter's native string type).
class attr_name {
 public:
  explicit constexpr attr_name(const char* text) : text_(text) {}
  // Borrowed; raises an R error when the name cannot be made.
  PyObject* get();
  const char* text() const { return text_; }

 private:
  const char* text_;
  PyObject* obj_ = nullptr;
  unsigned generation_ = 0;
};

// obj.<name>() with no arguments.  Null when the lookup or the call raised;
// the exception is then read and kept as the last Python error.
py_ref call_method0(PyObject* obj, attr_name& name);

// A method result read as a C long: -1 when it is null or not an integer
// in the range of a C long (nothing is left pending).
long result_as_long(const py_ref& result);

// Bytes of the string object `o` without copying: the bytes of a byte
// string, or the UTF-8 encoding of a unicode string (kept by the object
// itself).  `keep` holds a temporary where the interpreter offers no cached
// encoding.  Returns false (nothing pending) when `o` is neither; raises
// the Python exception when a unicode string cannot be encoded.
struct text_view {
  const char* data;
  Py_ssize_t size;
};
bool bytes_view(PyObject* o, text_view* out);
bool unicode_view(PyObject* o, text_view* out, py_ref* keep);

// Raises an R error for a text longer than an R string can be.
void check_r_length(const text_view& v);
// A CHARSXP of a checked view.  Allocates: run it under unwind protection.
SEXP mkchar_view(const text_view& v, cetype_t enc);

// The conversion of one element of a container, and of the plain data a
// shape converter gets back from Python: None gives R NULL, True and False
// a logical scalar, anything else py_to_r_inner(item, simplify).
// Unprotected result.
SEXP convert_element(PyObject* item, int simplify);

// The names of a dict's entries from the list of its keys, ready for R's
// names setter: a character vector when every key is a string (str keys
// marked UTF-8, bytes keys native), else an R list of the converted keys
// (None gives NULL, bools logicals, others py_to_r_inner(key, 0)), which the
// setter turns into texts.  Unprotected.
SEXP dict_key_names(PyObject* keys);

// Throws the R error reporting that `helper` failed; it carries the type
// and message of the Python exception kept by the failed call.
[[noreturn]] void helper_failed(const char* helper);
// Throws the R error reporting that `helper` returned `got` where a dict
// was needed (an error object of the helper namespace reports its message).
[[noreturn]] void helper_not_dict(const char* helper, PyObject* got);

// Pieces of the shape converters (library_shapes.cpp), which the units'
// files share.  __R__.<h>(obj) and obj.to_r(), which must give a dict (an
// R error naming the helper otherwise):
py_ref helper_dict(helper h, PyObject* obj);
py_ref to_r_dict(PyObject* obj);
// A dict converted as an R list.
SEXP dict_to_r_list(const py_ref& dict, int simplify);
// x with the class attribute `cls`.
SEXP with_class(SEXP x, const char* cls);
// True (after printing `message`) for a null object.
bool null_object(PyObject* obj, const char* message);
// Plain data converted and handed to the post-processing hook `hook`; with
// `dims_of` (the shape's name), data whose values no longer fill its dim
// come back as the values themselves, with a warning.
SEXP postprocess(const py_ref& data, int simplify, const char* hook,
                 const char* dims_of = nullptr);
// A hook converter fed by obj.to_r(): a null object or a failed to_r() is
// reported on the console and gives R NULL (an R error for the R
// interface).
SEXP hook_from_to_r(PyObject* obj, const char* null_message, int simplify, const char* hook,
                    const char* dims_of = nullptr);
// An element type code read from obj._r_type(): -1 when the method fails
// or gives something other than an int (sequences.cpp).
int r_type_code(PyObject* obj);

// Sets the class attribute of x to the single name `cls`.
void set_class(SEXP x, const char* cls);

// Complex numbers (complex.cpp).  complex_of reads obj.real and obj.imag,
// which every Python number has; it raises the Python error otherwise.
bool is_exact_complex(PyObject* obj);
Rcomplex complex_of(PyObject* obj);
SEXP complex_scalar(PyObject* obj);

// A named tuple or structure sequence as a named R list (its elements
// converted with `simplify`); null for a plain tuple or any other tuple
// subclass (named_tuples.cpp).
SEXP named_tuple_to_r(PyObject* tuple, int simplify);

// A one-dimensional pandas object (Series, Index, Categorical, extension
// arrays) converted as a data frame column would be; null for any other
// object, which stays a Python object (pandas_vectors.cpp).
SEXP pandas_vector_to_r(PyObject* obj);

// Python ints beyond R's integer range (big_ints.cpp).  Such an int
// becomes a double: int_to_double gives its value and sets `rounded` when
// the double differs from the int (past 2^53); an int beyond the double
// range is a conversion error naming its size.  warn_rounded_ints() gives
// the warning a conversion gives once when some value was rounded.
bool int_in_r_range(PyObject* obj);
double int_to_double(PyObject* obj, bool* rounded);
void warn_rounded_ints();
extern const char k_rounded_ints[];

// Byte strings at the R interface (raw_bytes.cpp): whether bytes and
// bytearray objects become raw vectors now, and the raw vector of one.
bool bytes_as_raw();
bool is_bytes_like(PyObject* obj);
SEXP bytes_to_raw(PyObject* obj);

// The helper namespace's R values with attributes (classed.cpp).
bool is_classed(PyObject* obj);
SEXP classed_to_r(PyObject* obj);

// Users' vq_to_r() methods (user_methods.cpp).  user_method_value gives
// the R value the user's method for obj's type makes, or null when no
// method applies (outside the R interface, under convert = FALSE, for the
// built-in types, within a unit's converter, or when none is defined).
SEXP user_method_value(PyObject* obj, int simplify);
// While alive, what converts on the way consults no user method (what a
// unit's converter converts for its own work, dict keys), until release():
// the elements of lists, tuples and dicts are the user's values again.
// Values converted by calls that R code makes meanwhile are not affected.
class unit_conversion {
 public:
  unit_conversion();
  ~unit_conversion();
  unit_conversion(const unit_conversion&) = delete;
  unit_conversion& operator=(const unit_conversion&) = delete;
  void release();

 private:
  const conversion_scope* saved_;
};

// Counts the nesting of container conversions: past a fixed depth, and
// when R's C stack runs short, the conversion ends in an R error instead of
// overflowing R's protection stack or the C stack.
class depth_guard {
 public:
  depth_guard();
  ~depth_guard() { --depth_; }
  depth_guard(const depth_guard&) = delete;
  depth_guard& operator=(const depth_guard&) = delete;

 private:
  static int depth_;
};

}  // namespace p2r
}  // namespace vq
