// The helper namespace's shape classes, and the pieces every shape
// converter uses (those of the library units live in the units' files:
// numpy.cpp, pandas.cpp, scipy_sparse.cpp, cvxopt.cpp, nltk.cpp, slam.cpp).
// Each is reduced to plain Python data on the Python side (a method to_r()
// or a helper of __R__), converted like any other value, and given its R
// form by an R service, a class, or one of the package's post-processing
// hooks.
#include <R_ext/Print.h>

#include <cstring>
#include <string>

#include "../R_Run_Fun/r_services.h"
#include "../binding/helper_table.h"
#include "../binding/py_call.h"
#include "../binding/py_error.h"
#include "../binding/refs.h"
#include "../core/entry.h"
#include "../core/errors.h"
#include "../core/r_util.h"
#include "../vocabulary/codes.h"
#include "../vocabulary/fast_paths.h"
#include "internal.h"
#include "numpy.h"
#include "py_to_r.h"

namespace {

vq::p2r::attr_name g_to_r("to_r");

std::string to_r_name(PyObject* obj) { return std::string(vq::type_name(obj)) + ".to_r()"; }

}  // namespace

namespace vq {
namespace p2r {

// The dict a dict converter works on: a failed call or anything but a dict
// is an R error naming the helper.
vq::py_ref require_dict(vq::py_ref data, const std::string& helper) {
  if (!data) vq::p2r::helper_failed(helper.c_str());
  if (!vq::is_dict(data.get())) vq::p2r::helper_not_dict(helper.c_str(), data.get());
  return data;
}

// __R__.<h>(obj), which must give a dict.
vq::py_ref helper_dict(vq::helper h, PyObject* obj) {
  return require_dict(vq::call_helper_on(h, obj), vq::helper_name(h));
}

vq::py_ref to_r_dict(PyObject* obj) {
  return require_dict(vq::p2r::call_method0(obj, g_to_r), to_r_name(obj));
}

// The element of a named R list called `name`, or R_NilValue.
SEXP element(SEXP list, const char* name) {
  SEXP names = Rf_getAttrib(list, R_NamesSymbol);
  if (TYPEOF(list) != VECSXP || TYPEOF(names) != STRSXP) return R_NilValue;
  for (R_xlen_t i = 0; i < Rf_xlength(list); ++i)
    if (std::strcmp(CHAR(STRING_ELT(names, i)), name) == 0) return VECTOR_ELT(list, i);
  return R_NilValue;
}

// Whether the elements of a matrix or array no longer fill its dims, as
// when Python appended to it or removed from it: then they all come back,
// without the dims, with a warning, instead of being cut or recycled.
bool dims_lost(SEXP values, SEXP dims, const char* shape) {
  if (!Rf_isVector(values) || !Rf_isNumeric(dims)) return false;
  double size = 1;
  for (R_xlen_t i = 0; i < Rf_xlength(dims); ++i)
    size *= TYPEOF(dims) == INTSXP ? INTEGER(dims)[i] : REAL(dims)[i];
  if (size == static_cast<double>(Rf_xlength(values))) return false;
  vq::safe[Rf_warning](
      "a %s with room for %.0f elements holds %ld: they come back without its dims", shape, size,
      static_cast<long>(Rf_xlength(values)));
  return true;
}

// Plain data converted and handed to the post-processing hook `hook`.
// With `dims_of` (the shape's name), data whose values no longer fill its
// dim come back as the values themselves (see dims_lost).
SEXP postprocess(const vq::py_ref& data, int simplify, const char* hook, const char* dims_of) {
  vq::protect_scope protect;
  SEXP x = protect(vq::p2r::convert_element(data.get(), simplify));
  if (dims_of) {
    SEXP values = element(x, "values");
    if (dims_lost(values, element(x, "dim"), dims_of)) return values;
  }
  return py_to_r_postprocessing(x, hook);
}

// A hook converter fed by obj.to_r(): a null object or a failed to_r() is
// reported on the console and gives R NULL.
SEXP hook_from_to_r(PyObject* obj, const char* null_message, int simplify, const char* hook,
                    const char* dims_of) {
  if (!obj) {
    Rprintf("%s", null_message);
    return R_NilValue;
  }
  vq::py_ref data = vq::p2r::call_method0(obj, g_to_r);
  if (!data) {
    // The R interface reports no failure as a value.
    if (vq::for_interface())
      vq::throw_python_error(vq::last_python_error(), to_r_name(obj) + " failed");
    Rprintf("%s", null_message);
    return R_NilValue;
  }
  return postprocess(data, simplify, hook, dims_of);
}

SEXP dict_to_r_list(const vq::py_ref& dict, int simplify) {
  return py_dict_to_r_list(dict.get(), simplify);
}

SEXP with_class(SEXP x, const char* cls) {
  vq::protect_scope protect;
  protect(x);
  vq::p2r::set_class(x, cls);
  return x;
}

bool null_object(PyObject* obj, const char* message) {
  if (obj) return false;
  Rprintf("%s", message);
  return true;
}

}  // namespace p2r
}  // namespace vq

using namespace vq::p2r;

extern "C" {

// --- hook converters ----------------------------------------------------

SEXP py_df_to_r_df(PyObject* obj) {
  return hook_from_to_r(obj, "py_df_to_r_df is NULL!\n", 1, "data.frame");
}

SEXP py_error_to_r_error(PyObject* obj) {
  // The R interface reports no failure as a value.
  if (obj && vq::for_interface()) vq::throw_error_object(obj);
  return hook_from_to_r(obj, "py_error_to_r_error is NULL!\n", 0, "error");
}

SEXP py_array_to_r_array(PyObject* obj) {
  return hook_from_to_r(obj, "py_array_to_r_array is NULL!\n", 1, "array", "Vantorq.array");
}

// --- dict converters ----------------------------------------------------

SEXP py_matrix_to_r_matrix(PyObject* obj) {
  if (null_object(obj, "py_matrix_to_r_matrix is NULL!\n")) return R_NilValue;
  vq::py_ref dict = to_r_dict(obj);
  vq::protect_scope protect;
  SEXP parts = protect(dict_to_r_list(dict, 0));
  SEXP data = element(parts, "data");
  SEXP nrow = element(parts, "nrow"), ncol = element(parts, "ncol");
  if (Rf_isNumeric(nrow) && Rf_isNumeric(ncol) && Rf_xlength(nrow) == 1 && Rf_xlength(ncol) == 1) {
    SEXP dims = protect(vq::safe[Rf_allocVector](REALSXP, 2));
    REAL(dims)[0] = Rf_asReal(nrow);
    REAL(dims)[1] = Rf_asReal(ncol);
    if (dims_lost(data, dims, "Vantorq.matrix")) return data;
  }
  return matrix_from_list_bycol(parts);
}

SEXP py_data_frame_to_r_data_frame(PyObject* obj) {
  if (null_object(obj, "py_data_frame_to_r_data_frame is NULL!\n")) return R_NilValue;
  // For the R interface a frame it made from an R data frame gets back
  // the R classes of its columns (factors, dates, date-times, lists).
  vq::py_ref dict = vq::for_interface()
                        ? helper_dict(vq::helper::data_frame_to_r_with_classes, obj)
                        : to_r_dict(obj);
  return data_frame_from_list(dict_to_r_list(dict, 1));
}

SEXP py_tree_to_nlp_tree(PyObject* obj) { return with_class(py_dict_to_r_list(obj, 0), "Tree"); }

}  // extern "C"
