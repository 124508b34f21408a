// The unit slam, R to Python: simple triplet matrices (lists of class
// "simple_triplet_matrix") as the helper namespace's simple triplet matrix,
// from which the sparse formats of the other units are made.
#include <Rinternals.h>

#include "../binding/helper_table.h"
#include "../binding/py_error.h"
#include "../binding/refs.h"
#include "../core/errors.h"
#include "../core/r_util.h"
#include "../vocabulary/options.h"
#include "converters.h"
#include "helpers.h"
#include "r_to_py.h"

using vq::py_ref;

extern "C" {

PyObject* r_to_py_simple_triplet_matrix(SEXP x) {
  py_ref components;
  {
    // Integer components (the indices i and j) are sent as plain ints.
    vq::option_override int_to_long(GLOPT_INT_TO_LONG, 0);
    components.reset(r_to_py_dict(Rf_getAttrib(x, R_NamesSymbol), x));
  }
  return vq::call_helper(vq::helper::simple_triplet_matrix_from_dict, std::move(components))
      .release();
}

}  // extern "C"

namespace vq {
namespace r2p {

PyObject* slam_matrix(SEXP x, int) { return r_to_py_simple_triplet_matrix(x); }

}  // namespace r2p
}  // namespace vq
