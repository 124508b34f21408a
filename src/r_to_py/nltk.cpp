// The unit nltk, R to Python: lists of class "Tree" as nltk trees.
#include <Rinternals.h>

#include "../binding/helper_table.h"
#include "../binding/py_error.h"
#include "../binding/refs.h"
#include "../core/errors.h"
#include "../core/r_util.h"
#include "converters.h"
#include "helpers.h"
#include "r_to_py.h"

using vq::py_ref;

extern "C" {

PyObject* r_to_py_tree(SEXP x) {
  py_ref components(r_to_py_dict(Rf_getAttrib(x, R_NamesSymbol), x));
  py_ref tree = vq::call_helper(vq::helper::new_tree, std::move(components));
  return vq::r2p::call_method(std::move(tree), "to_nltk_tree").release();
}

}  // extern "C"

namespace vq {
namespace r2p {

PyObject* nltk_tree(SEXP x, int) { return r_to_py_tree(x); }

}  // namespace r2p
}  // namespace vq
