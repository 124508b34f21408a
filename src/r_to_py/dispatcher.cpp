// The R-to-Python dispatcher: classifies an R value by its container code
// and hands it to the converter of that shape, sometimes followed by one
// helper-namespace call or one method call on the object just built.
// A classed value whose first class has a pre-processing hook in
// Vantorq:::r_to_py_preprocessing is replaced by the hook's value first.
#include <Rinternals.h>

#include <string>

#include "../R_Run_Fun/r_function_object.h"
#include "../R_Run_Fun/r_services.h"
#include "../binding/helper_table.h"
#include "../binding/py_call.h"
#include "../core/conversion_scope.h"
#include "../core/errors.h"
#include "../core/r_util.h"
#include "../vocabulary/codes.h"
#include "../vocabulary/handles.h"
#include "../vocabulary/hints.h"
#include "complex.h"
#include "converters.h"
#include "elements.h"
#include "helpers.h"
#include "numpy.h"
#include "r_to_py.h"
#include "scipy_sparse.h"

namespace {

using vq::py_ref;


// The classes whose hooks produced the value now being converted, innermost
// first.  A hook's value is itself pre-processed unless its first class is
// one of these (a hook answering with its own class again, or two hooks
// answering with each other's class, would never end).  Elements of the
// value start afresh: a hook may build a list of values of its own class.
struct hook_chain {
  const std::string& cls;
  const hook_chain* outer;
  bool has(const std::string& c) const {
    for (const hook_chain* h = this; h; h = h->outer)
      if (h->cls == c) return true;
    return false;
  }
};

// The first class of a classed value, or "" for none.
std::string first_class(SEXP x) {
  if (!OBJECT(x)) return std::string();
  SEXP cls = Rf_getAttrib(x, R_ClassSymbol);
  if (TYPEOF(cls) != STRSXP || Rf_xlength(cls) < 1 || STRING_ELT(cls, 0) == NA_STRING)
    return std::string();
  return vq::utf8_of(STRING_ELT(cls, 0));
}

PyObject* dispatch(SEXP x, const hook_chain* chain);

const std::string k_interface_chain = "complex";

// The entry of the R-to-Python table through which users' vq_py() methods
// are consulted (R/methods.R).
const char k_user_methods[] = ".vq_py";

// The package an S4 object's class comes from ("" when it does not say).
std::string s4_package(SEXP x) {
  if (!IS_S4_OBJECT(x)) return std::string();
  SEXP cls = Rf_getAttrib(x, R_ClassSymbol);
  SEXP pkg = Rf_getAttrib(cls, vq::safe[Rf_install]("package"));
  if (TYPEOF(pkg) != STRSXP || Rf_xlength(pkg) < 1 || STRING_ELT(pkg, 0) == NA_STRING)
    return std::string();
  return vq::utf8_of(STRING_ELT(pkg, 0));
}

// x through the hook registered for its first class, when there is one;
// an S4 object whose class has no hook goes through the hook registered
// under the name of its class's package (one hook for all of Matrix's
// classes).  Returns null when x has no hook (or its hook is already in
// the chain).
PyObject* preprocessed(SEXP x, const hook_chain* chain) {
  // Plain vectors, lists and the package's own objects are never looked up.
  if (!OBJECT(x) || isVantorq_PyObject(x)) return nullptr;
  // At the R interface, users' vq_py() methods come first: the table's
  // entry ".vq_py" answers NULL, or the Python object a method made.
  if (vq::for_interface()) {
    vq::protect_scope protect;
    if (vq::find_hook("r_to_py_preprocessing", k_user_methods) != R_NilValue) {
      SEXP made = protect(r_to_py_preprocessing_class(x, k_user_methods));
      if (made != R_NilValue) return dispatch(made, chain);
    }
  }
  std::string cls = first_class(x);
  if (cls.empty() || (chain && chain->has(cls))) return nullptr;
  SEXP hook = vq::find_hook("r_to_py_preprocessing", cls.c_str());
  if (hook == R_NilValue) {
    std::string pkg = s4_package(x);
    if (pkg.empty() || (chain && chain->has(pkg))) return nullptr;
    hook = vq::find_hook("r_to_py_preprocessing", pkg.c_str());
    if (hook == R_NilValue) return nullptr;
    if (pkg == "Matrix")
      if (PyObject* fast = vq::r_matrix_to_scipy_fast(x)) return fast;
    cls = pkg;
  }
  vq::protect_scope protect;
  // A data frame that goes to pandas by the R interface's default is the
  // one the hint "pandas" sends: its hook makes pandas' column types.
  if (vq::for_interface() && Rf_isFrame(x) && !has_typehint(x, "pandas") &&
      r_GetR_Container(x) == CONTAINER_PANDAS_DATA_FRAME) {
    x = protect(vq::safe[Rf_shallow_duplicate](x));
    add_typehint(x, "pandas");
  }
  SEXP value = protect(r_to_py_preprocessing_class(x, cls.c_str()));
  hook_chain here{cls, chain};
  return dispatch(value, &here);
}

// R functions (closures, builtins, specials) become Python callables that
// call them in R (R_Run_Fun/r_function_object.h).  This is the one place
// where that is decided.
PyObject* r_function_to_py(SEXP x) { return vq::r_function_new(x); }

PyObject* dispatch(SEXP x, const hook_chain* chain) {
  if (Rf_isNull(x)) return vq::r2p::new_none();
  vq::r2p::depth_guard depth;
  if (PyObject* hooked = preprocessed(x, chain)) return hooked;
  if (!(chain && chain->has(k_interface_chain))) {
    vq::protect_scope protect;
    SEXP alt = protect(vq::r2p::interface_value(x));
    if (alt != R_NilValue) {
      hook_chain here{k_interface_chain, chain};
      return dispatch(alt, &here);
    }
  }
  if (TYPEOF(x) == EXPRSXP) vq::r2p::no_python_form(x);
  // At the R interface a raw vector (not a matrix or array) is one bytes
  // object.
  if (TYPEOF(x) == RAWSXP && !Rf_isArray(x) && vq::for_interface())
    return vq::r2p::raw_to_bytes(x);
  const int code = r_GetR_Container(x);
  if ((code == CONTAINER_MATRIX || code == CONTAINER_ARRAY || code == CONTAINER_DATA_FRAME) &&
      vq::for_interface())
    vq::note_helper_shape_sent();
  switch (code) {
#define VQ_R2P_CASE(container, unit, converter) \
  case container:                               \
    return vq::r2p::converter(x, code);
    VQ_R_TO_PY_CONVERTERS(VQ_R2P_CASE)
#undef VQ_R2P_CASE
    default:  // environments, symbols, calls, external pointers, S4 objects
      if (Rf_isFunction(x)) return r_function_to_py(x);
      vq::r2p::no_python_form(x);
  }
}

}  // namespace

extern "C" {

PyObject* r_to_py(SEXP x) {
  return vq::classed_conversion("TypeError", "r_to_py", [x] { return dispatch(x, nullptr); });
}

}  // extern "C"
