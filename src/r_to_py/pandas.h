// An R data frame to a pandas DataFrame without one Python object per
// cell.  Double, integer and logical columns without NA go over as numpy
// arrays (through the numpy fast paths), character and factor columns as
// numpy object arrays of str and None built in one pass with a string memo,
// automatic row names as a RangeIndex; one helper call builds the frame.
// Any other column is converted as the element-by-element path converts it
// and then goes through the same column builder, so the frame equals the
// one that path makes (dtypes, NA handling, row and column names).
#pragma once
#include <Rinternals.h>

#include "../binding/py_types.h"

namespace vq {
// A new reference to the pandas DataFrame for x; null when the fast path
// does not apply (the caller then takes the element-by-element path).
PyObject* r_to_pandas_frame_fast(SEXP x);
}  // namespace vq
