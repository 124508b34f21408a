// Python lists and tuples of floats, ints or bools (None standing for NA)
// to R vectors in one pass over the sequence's item array, reading each
// item without a call into the interpreter.  The results equal those of
// the general path (common element type, then item by item); anything the
// fast path is not sure about is left to the general path.
#pragma once
#include <Rinternals.h>

#include "../binding/py_types.h"

namespace vq {
// For py_list_to_r_list_simplify and its tuple twin: the atomic R vector
// when the first item is a float, an int or a bool and every later item is
// of that same exact type or None; null otherwise.
SEXP sequence_to_r_fast(PyObject* seq);
// For py_list_to_r_vec and py_tuple_to_r_vec with element type code 10,
// 12, 13 or 14: the vector when every item is None or of the exact type of
// the code (bool, int, float); null otherwise.
SEXP sequence_to_r_vec_fast(PyObject* seq, int code);
}  // namespace vq
