// One-dimensional pandas objects (Series, Index, Categorical, DatetimeArray
// and the other extension arrays) become the R vectors their values make
// as a data frame column: factors, POSIXct in their time zone, NA for
// pandas' missing markers.  A Series is named by its index unless that is
// 0, 1, ...  The helper namespace decides; the type names here only spare
// other objects the call.
#include <cstring>

#include "../R_Run_Fun/r_services.h"
#include "../binding/helper_table.h"
#include "../binding/py_call.h"
#include "../binding/py_error.h"
#include "../binding/refs.h"
#include "../core/errors.h"
#include "../vocabulary/fast_paths.h"
#include "converters.h"
#include "numpy.h"
#include "internal.h"
#include "py_to_r.h"

namespace {

// Type names of pandas' one-dimensional classes.
const char* const k_pandas_vectors[] = {
    "Series",           "Index",          "RangeIndex",   "DatetimeIndex", "TimedeltaIndex",
    "CategoricalIndex", "Int64Index",     "UInt64Index",  "Float64Index",  "Categorical",
    "DatetimeArray",    "TimedeltaArray", "IntegerArray", "FloatingArray", "BooleanArray",
    "StringArray",      "PandasArray",    "NumpyExtensionArray",
};

// pandas' wrapper of a numpy array (what an object column's values are).
bool numpy_backed(PyObject* obj) {
  const char* name = vq::type_name(obj);
  return std::strcmp(name, "PandasArray") == 0 || std::strcmp(name, "NumpyExtensionArray") == 0;
}

// The character vector of a numpy-backed pandas array of str objects and
// None, read in one pass without asking pandas about its values; null for
// any other (the helper then decides, as it would for these).
SEXP numpy_backed_strings(PyObject* obj) {
  if (!vq::fast_paths_enabled() || !numpy_backed(obj)) return nullptr;
  vq::py_ref arr(PyObject_GetAttrString(obj, "_ndarray"));
  if (!arr) {
    vq::discard_python_error();
    return nullptr;
  }
  return vq::numpy_strings_to_r(arr.get());
}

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
  if (SEXP strings = numpy_backed_strings(obj)) return strings;
  py_ref value = call_helper_on(helper::pandas_vector_to_r, obj);
  if (is_none(value.get())) return nullptr;
  return convert_element(value.get(), 1);
}

}  // namespace p2r
}  // namespace vq

// --- the converters of the unit ------------------------------------------

using namespace vq::p2r;

extern "C" {

SEXP py_pandas_data_frame_to_r_data_frame(PyObject* obj) {
  if (null_object(obj, "py_data_frame_to_r_data_frame is NULL!\n")) return R_NilValue;
  // With the fast paths, numeric columns and columns of str arrive as numpy
  // arrays, which convert in one pass to the same R vectors.  Whatever that
  // helper cannot do is left to the general one, which reports it.
  vq::py_ref dict;
  if (vq::fast_paths_enabled()) {
    vq::py_ref arrays;
    try {
      arrays = vq::call_helper_on(vq::helper::pandas_data_frame_to_arrays, obj);
    } catch (const vq::python_error&) {
    }
    if (arrays && vq::is_exact_dict(arrays.get())) dict = std::move(arrays);
  }
  if (!dict) dict = helper_dict(vq::helper::pandas_data_frame_to_list, obj);
  return data_frame_from_list(dict_to_r_list(dict, 1));
}

}  // extern "C"

namespace vq {
namespace p2r {

SEXP pandas_data_frame(PyObject* obj, int, int) { return py_pandas_data_frame_to_r_data_frame(obj); }

}  // namespace p2r
}  // namespace vq
