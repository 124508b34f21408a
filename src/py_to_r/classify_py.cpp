// Classification of Python objects: the element type code of a scalar, the
// container code of everything else, and the common element type of a
// list, tuple or dict.  Every answer comes from identity with a reference
// object, identity of types, a type name, or an isinstance check against an
// optional library's class; only py_get_container_type_old runs Python code.
#include <cstring>

#include "../binding/helper_table.h"
#include "../binding/py_error.h"
#include "../binding/refs.h"
#include "../core/entry.h"
#include "../core/r_util.h"
#include "../binding/py_call.h"
#include "../vocabulary/codes.h"
#include "internal.h"
#include "py_to_r.h"

namespace {

bool named(PyObject* obj, const char* name) { return std::strcmp(vq::type_name(obj), name) == 0; }

struct name_code {
  const char* name;
  int code;
};

// Shape classes deriving from list, tested in this order.
const name_code k_list_shapes[] = {{"Vantorq.vector", CONTAINER_VECTOR},
                                   {"Vantorq.matrix", CONTAINER_MATRIX},
                                   {"Vantorq.array", CONTAINER_ARRAY},
                                   {"Vantorq.tlist", CONTAINER_TLIST}};

const name_code k_scipy_formats[] = {
    {"bsr_matrix", CONTAINER_SCIPY_BSR}, {"coo_matrix", CONTAINER_SCIPY_COO},
    {"csc_matrix", CONTAINER_SCIPY_CSC}, {"csr_matrix", CONTAINER_SCIPY_CSR},
    {"dia_matrix", CONTAINER_SCIPY_DIA}, {"dok_matrix", CONTAINER_SCIPY_DOK},
    {"lil_matrix", CONTAINER_SCIPY_LIL}};

const name_code k_dict_shapes[] = {{"Vantorq.simple_triplet_matrix", CONTAINER_SLAM},
                                   {"Vantorq.data_frame", CONTAINER_DATA_FRAME},
                                   {"Vantorq.Tree", CONTAINER_TREE}};

const name_code k_foreign[] = {{"cvxopt.base.matrix", CONTAINER_CVXOPT_MATRIX},
                               {"cvxopt.base.spmatrix", CONTAINER_CVXOPT_SPARSE},
                               {"DataFrame", CONTAINER_PANDAS_DATA_FRAME}};

template <size_t N>
int code_by_name(PyObject* obj, const name_code (&table)[N]) {
  const char* tn = vq::type_name(obj);
  for (const name_code& e : table)
    if (std::strcmp(tn, e.name) == 0) return e.code;
  return -1;
}

vq::p2r::attr_name g_shape("shape");

// The common element type of `n` items read by `item(i)`.  An int beyond
// R's integer range counts as a double: with ints it makes the items one
// double vector, and so it does with floats (ints within range and floats
// stay a list).
template <typename Item>
int all_same_type(Py_ssize_t n, Item item) {
  PyObject* first = item(0);
  int t0 = Py_GetR_Type(first);
  if (t0 == TYPE_UNKNOWN) return TYPE_UNKNOWN;
  // At the R interface bytes are raw vectors: a list of them stays a list.
  const bool raw = t0 == TYPE_STRING && vq::p2r::bytes_as_raw();
  if (raw && vq::is_exact_bytes(first)) return TYPE_UNKNOWN;
  bool small = t0 == TYPE_LONG, big = false, real = false;
  if (t0 == TYPE_NUMERIC) (vq::is_exact_int(first) ? big : real) = true;
  for (Py_ssize_t i = 1; i < n; ++i) {
    PyObject* it = item(i);
    int t = Py_GetR_Type(it);
    if (t == TYPE_NONE) continue;
    if (raw && vq::is_exact_bytes(it)) return TYPE_UNKNOWN;
    if (t == TYPE_LONG) small = true;
    else if (t == TYPE_NUMERIC) (vq::is_exact_int(it) ? big : real) = true;
    const bool numbers = (t == TYPE_LONG || t == TYPE_NUMERIC) &&
                         (t0 == TYPE_LONG || t0 == TYPE_NUMERIC);
    if (t != t0 && !numbers) return TYPE_UNKNOWN;
  }
  if (small && real) return TYPE_UNKNOWN;
  return big || real ? TYPE_NUMERIC : t0;
}

}  // namespace

extern "C" {

int Py_GetR_Type(PyObject* obj) {
  if (vq::is_none(obj)) return TYPE_NONE;
  if (vq::is_bool(obj)) return TYPE_LOGICAL;
  // An int beyond R's integer range is a double: NA would lose it.
  if (vq::is_exact_int(obj)) return vq::p2r::int_in_r_range(obj) ? TYPE_LONG : TYPE_NUMERIC;
  if (vq::is_exact_float(obj)) return TYPE_NUMERIC;
  if (vq::is_exact_bytes(obj) || vq::is_exact_unicode(obj)) return TYPE_STRING;
  return TYPE_UNKNOWN;
}

long numpy_shape_len(PyObject* obj) {
  vq::py_ref shape(PyObject_GetAttr(obj, g_shape.get()));
  if (!shape) {
    vq::discard_python_error();
    return -1;
  }
  Py_ssize_t n = PyObject_Size(shape.get());
  if (n < 0) {
    vq::discard_python_error();
    return -1;
  }
  return static_cast<long>(n);
}

int py_get_container_type(PyObject* obj) {
  // The plain built-in containers are neither shape classes nor trees.
  if (vq::is_exact_list(obj)) return CONTAINER_LIST;
  if (vq::is_exact_tuple(obj)) return CONTAINER_TUPLE;
  if (vq::is_exact_dict(obj)) return CONTAINER_DICT;

  if (vq::is_list(obj)) {
    int code = code_by_name(obj, k_list_shapes);
    if (code >= 0) return code;
    if (PyObject* tree = vq::nltk_tree_type(); tree && vq::is_instance(obj, tree)) return CONTAINER_NLTK_TREE;
    return CONTAINER_LIST;
  }
  if (vq::is_tuple(obj)) return named(obj, "Vantorq.ttuple") ? CONTAINER_TTUPLE : CONTAINER_TUPLE;
  // Before the dict test: a sparse class may also derive from dict.
  if (PyObject* sparse = vq::scipy_sparse_type(); sparse && vq::is_instance(obj, sparse)) {
    int code = code_by_name(obj, k_scipy_formats);
    if (code >= 0) return code;
  }
  if (vq::is_dict(obj)) {
    int code = code_by_name(obj, k_dict_shapes);
    return code >= 0 ? code : CONTAINER_DICT;
  }
  if (PyObject* numpy = vq::numpy_types(); numpy && vq::is_instance(obj, numpy)) {
    // An object whose shape cannot be read is not taken for a numpy one.
    long d = numpy_shape_len(obj);
    if (d >= 0) {
      if (d <= 1) return CONTAINER_NUMPY_VECTOR;
      return d == 2 ? CONTAINER_NUMPY_MATRIX : CONTAINER_NUMPY_ARRAY;
    }
  }
  int code = code_by_name(obj, k_foreign);
  return code >= 0 ? code : CONTAINER_PYTHON_OBJECT;
}

int py_get_container_type_old(PyObject* obj) {
  vq::py_ref result;
  try {
    result = vq::call_helper_on(vq::helper::get_container_type, obj);
  } catch (const vq::python_error&) {
    return -1;
  }
  if (!result || !vq::is_exact_int(result.get())) return -1;
  return static_cast<int>(vq::p2r::result_as_long(result));
}

int PyList_AllSameType(PyObject* list) {
  Py_ssize_t n = PyList_Size(list);
  if (n <= 0) {
    vq::discard_python_error();
    return -2;
  }
  return all_same_type(n, [list](Py_ssize_t i) { return PyList_GetItem(list, i); });
}

int PyTuple_AllSameType(PyObject* tuple) {
  Py_ssize_t n = PyTuple_Size(tuple);
  if (n <= 0) {
    vq::discard_python_error();
    return TYPE_NONE;
  }
  return all_same_type(n, [tuple](Py_ssize_t i) { return PyTuple_GetItem(tuple, i); });
}

int PyDict_AllSameType(PyObject* dict) {
  vq::py_ref values(PyDict_Values(dict));
  if (!values) {
    vq::discard_python_error();
    return -2;
  }
  return PyList_AllSameType(values.get());
}

int Py_Type_Check(PyObject* obj, const char* name) { return named(obj, name) ? 1 : 0; }
int Py_Vector_Check(PyObject* obj) { return Py_Type_Check(obj, "Vantorq.vector"); }
int Py_Matrix_Check(PyObject* obj) { return Py_Type_Check(obj, "Vantorq.matrix"); }
int Py_Array_Check(PyObject* obj) { return Py_Type_Check(obj, "Vantorq.array"); }
int Py_Slam_Check(PyObject* obj) { return Py_Type_Check(obj, "Vantorq.simple_triplet_matrix"); }
int Py_DataFrame_Check(PyObject* obj) { return Py_Type_Check(obj, "Vantorq.data_frame"); }
int Py_NlpTree_Check(PyObject* obj) { return Py_Type_Check(obj, "Vantorq.Tree"); }
int Py_Tree_Check(PyObject* obj) { return Py_Type_Check(obj, "Tree"); }
int Py_Error_Check(PyObject* obj) { return Py_Type_Check(obj, "Vantorq.error"); }

SEXP py_type_code(PyObject* obj) { return vq::safe[c_to_r_integer](py_get_container_type(obj)); }

SEXP test_get_container_type(SEXP name) {
  VQ_BEGIN
  std::string text = vq::string_arg(name, "name");
  vq::require_reference_objects();
  vq::py_ref obj(py_get_py_obj(text.c_str()));
  return py_type_code(obj.get());
  VQ_END
}

}  // extern "C"
