// numpy arrays to R vectors and matrices through the buffer protocol: one
// pass over the array's memory instead of one Python object per element.
// The results equal those of the element-by-element path (the helper
// namespace's tolist() of the array, converted item by item):
//
//   numpy dtype                         R result
//   bool                                logical
//   int8 ... int64, uint8 ... uint64    integer, when every value fits R's
//                                       integer range (otherwise not handled
//                                       here: the slow path gives doubles)
//   float32, float64                    double (NaN stays NaN, bit for bit)
//   complex64, complex128               complex
//   object holding only exact str       character, marked UTF-8
//
// Anything else (float16, long double, complex256, strings of fixed width,
// dates, object arrays holding other objects, byte-swapped or non-native
// data, subclasses of ndarray) is not handled here.
#pragma once
#include <Rinternals.h>

#include "../binding/py_types.h"

namespace vq {
// What one element of a buffer is, read from its struct format: a one-item
// format of native size and byte order.
enum class buffer_element { boolean, signed_int, unsigned_int, real, complex, object };

// The element kind of a buffer with `format` (null: unsigned bytes) and
// `itemsize`; false for any other format.
bool buffer_element_of(const char* format, Py_ssize_t itemsize, buffer_element* kind);

// The R value for the exact numpy.ndarray `obj` with container code 140
// (at most one dimension: a vector) or 220 (two dimensions: a matrix with
// a dim attribute); null when the fast path does not apply.
SEXP numpy_to_r_fast(PyObject* obj, int container);

// The character vector of the exact, one-dimensional numpy object array
// `obj` when it holds only exact str objects and None (NA), at least one
// str; null for any other array or value.
SEXP numpy_strings_to_r(PyObject* obj);
}  // namespace vq
