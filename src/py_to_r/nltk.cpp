// The unit nltk, Python to R: trees, reduced to their value and children
// by __R__.nltk_tree_to_dict and given their R form by the hook "Tree".
#include <Rinternals.h>

#include "../R_Run_Fun/r_services.h"
#include "../binding/helper_table.h"
#include "../binding/py_error.h"
#include "../binding/refs.h"
#include "../core/errors.h"
#include "../core/r_util.h"
#include "converters.h"
#include "internal.h"
#include "py_to_r.h"

using namespace vq::p2r;

extern "C" {

SEXP py_nltk_tree_to_nlp_tree(PyObject* obj) {
  vq::py_ref dict = helper_dict(vq::helper::nltk_tree_to_dict, obj);
  vq::protect_scope protect;
  SEXP x = protect(dict_to_r_list(dict, 0));
  return py_to_r_postprocessing(x, "Tree");
}

}  // extern "C"

namespace vq {
namespace p2r {

SEXP nltk_tree(PyObject* obj, int, int) { return py_nltk_tree_to_nlp_tree(obj); }

}  // namespace p2r
}  // namespace vq
