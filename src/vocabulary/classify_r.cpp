// Classification of R objects: element type codes and container codes,
// steered by the conversion options and the object's type hints.
#include <Rinternals.h>

#include <cstring>

#include "../binding/library_probe.h"
#include "../core/conversion_scope.h"
#include "../core/errors.h"
#include "../core/r_util.h"
#include "codes.h"
#include "handles.h"
#include "hints.h"
#include "options.h"

namespace {

SEXP comment_symbol() {
  static SEXP sym = Rf_install("comment");
  return sym;
}

// The hints of one object, read once: the "comment" attribute when it is
// a character vector.  Elements are compared as UTF-8.
class hints {
 public:
  explicit hints(SEXP x) {
    if (ATTRIB(x) == R_NilValue) return;
    SEXP c = Rf_getAttrib(x, comment_symbol());
    if (TYPEOF(c) == STRSXP) comment_ = c;
  }
  bool has(const char* word) const {
    if (comment_ == R_NilValue) return false;
    R_xlen_t n = Rf_xlength(comment_);
    for (R_xlen_t i = 0; i < n; ++i) {
      SEXP e = STRING_ELT(comment_, i);
      if (e == NA_STRING) continue;
      // Hint words are ASCII, which every encoding R marks strings with
      // writes alike: equal bytes are the same text, unequal bytes are not.
      if (std::strcmp(CHAR(e), word) == 0) return true;
    }
    return false;
  }

 private:
  SEXP comment_ = R_NilValue;
};

// The R interface's library-shape defaults, for its calls' conversions
// only, where the library imports (asked at the first conversion that
// needs it).
bool numpy_default() {
  const vq::conversion_scope* s = vq::conversion_scope::current();
  return s && s->settings().numpy_default &&
         vq::library_importable(vq::optional_library::numpy);
}
bool pandas_default() {
  const vq::conversion_scope* s = vq::conversion_scope::current();
  return s && s->settings().pandas_default &&
         vq::library_importable(vq::optional_library::pandas);
}

bool first_class_is(SEXP x, const char* name) {
  SEXP cls = Rf_getAttrib(x, R_ClassSymbol);
  if (TYPEOF(cls) != STRSXP || Rf_xlength(cls) < 1 || STRING_ELT(cls, 0) == NA_STRING) return false;
  // Class names asked for are ASCII: compared as bytes (see hints::has).
  return std::strcmp(CHAR(STRING_ELT(cls, 0)), name) == 0;
}

struct hint_code {
  const char* hint;
  int code;
};

// Sparse-format hints of a simple triplet matrix, tested in this order.
const hint_code k_sparse_hints[] = {
    {"cvxopt", CONTAINER_CVXOPT_SPARSE}, {"scibsr", CONTAINER_SCIPY_BSR},
    {"scicoo", CONTAINER_SCIPY_COO},     {"scicsc", CONTAINER_SCIPY_CSC},
    {"scicsr", CONTAINER_SCIPY_CSR},     {"scidia", CONTAINER_SCIPY_DIA},
    {"scidok", CONTAINER_SCIPY_DOK},     {"scilil", CONTAINER_SCIPY_LIL},
};

// Matrix hints, in order.
const hint_code k_matrix_hints[] = {
    {"list", CONTAINER_MATRIX_AS_LIST},
    {"numpy", CONTAINER_NUMPY_MATRIX},
    {"cvxopt", CONTAINER_CVXOPT_MATRIX},
};

// Plain-vector hints after the list and tlist rules, in order.
const hint_code k_vector_hints[] = {
    {"tuple", CONTAINER_VECTOR_AS_TUPLE},
    {"ttuple", CONTAINER_TTUPLE},
    {"numpy", CONTAINER_NUMPY_VECTOR},
};

int first_hint(const hints& h, const hint_code* table, size_t n, int otherwise) {
  for (size_t i = 0; i < n; ++i)
    if (h.has(table[i].hint)) return table[i].code;
  return otherwise;
}

template <size_t N>
int first_hint(const hints& h, const hint_code (&table)[N], int otherwise) {
  return first_hint(h, table, N, otherwise);
}

int vector_container(SEXP x, const hints& h) {
  if (Rf_xlength(x) == 1 && !GLOPT_VECTOR_TO_LIST && !h.has("vector") && !h.has("list") &&
      !h.has("tlist") && !h.has("tuple") && !h.has("numpy"))
    return CONTAINER_SCALAR;
  if (h.has("list") || GLOPT_VECTOR_TO_LIST) return CONTAINER_VECTOR_AS_LIST;
  if (h.has("tlist") || GLOPT_VECTOR_TO_TLIST) return CONTAINER_TLIST;
  return first_hint(h, k_vector_hints, CONTAINER_VECTOR);
}

int list_container(SEXP x, const hints& h) {
  if (Rf_isFrame(x))
    return h.has("pandas") || pandas_default() ? CONTAINER_PANDAS_DATA_FRAME
                                                : CONTAINER_DATA_FRAME;
  if (first_class_is(x, "Tree")) return CONTAINER_NLTK_TREE;
  if (!compare_r_class(x, "simple_triplet_matrix")) {
    if (Rf_getAttrib(x, R_NamesSymbol) != R_NilValue) return CONTAINER_DICT;
    return h.has("tuple") ? CONTAINER_TUPLE : CONTAINER_LIST;
  }
  return first_hint(h, k_sparse_hints, CONTAINER_SLAM);
}

}  // namespace

extern "C" {

int has_typehint(SEXP x, const char* word) { return hints(x).has(word) ? 1 : 0; }

int compare_r_class(SEXP x, const char* name) { return first_class_is(x, name) ? 1 : 0; }

int r_GetR_Type(SEXP x) {
  if (Rf_isLogical(x)) return TYPE_LOGICAL;
  if (Rf_isInteger(x)) return (!GLOPT_INT_TO_LONG || has_typehint(x, "int")) ? TYPE_INT : TYPE_LONG;
  if (Rf_isReal(x)) return TYPE_NUMERIC;
  if (Rf_isString(x))
    return (!GLOPT_CHARACTER_TO_UNICODE || has_typehint(x, "string")) ? TYPE_STRING : TYPE_UNICODE;
  if (Rf_isFactor(x)) return TYPE_FACTOR;
  if (Rf_isComplex(x))
    vq::stop("ValueError: the transformation of objects of type complex is not implemented yet!");
  return TYPE_UNKNOWN;
}

int r_GetR_Container(SEXP x) {
  // Values without attributes (the elements of most lists) carry no class,
  // hints, names or dim: their code follows from type and length alone.
  if (ATTRIB(x) == R_NilValue) {
    switch (TYPEOF(x)) {
      case LGLSXP:
      case INTSXP:
      case REALSXP:
      case CPLXSXP:
      case STRSXP:
      case RAWSXP:
        if (Rf_xlength(x) != 1 || GLOPT_VECTOR_TO_LIST) break;
        return CONTAINER_SCALAR;
      case VECSXP:
        return CONTAINER_LIST;
      default:
        break;
    }
  }
  if (isVantorq_PyObject(x)) return CONTAINER_PYTHON_OBJECT;
  if (Rf_isVector(x)) {
    hints h(x);
    if (Rf_isArray(x)) {
      if (Rf_isMatrix(x))
        return first_hint(h, k_matrix_hints,
                          numpy_default() ? CONTAINER_NUMPY_MATRIX : CONTAINER_MATRIX);
      return h.has("numpy") || numpy_default() ? CONTAINER_NUMPY_ARRAY : CONTAINER_ARRAY;
    }
    if (Rf_isNewList(x)) return list_container(x, h);
    return vector_container(x, h);
  }
  if (Rf_isEnvironment(x)) return CONTAINER_ENVIRONMENT;
  return CONTAINER_NONE;
}

SEXP combine_character(SEXP a, SEXP b) {
  if (b == R_NilValue) return a;
  if (a == R_NilValue) return b;
  R_xlen_t na = Rf_xlength(a), nb = Rf_xlength(b);
  SEXP out = Rf_protect(vq::safe[Rf_allocVector](STRSXP, na + nb));
  for (R_xlen_t i = 0; i < na; ++i) SET_STRING_ELT(out, i, STRING_ELT(a, i));
  for (R_xlen_t i = 0; i < nb; ++i) SET_STRING_ELT(out, na + i, STRING_ELT(b, i));
  Rf_unprotect(1);
  return out;
}

int add_typehint(SEXP x, const char* word) {
  vq::protect_scope protect;
  SEXP hint = protect(vq::safe[Rf_allocVector](STRSXP, 1));
  SET_STRING_ELT(hint, 0, vq::safe[Rf_mkCharCE](word, CE_UTF8));
  SEXP old = Rf_getAttrib(x, comment_symbol());
  if (TYPEOF(old) != STRSXP) old = R_NilValue;
  SEXP all = protect(combine_character(old, hint));
  vq::safe[Rf_setAttrib](x, comment_symbol(), all);
  return 0;
}

}  // extern "C"
