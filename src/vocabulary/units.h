// The converter units.  A unit is one library or R class family whose
// conversions it holds in both directions: a file of its name in
// py_to_r/ and in r_to_py/ where the conversion is compiled (its fast form
// tried first, then the general one), a module of the Python package
// vantorq where a helper does the work, a file of R/ where R code shapes
// the result (R/units.R registers the R interface's units, which need no
// compiled code).  Both directions' converter tables (py_to_r/converters.h,
// r_to_py/converters.h) are keyed by these names; the container codes
// (codes.h) select among the entries.
//
// X(name, what the unit recognises)
#pragma once

#define VQ_UNITS(X)                                                                        \
  X(base,                                                                                  \
    "Python scalars, lists, tuples and dicts and the helper namespace's shapes; R "        \
    "vectors, matrices, arrays, lists and data frames")                                    \
  X(numpy,                                                                                 \
    "numpy.ndarray and numpy.generic; R vectors, matrices and arrays with the hint "       \
    "\"numpy\"")                                                                           \
  X(pandas,                                                                                \
    "the Python type names \"DataFrame\", \"Series\" and pandas' one-dimensional "         \
    "classes; R data frames with the hint \"pandas\"")                                     \
  X(scipy_sparse,                                                                          \
    "scipy.sparse.spmatrix by format; simple triplet matrices with the hints "             \
    "\"scibsr\" to \"scilil\"; the Matrix package's sparse matrices")                      \
  X(cvxopt,                                                                                \
    "the Python type names \"cvxopt.base.matrix\" and \"cvxopt.base.spmatrix\"; R "        \
    "matrices and simple triplet matrices with the hint \"cvxopt\"")                       \
  X(nltk, "nltk.tree.Tree; R lists of class \"Tree\"")                                     \
  X(slam,                                                                                  \
    "the helper namespace's \"Vantorq.simple_triplet_matrix\"; R lists of class "          \
    "\"simple_triplet_matrix\"")                                                           \
  X(complex, "Python complex numbers; R complex vectors (for the R interface)")            \
  X(dates, "datetime.date and datetime.datetime; R Date, POSIXct and POSIXlt (R/units.R)") \
  X(Matrix, "the Matrix package's classes, by the S4 package name (R/units.R)")

namespace vq {

enum class unit : int {
#define VQ_UNIT_ID(name, what) name,
  VQ_UNITS(VQ_UNIT_ID)
#undef VQ_UNIT_ID
};

inline const char* unit_name(unit u) {
  static const char* const names[] = {
#define VQ_UNIT_NAME(name, what) #name,
      VQ_UNITS(VQ_UNIT_NAME)
#undef VQ_UNIT_NAME
  };
  return names[static_cast<int>(u)];
}

}  // namespace vq
