// R to Python: the dispatcher and the converters that turn R values into
// Python objects.  Every function returns a new reference that the caller
// owns and never returns null: failures are thrown as C++ exceptions
// (core/errors.h) after everything built so far has been released and
// every overridden conversion option has been put back.
#pragma once
#include <Rinternals.h>

#include "../binding/py_types.h"

extern "C" {
// --- the dispatcher ---------------------------------------------------
PyObject* r_to_py(SEXP x);

// --- scalars and vectors ----------------------------------------------
PyObject* r_to_py_scalar(SEXP x);
PyObject* r_vec_to_py_list(SEXP x);
PyObject* r_to_py_vector(SEXP x);
PyObject* r_to_py_tlist(SEXP x);
PyObject* r_to_py_ttuple(SEXP x);
// The builders take over the references they are given.
PyObject* Py_Vec(PyObject* values, PyObject* names, int code);
PyObject* Py_Matrix(PyObject* values, PyObject* dim, PyObject* dimnames, int code);
PyObject* Py_Tlist(PyObject* values, int code);
PyObject* Py_Ttuple(PyObject* values, int code);
PyObject* r_logical_to_py_boolean(SEXP x);
PyObject* r_integer_to_py_long(SEXP x);
PyObject* r_numeric_to_py_double(SEXP x);
PyObject* r_character_to_py_string(SEXP x);
PyObject* r_character_to_py_unicode(SEXP x);

// --- lists, tuples and dicts -------------------------------------------
PyObject* r_to_py_tuple(SEXP x);
PyObject* r_to_py_dict(SEXP keys, SEXP values);
PyObject* r_list_to_py_list(SEXP x);
PyObject* r_to_py_list(SEXP x);

// --- matrices, arrays, data frames and other shapes ---------------------
PyObject* r_to_py_matrix(SEXP x);
PyObject* r_matrix_to_py_list(SEXP x);
PyObject* r_to_py_array(SEXP x);
PyObject* r_to_py_data_frame(SEXP x);
PyObject* r_to_py_pandas_data_frame(SEXP x);
PyObject* r_to_py_simple_triplet_matrix(SEXP x);
PyObject* r_to_py_tree(SEXP x);
}
