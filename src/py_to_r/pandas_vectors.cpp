// One-dimensional pandas objects (Series, Index, Categorical, DatetimeArray
// and the other extension arrays) become the R vectors their values make
// as a data frame column: factors, POSIXct in their time zone, NA for
// pandas' missing markers.  A Series is named by its index unless that is
// 0, 1, ...  The helper namespace decides; the type names here only spare
// other objects the call.
#include <cstring>

#include "../binding/helper_table.h"
#include "../binding/py_call.h"
#include "../binding/py_error.h"
#include "../binding/refs.h"
#include "../core/errors.h"
#include "internal.h"

namespace {

// Type names of pandas' one-dimensional classes.
const char* const k_pandas_vectors[] = {
    "Series",           "Index",          "RangeIndex",   "DatetimeIndex", "TimedeltaIndex",
    "CategoricalIndex", "Int64Index",     "UInt64Index",  "Float64Index",  "Categorical",
    "DatetimeArray",    "TimedeltaArray", "IntegerArray", "FloatingArray", "BooleanArray",
    "StringArray",      "PandasArray",
};

bool maybe_pandas_vector(PyObject* obj) {
  const char* name = vq::type_name(obj);
  for (const char* n : k_pandas_vectors)
    if (std::strcmp(name, n) == 0) return true;
  return false;
}

}  // namespace

namespace vq {
namespace p2r {

SEXP pandas_vector_to_r(PyObject* obj) {
  if (!maybe_pandas_vector(obj)) return nullptr;
  py_ref value = call_helper_on(helper::pandas_vector_to_r, obj);
  if (is_none(value.get())) return nullptr;
  return convert_element(value.get(), 1);
}

}  // namespace p2r
}  // namespace vq
