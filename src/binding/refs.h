// Reference objects made once after the interpreter starts, against which
// the conversions classify Python objects by identity or exact type, and
// the optional libraries' classes (numpy, scipy, nltk) fetched once.
#pragma once
#include <Rinternals.h>

#include "py_types.h"

extern "C" {
extern PyObject* R_PyNone;
extern PyObject* R_PyBool;
extern PyObject* R_PyTRUE;
extern PyObject* R_PyFALSE;
extern PyObject* R_PyInt;
extern PyObject* R_PyLong;
extern PyObject* R_PyFloat;
extern PyObject* R_PyString;
extern PyObject* R_PyUnicode;
extern PyObject* R_PyTuple;
extern PyObject* R_PyList;
extern PyObject* R_PyDict;

extern PyObject* py_numpy_type;      // (numpy.ndarray, numpy.generic)
extern PyObject* py_scipy_type;      // scipy.sparse.spmatrix
extern PyObject* py_nltk_tree_type;  // nltk.tree.Tree
extern PyObject* PY_To_R_Typecast;   // __R__.to_r
extern int use_PY_To_R_Typecast;

int init_py_numpy_type(int flag);
int init_py_scipy_type(int flag);
int init_py_nltk_tree_type(int flag);

SEXP py_init_py_values(void);
SEXP init_Vantorq_External_References(SEXP numpy, SEXP scipy, SEXP nltk);
}

namespace vq {
// Cheap tests against the reference objects.  They need py_init_py_values.
inline bool is_none(PyObject* o) { return o == R_PyNone; }
inline bool is_bool(PyObject* o) { return o == R_PyTRUE || o == R_PyFALSE; }
inline bool is_exact_int(PyObject* o) {
  return Py_TYPE(o) == Py_TYPE(R_PyInt) || Py_TYPE(o) == Py_TYPE(R_PyLong);
}
inline bool is_exact_float(PyObject* o) { return Py_TYPE(o) == Py_TYPE(R_PyFloat); }
inline bool is_exact_bytes(PyObject* o) { return Py_TYPE(o) == Py_TYPE(R_PyString); }
inline bool is_exact_unicode(PyObject* o) { return Py_TYPE(o) == Py_TYPE(R_PyUnicode); }
inline bool is_exact_list(PyObject* o) { return Py_TYPE(o) == Py_TYPE(R_PyList); }
inline bool is_exact_tuple(PyObject* o) { return Py_TYPE(o) == Py_TYPE(R_PyTuple); }
inline bool is_exact_dict(PyObject* o) { return Py_TYPE(o) == Py_TYPE(R_PyDict); }
// Instances of the type or of a subclass.
bool is_list(PyObject* o);
bool is_tuple(PyObject* o);
bool is_dict(PyObject* o);
// dict[key] (borrowed), or null when the key is missing; sets no
// exception, and one pending before stays as it was.  Cheaper than
// PyDict_GetItem when nothing is pending.
PyObject* dict_item(PyObject* dict, PyObject* key);
// isinstance(o, cls); an isinstance check that raises counts as false and
// leaves nothing pending.
bool is_instance(PyObject* o, PyObject* cls);
// The optional libraries' types asked for at connect, or null: fetched
// once their module has been imported (by anyone), never importing it.
PyObject* numpy_types();        // (numpy.ndarray, numpy.generic)
PyObject* scipy_sparse_type();  // scipy.sparse.spmatrix
PyObject* nltk_tree_type();     // nltk.tree.Tree
// Raises an R error unless the reference objects exist.
void require_reference_objects();
}  // namespace vq
