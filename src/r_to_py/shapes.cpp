// Matrices, arrays, data frames, simple triplet matrices and trees: their
// parts converted and handed to the helper namespace's builders.
#include <string>
#include <unordered_map>
#include <unordered_set>

#include <Rinternals.h>

#include "../binding/helper_table.h"
#include "../R_Run_Fun/r_services.h"
#include "../binding/api_table.h"
#include "../binding/py_error.h"
#include "../binding/refs.h"
#include "../core/conversion_scope.h"
#include "../core/errors.h"
#include "../core/r_util.h"
#include "../vocabulary/codes.h"
#include "../vocabulary/hints.h"
#include "../vocabulary/options.h"
#include "elements.h"
#include "helpers.h"
#include "r_to_py.h"

namespace {

using vq::py_ref;

py_ref dimnames_of(SEXP x) {
  SEXP dimnames = Rf_getAttrib(x, R_DimNamesSymbol);
  if (Rf_xlength(dimnames) < 1) return py_ref(vq::r2p::new_none());
  return py_ref(r_to_py(dimnames));
}

// The labels of a permuted factor array: its storage holds level codes,
// which aperm keeps while dropping the levels, so each code is looked up in
// the levels of the original factor.
py_ref factor_codes_to_labels(SEXP codes, SEXP levels, const char* where) {
  const R_xlen_t n = Rf_xlength(codes);
  const R_xlen_t nlevels = TYPEOF(levels) == STRSXP ? Rf_xlength(levels) : 0;
  const bool unicode = vq::r2p::strings_as_unicode();
  py_ref list = vq::r2p::new_list(n);
  for (R_xlen_t i = 0; i < n; ++i) {
    int k = INTEGER_ELT(codes, i);
    PyObject* o = (k == NA_INTEGER || k < 1 || k > nlevels)
                      ? vq::r2p::new_none()
                      : vq::r2p::string_of(STRING_ELT(levels, k - 1), unicode);
    if (!o) vq::r2p::element_failed(where, i);
    PyList_SetItem(list.get(), static_cast<Py_ssize_t>(i), o);
  }
  return list;
}

}  // namespace

extern "C" {

PyObject* r_to_py_matrix(SEXP x) {
  py_ref values;
  int code;
  if (TYPEOF(x) == VECSXP) {
    values.reset(r_list_to_py_list(x));  // every cell by the dispatcher
    code = TYPE_LIST;
  } else {
    int type = r_GetR_Type(x);
    if (type < 0) vq::stop("ValueError: in r_to_py_matrix unsupported type!");
    values = vq::r2p::atomic_to_list(x, type, "r_to_py_matrix");  // column by column
    code = type == TYPE_FACTOR ? TYPE_UNICODE : type;
  }
  py_ref dimnames = dimnames_of(x);
  py_ref dim(r_to_py_tuple(Rf_getAttrib(x, R_DimSymbol)));
  return Py_Matrix(values.release(), dim.release(), dimnames.release(), code);
}

PyObject* r_matrix_to_py_list(SEXP x) {
  SEXP dim = Rf_getAttrib(x, R_DimSymbol);
  if (TYPEOF(dim) != INTSXP || Rf_xlength(dim) != 2)
    vq::stop("in r_matrix_to_py_list the value is not a matrix!");
  const R_xlen_t nrow = INTEGER(dim)[0], ncol = INTEGER(dim)[1];
  py_ref rows = vq::r2p::new_list(nrow);
  vq::protect_scope protect;
  SEXP m = x;
  if (r_GetR_Type(x) == TYPE_FACTOR) m = protect(vq::r2p::factor_labels(x));
  const SEXPTYPE storage = TYPEOF(m);
  if (storage != LGLSXP && storage != INTSXP && storage != REALSXP && storage != STRSXP)
    vq::stop("in r_to_py_list\n     unkown data type!\n\n");
  // One row vector, refilled for every row: it carries no attributes and
  // no hints, so each row converts as a plain vector.
  SEXP row = protect(vq::safe[Rf_allocVector](storage, ncol));
  for (R_xlen_t r = 0; r < nrow; ++r) {
    for (R_xlen_t c = 0; c < ncol; ++c) {
      const R_xlen_t at = r + c * nrow;
      switch (storage) {
        case LGLSXP:
          LOGICAL(row)[c] = LOGICAL_ELT(m, at);
          break;
        case INTSXP:
          INTEGER(row)[c] = INTEGER_ELT(m, at);
          break;
        case REALSXP:
          REAL(row)[c] = REAL_ELT(m, at);
          break;
        default:
          SET_STRING_ELT(row, c, ALTREP(m) ? vq::safe[STRING_ELT](m, at) : STRING_ELT(m, at));
          break;
      }
    }
    PyList_SetItem(rows.get(), static_cast<Py_ssize_t>(r), r_to_py_list(row));
  }
  return rows.release();
}

PyObject* r_to_py_array(SEXP x) {
  const int type = r_GetR_Type(x);
  if (type < 0) {
    if (TYPEOF(x) == VECSXP)
      vq::stop("ValueError: in r_to_py_array arrays of type list are not supported!");
    vq::stop("ValueError: in r_to_py_array unsupported type!");
  }
  vq::protect_scope protect;
  // Reversing the axes makes R's column-major storage the row-major order
  // of the original array.
  SEXP permuted = protect(permute_array_to_numpy(x));
  if (vq::is_error_record(permuted) || TYPEOF(permuted) != TYPEOF(x) ||
      Rf_xlength(permuted) != Rf_xlength(x))
    vq::stop("in r_to_py_array the array could not be permuted to row-major order (aperm failed)!");
  py_ref values =
      type == TYPE_FACTOR
          ? factor_codes_to_labels(permuted, Rf_getAttrib(x, R_LevelsSymbol), "r_to_py_array")
          : vq::r2p::atomic_to_list(permuted, type, "r_to_py_array");
  py_ref dim(r_to_py_tuple(Rf_getAttrib(x, R_DimSymbol)));
  py_ref code(PyInt_FromLong(type));
  if (!code) vq::throw_python_error();
  return vq::call_helper(vq::helper::new_array, std::move(values), std::move(dim),
                              py_ref(vq::r2p::new_none()), std::move(code))
      .release();
}

namespace {
// Dict keys for the columns: the names themselves, made unique the way R's
// make.unique() does when a data frame repeats a name (a dict cannot hold a
// key twice, and a repeated key would drop a column).  The real names travel
// separately as the column names.
SEXP unique_column_keys(SEXP names) {
  if (TYPEOF(names) != STRSXP) return names;
  R_xlen_t n = Rf_xlength(names);
  std::unordered_set<std::string> seen;
  bool repeated = false;
  for (R_xlen_t i = 0; i < n && !repeated; ++i)
    repeated = !seen.insert(vq::utf8_of(STRING_ELT(names, i))).second;
  if (!repeated) return names;
  seen.clear();
  for (R_xlen_t i = 0; i < n; ++i) seen.insert(vq::utf8_of(STRING_ELT(names, i)));
  SEXP keys = Rf_protect(vq::safe[Rf_allocVector](STRSXP, n));
  std::unordered_map<std::string, int> counts;
  std::unordered_set<std::string> used;
  for (R_xlen_t i = 0; i < n; ++i) {
    std::string name = vq::utf8_of(STRING_ELT(names, i));
    std::string key = name;
    if (!used.insert(key).second) {
      int& k = counts[name];
      do key = name + "." + std::to_string(++k);
      while (seen.count(key) || used.count(key));
      used.insert(key);
    }
    SET_STRING_ELT(keys, i, vq::safe[Rf_mkCharCE](key.c_str(), CE_UTF8));
  }
  Rf_unprotect(1);
  return keys;
}
// The strings of a character vector as a new Python list (NA: None).
py_ref str_list(SEXP x) {
  const R_xlen_t n = Rf_xlength(x);
  py_ref list = vq::r2p::new_list(n);
  for (R_xlen_t i = 0; i < n; ++i) {
    PyObject* s = vq::r2p::string_of(STRING_ELT(x, i), true);
    if (!s) vq::r2p::element_failed("r_to_py_data_frame (classes)", i);
    PyList_SetItem(list.get(), static_cast<Py_ssize_t>(i), s);
  }
  return list;
}

void set_item(PyObject* dict, const char* key, py_ref value) {
  if (PyDict_SetItemString(dict, key, value.get()) != 0) vq::throw_python_error();
}

// A plain logical, integer, double or character column of one element
// (one row): the helper frame holds its cell as a lone scalar, so an NA
// (None) would come back by its value's type, a logical NA.
bool lone_atomic_cell(SEXP col) {
  switch (TYPEOF(col)) {
    case LGLSXP: case INTSXP: case REALSXP: case STRSXP:
      return !OBJECT(col) && Rf_xlength(col) == 1 && Rf_isNull(Rf_getAttrib(col, R_DimSymbol));
    default:
      return false;
  }
}

// What a helper frame cannot hold of data frame x's columns, keyed by
// column key: {"class": [...], "levels": [...]} for a factor, {"class":
// [...]} for a Date, {"class": [...], "tzone": [...] or None} for a
// POSIXct, {"class": None} for a list column, {"type": "integer"} (R's
// type name) for a plain atomic column of one row.  Null when no column
// needs it.
py_ref column_classes(SEXP x, SEXP keys) {
  const R_xlen_t n = Rf_xlength(x);
  if (TYPEOF(keys) != STRSXP || Rf_xlength(keys) != n) return py_ref();
  py_ref kept;
  for (R_xlen_t k = 0; k < n; ++k) {
    SEXP col = VECTOR_ELT(x, k);
    const bool list_column = TYPEOF(col) == VECSXP && !OBJECT(col);
    const bool lone_cell = lone_atomic_cell(col);
    if (!list_column && !lone_cell && !Rf_isFactor(col) && !Rf_inherits(col, "Date") &&
        !Rf_inherits(col, "POSIXct"))
      continue;
    py_ref entry(PyDict_New());
    if (!entry) vq::throw_python_error();
    if (lone_cell) {
      py_ref type(PyUnicode_FromString(Rf_type2char(TYPEOF(col))));
      if (!type) vq::throw_python_error();
      set_item(entry.get(), "type", std::move(type));
    } else if (list_column) {
      set_item(entry.get(), "class", py_ref(vq::r2p::new_none()));
    } else {
      set_item(entry.get(), "class", str_list(Rf_getAttrib(col, R_ClassSymbol)));
      if (Rf_isFactor(col)) {
        SEXP levels = Rf_getAttrib(col, R_LevelsSymbol);
        if (TYPEOF(levels) != STRSXP) continue;
        set_item(entry.get(), "levels", str_list(levels));
      } else if (Rf_inherits(col, "POSIXct")) {
        SEXP tz = Rf_getAttrib(col, vq::safe[Rf_install]("tzone"));
        set_item(entry.get(), "tzone",
                 TYPEOF(tz) == STRSXP ? str_list(tz) : py_ref(vq::r2p::new_none()));
      }
    }
    if (!kept) {
      kept.reset(PyDict_New());
      if (!kept) vq::throw_python_error();
    }
    py_ref key(vq::r2p::string_of(STRING_ELT(keys, k), true));
    if (!key || PyDict_SetItem(kept.get(), key.get(), entry.get()) != 0)
      vq::throw_python_error();
  }
  return kept;
}

}  // namespace

PyObject* r_to_py_data_frame(SEXP x) {
  SEXP names = Rf_getAttrib(x, R_NamesSymbol);
  vq::protect_scope protect;
  SEXP keys = protect(unique_column_keys(names));
  py_ref columns, rownames, colnames;
  {
    // Every column of more than one element becomes a typed list.
    vq::option_override to_list(GLOPT_VECTOR_TO_LIST, 0);
    vq::option_override to_tlist(GLOPT_VECTOR_TO_TLIST, 1);
    columns.reset(r_to_py_dict(keys, x));
    // R's compact automatic row names come back as 1..n (allocated).
    SEXP rn = protect(vq::safe[Rf_getAttrib](x, R_RowNamesSymbol));
    rownames.reset(r_to_py(rn));
    colnames.reset(r_to_py(names));
  }
  py_ref dim(r_to_py(Rf_getAttrib(x, R_DimSymbol)));
  py_ref frame = vq::call_helper(vq::helper::new_data_frame, std::move(columns),
                                 std::move(rownames), std::move(colnames), std::move(dim));
  // The R interface keeps the R classes the frame cannot hold beside it,
  // and puts them back when the frame comes back to R.
  if (vq::for_interface()) {
    py_ref kept = column_classes(x, keys);
    if (kept && PyObject_SetAttrString(frame.get(), "r_columns", kept.get()) != 0)
      vq::throw_python_error();
  }
  return frame.release();
}

}  // extern "C"
