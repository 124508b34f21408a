#include "refs.h"

#include "../core/entry.h"
#include "../core/r_util.h"
#include "py_call.h"
#include "api_table.h"
#include "helper_table.h"
#include "lifecycle.h"
#include "py_error.h"
#include "py_ref.h"

extern "C" {
PyObject* R_PyNone = nullptr;
PyObject* R_PyBool = nullptr;
PyObject* R_PyTRUE = nullptr;
PyObject* R_PyFALSE = nullptr;
// Python 2 has separate int and long types, so there is a sample for both; on Python 3 both have
// the same type.
PyObject* R_PyInt = nullptr;
PyObject* R_PyLong = nullptr;
PyObject* R_PyFloat = nullptr;
PyObject* R_PyString = nullptr;
PyObject* R_PyUnicode = nullptr;
PyObject* R_PyTuple = nullptr;
PyObject* R_PyList = nullptr;
PyObject* R_PyDict = nullptr;

// The library classes stay null until fetched, and is_instance answers false for a null class, so
// a library that was not asked for matches nothing.
PyObject* py_numpy_type = nullptr;
PyObject* py_scipy_type = nullptr;
PyObject* py_nltk_tree_type = nullptr;
PyObject* PY_To_R_Typecast = nullptr;
int use_PY_To_R_Typecast = 0;
}

namespace vq {

namespace {
// Equal type pointers settle the common case without a call into the interpreter. `sample` must
// not be null: its type is read at once.
bool subtype_of(PyObject* o, PyObject* sample) {
  PyTypeObject* t = Py_TYPE(o);
  PyTypeObject* s = Py_TYPE(sample);
  return t == s || PyType_IsSubtype(t, s);
}

// Imports `module` and returns its attribute `attr` (null when either is
// missing; nothing is left pending).
PyObject* import_attr(const char* module, const char* attr, bool* imported) {
  py_ref m(PyImport_ImportModule(module));
  *imported = static_cast<bool>(m);
  if (!m) {
    discard_python_error();
    return nullptr;
  }
  PyObject* a = PyObject_GetAttrString(m.get(), attr);
  if (!a) discard_python_error();
  return a;
}
}  // namespace

// The optional-library types asked for at connect, resolved when a
// classification first needs them: a type is looked up once its module is
// in sys.modules (an object of the type cannot exist before), so
// connecting imports none of these libraries.  Each global is valid for the
// interpreter it was fetched in only.
enum optional_type { k_numpy, k_scipy, k_nltk, k_optional_types };
struct optional_types {
  unsigned asked_generation = 0;  // the interpreter the flags were given for
  bool asked[k_optional_types] = {};
  unsigned fetched_generation[k_optional_types] = {};
  unsigned modules_generation = 0;
  PyObject* modules = nullptr;  // sys.modules
};
optional_types g_optional;

const char* const k_optional_modules[k_optional_types] = {"numpy", "scipy.sparse", "nltk.tree"};
PyObject** const k_optional_globals[k_optional_types] = {&py_numpy_type, &py_scipy_type,
                                                         &py_nltk_tree_type};

void fetched(optional_type t) { g_optional.fetched_generation[t] = interpreter_generation(); }

bool module_loaded(const char* name) {
  unsigned gen = interpreter_generation();
  if (!g_optional.modules || g_optional.modules_generation != gen) {
    g_optional.modules = nullptr;  // an earlier interpreter's: gone with it
    PyObject* sys = PyImport_AddModule("sys");  // borrowed
    g_optional.modules = sys ? PyObject_GetAttrString(sys, "modules") : nullptr;
    g_optional.modules_generation = gen;
    if (!g_optional.modules) {
      discard_python_error();
      return false;
    }
  }
  return PyDict_GetItemString(g_optional.modules, name) != nullptr;  // sets nothing
}

PyObject* optional_type_of(optional_type t) {
  unsigned gen = interpreter_generation();
  if (g_optional.fetched_generation[t] == gen) return *k_optional_globals[t];
  if (g_optional.asked_generation != gen || !g_optional.asked[t]) return nullptr;
  if (!module_loaded(k_optional_modules[t])) return nullptr;
  g_optional.asked[t] = false;  // one attempt per interpreter
  switch (t) {
    case k_numpy:
      init_py_numpy_type(1);
      break;
    case k_scipy:
      init_py_scipy_type(1);
      break;
    default:
      init_py_nltk_tree_type(1);
      break;
  }
  return g_optional.fetched_generation[t] == gen ? *k_optional_globals[t] : nullptr;
}

bool is_list(PyObject* o) { return subtype_of(o, R_PyList); }
bool is_tuple(PyObject* o) { return subtype_of(o, R_PyTuple); }
bool is_dict(PyObject* o) { return subtype_of(o, R_PyDict); }

PyObject* dict_item(PyObject* dict, PyObject* key) {
  // PyDict_GetItem sets aside and puts back the pending exception around
  // every lookup; with none pending the lookup alone does.
  if (!PyDict_GetItemWithError || !PyErr_Occurred || PyErr_Occurred())
    return PyDict_GetItem(dict, key);
  PyObject* value = PyDict_GetItemWithError(dict, key);
  if (!value) PyErr_Clear();  // a key's __eq__ that raised: not found
  return value;
}

// `cls` may also be a tuple of classes, as py_numpy_type is. PyObject_IsInstance gives 1, 0, or -1
// with an exception pending.
bool is_instance(PyObject* o, PyObject* cls) {
  if (!cls) return false;
  int r = PyObject_IsInstance(o, cls);
  if (r < 0) {
    discard_python_error();
    return false;
  }
  return r == 1;
}

PyObject* numpy_types() { return optional_type_of(k_numpy); }
PyObject* scipy_sparse_type() { return optional_type_of(k_scipy); }
PyObject* nltk_tree_type() { return optional_type_of(k_nltk); }

void require_reference_objects() {
  require_interpreter();
  if (!R_PyNone) stop("the reference objects are not made yet (py_init_py_values)");
}

}  // namespace vq

extern "C" {

int init_py_numpy_type(int flag) {
  if (!flag) return 0;
  vq::py_ref numpy(PyImport_ImportModule("numpy"));
  if (!numpy) {
    vq::discard_python_error();
    return -1;
  }
  vq::py_ref ndarray(PyObject_GetAttrString(numpy.get(), "ndarray"));
  vq::py_ref generic(PyObject_GetAttrString(numpy.get(), "generic"));
  if (!ndarray || !generic) {
    vq::discard_python_error();
    return -2;
  }
  vq::py_ref pair(PyTuple_New(2));
  if (!pair) {
    vq::discard_python_error();
    return -2;
  }
  PyTuple_SetItem(pair.get(), 0, ndarray.release());
  PyTuple_SetItem(pair.get(), 1, generic.release());
  py_numpy_type = pair.release();
  vq::fetched(vq::k_numpy);
  return 0;
}

int init_py_scipy_type(int flag) {
  if (!flag) return 0;
  bool imported = false;
  PyObject* cls = vq::import_attr("scipy.sparse", "spmatrix", &imported);
  if (!imported) return -1;
  py_scipy_type = cls;
  vq::fetched(vq::k_scipy);
  return 0;
}

int init_py_nltk_tree_type(int flag) {
  if (!flag) return 0;
  bool imported = false;
  PyObject* cls = vq::import_attr("nltk.tree", "Tree", &imported);
  if (!imported) return -1;
  py_nltk_tree_type = cls;
  vq::fetched(vq::k_nltk);
  return 0;
}

SEXP py_init_py_values(void) {
  VQ_BEGIN
  vq::require_interpreter();
  R_PyNone = Py_BuildValue("z", nullptr);
  R_PyBool = PyBool_FromLong(1);
  R_PyTRUE = PyBool_FromLong(1);
  R_PyFALSE = PyBool_FromLong(0);
  R_PyInt = PyInt_FromLong(3);
  R_PyLong = PyLong_FromLong(1);
  R_PyFloat = PyFloat_FromDouble(1.0);
  // "y" makes bytes on Python 3 and "s" a str on Python 2, so the sample is a byte string on
  // either.
  R_PyString = Py_BuildValue(PYTHON_MAJOR_VERSION > 2 ? "y" : "s", "a");
  static const wchar_t wide_a[] = L"a";
  R_PyUnicode = Py_BuildValue("u", wide_a);
  if (!R_PyUnicode) {  // interpreters without the "u" format
    vq::discard_python_error();
    R_PyUnicode = PyUnicode_FromString("a");
  }
  R_PyTuple = Py_BuildValue("(i)", 1);
  R_PyList = Py_BuildValue("[i]", 1);
  R_PyDict = Py_BuildValue("{s:i}", "a", 1);
  vq::discard_python_error();
  if (!R_PyNone || !R_PyTRUE || !R_PyFALSE || !R_PyInt || !R_PyLong || !R_PyFloat || !R_PyString ||
      !R_PyUnicode || !R_PyTuple || !R_PyList || !R_PyDict)
    vq::stop("the reference objects could not be made");
  return R_NilValue;
  VQ_END
}

SEXP init_Vantorq_External_References(SEXP numpy, SEXP scipy, SEXP nltk) {
  VQ_BEGIN
  int f_numpy = vq::flag_arg(numpy, "numpy");
  int f_scipy = vq::flag_arg(scipy, "scipy");
  int f_nltk = vq::flag_arg(nltk, "nltk");
  vq::require_interpreter();
  vq::bind_helpers();
  PyObject* typecast = vq::helper_object(vq::helper::to_r);
  Py_IncRef(typecast);
  PY_To_R_Typecast = typecast;
  // The optional libraries' types are fetched when a classification first
  // meets their module (vq::numpy_types() and the others).
  vq::g_optional.asked_generation = vq::interpreter_generation();
  vq::g_optional.asked[vq::k_numpy] = f_numpy != 0;
  vq::g_optional.asked[vq::k_scipy] = f_scipy != 0;
  vq::g_optional.asked[vq::k_nltk] = f_nltk != 0;
  use_PY_To_R_Typecast = 1;
  return R_NilValue;
  VQ_END
}

}  // extern "C"
