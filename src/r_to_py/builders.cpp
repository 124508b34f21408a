// The typed containers of the helper namespace: a list of converted
// elements handed to __R__.vec_<t>, matrix_<t>, tlist_<t> or ttuple_<t>,
// chosen by element type code, and the vector shapes built with them.
#include <Rinternals.h>

#include "../binding/helper_table.h"
#include "../binding/api_table.h"
#include "../binding/list_layout.h"
#include "../binding/refs.h"
#include "../core/errors.h"
#include "../vocabulary/codes.h"
#include "../vocabulary/hints.h"
#include "elements.h"
#include "helpers.h"
#include "r_to_py.h"

namespace {

using vq::py_ref;

// Position of an element type code in the helper tables below; -1 when the
// code has no helper.
int column(int code) {
  // The numbers returned are indexes into all four tables below, so a new code needs an entry at
  // the same position in each. TYPE_NUMERIC gives 3, which selects vec_float, matrix_float,
  // tlist_float or ttuple_float.
  switch (code) {
    case TYPE_LOGICAL:
      return 0;
    case TYPE_INT:
      return 1;
    case TYPE_LONG:
      return 2;
    case TYPE_NUMERIC:
      return 3;
    case TYPE_STRING:
      return 4;
    case TYPE_UNICODE:
      return 5;
    default:
      return -1;
  }
}

using vq::helper;
#define VQ_TYPED_HELPERS(kind)                                                   \
  {                                                                              \
    helper::kind##_bool, helper::kind##_int, helper::kind##_long,                \
        helper::kind##_float, helper::kind##_string, helper::kind##_unicode      \
  }
const helper k_vec[] = VQ_TYPED_HELPERS(vec);
const helper k_matrix[] = VQ_TYPED_HELPERS(matrix);
const helper k_tlist[] = VQ_TYPED_HELPERS(tlist);
const helper k_ttuple[] = VQ_TYPED_HELPERS(ttuple);
#undef VQ_TYPED_HELPERS

// A factor's elements arrive as its labels, so its builders are those of
// unicode strings.
int builder_code(int type) { return type == TYPE_FACTOR ? TYPE_UNICODE : type; }

py_ref names_or_none(SEXP x) {
  SEXP names = Rf_getAttrib(x, R_NamesSymbol);
  // A missing names attribute is R's NULL, whose length is 0, so it becomes None.
  if (Rf_xlength(names) < 1) return py_ref(vq::r2p::new_none());
  return vq::r2p::atomic_to_list(names, r_GetR_Type(names), "r_to_py_vector (names)");
}

// Shorter lists are handed over: copying them costs less than the
// helper's call.
constexpr Py_ssize_t k_move_from = 64;

// The typed list or vector of `values` (a new list of converted elements)
// that helper `h` makes.  For a long list and one of the package's own
// builders, the helper builds an empty one (its code and names set as for
// the full list) and the list's items move into it, so that no element is
// copied or counted again.  Otherwise the helper is handed the list.
template <class... Rest>
py_ref typed_container(helper h, py_ref values, Rest&&... rest) {
  if (values && vq::is_exact_list(values.get()) && PyList_Size(values.get()) >= k_move_from &&
      vq::helper_moves_items(h) && vq::list_items_movable()) {
    py_ref out = vq::call_helper(h, vq::r2p::new_list(0), py_ref::borrow(rest.get())...);
    if (vq::move_list_items(out.get(), values.get())) return out;
  }
  return vq::call_helper(h, std::move(values), std::move(rest)...);
}

}  // namespace

extern "C" {

PyObject* Py_Vec(PyObject* values, PyObject* names, int code) {
  py_ref v(values), n(names);
  int c = column(code);
  if (c < 0) return v.release();
  return typed_container(k_vec[c], std::move(v), std::move(n)).release();
}

PyObject* Py_Matrix(PyObject* values, PyObject* dim, PyObject* dimnames, int code) {
  py_ref v(values), d(dim), dn(dimnames);
  int c = column(code);
  if (code != TYPE_LIST && c < 0) return v.release();
  helper h = code == TYPE_LIST ? helper::matrix_list : k_matrix[c];
  return vq::call_helper(h, std::move(v), std::move(d), std::move(dn)).release();
}

PyObject* Py_Tlist(PyObject* values, int code) {
  py_ref v(values);
  int c = column(code);
  if (c < 0) return v.release();
  return typed_container(k_tlist[c], std::move(v)).release();
}

PyObject* Py_Ttuple(PyObject* values, int code) {
  py_ref v(values);
  int c = column(code);
  if (c < 0) return v.release();
  return vq::call_helper(k_ttuple[c], std::move(v)).release();
}

PyObject* r_to_py_vector(SEXP x) {
  int type = r_GetR_Type(x);
  // TYPE_UNKNOWN is refused before any Python object is made; other codes without an element
  // conversion are stopped inside atomic_to_list.
  if (type == TYPE_UNKNOWN)
    vq::stop("ValueError: in r_to_py_vector expected vector got something else!");
  py_ref values = vq::r2p::atomic_to_list(x, type, "r_to_py_vector");
  // Names are converted while values still owns its list, so a failure here frees it. Ownership
  // moves to Py_Vec only in the return.
  py_ref names = names_or_none(x);
  // The original type went to atomic_to_list, which needs TYPE_FACTOR to fetch the labels; only
  // the helper choice uses the mapped code. A factor with labels a and b thus reaches vec_unicode
  // as a list of two strings.
  return Py_Vec(values.release(), names.release(), builder_code(type));
}

// Unlike r_to_py_vector, this does not read the names of x, so they are lost in the result.
PyObject* r_to_py_tlist(SEXP x) {
  int type = r_GetR_Type(x);
  if (type == TYPE_UNKNOWN)
    vq::stop("ValueError: in r_to_py_tlist expected vector got something else!");
  py_ref values = vq::r2p::atomic_to_list(x, type, "r_to_py_tlist");
  return Py_Tlist(values.release(), builder_code(type));
}

PyObject* r_to_py_ttuple(SEXP x) {
  int type = r_GetR_Type(x);
  if (type == TYPE_UNKNOWN)
    vq::stop("ValueError: in r_to_py_ttuple expected vector got something else!");
  py_ref values = vq::r2p::atomic_to_list(x, type, "r_to_py_ttuple");
  return Py_Ttuple(values.release(), builder_code(type));
}

}  // extern "C"
