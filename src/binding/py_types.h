// The few CPython types the library needs, declared here because the library
// never includes the interpreter's headers: it loads the interpreter at run
// time and reaches it only through the API table (api_table.h).
//
// Layouts are those of a release build of CPython 2.7 and 3.x on a 64-bit
// platform; only the leading fields that the library reads are declared.
#pragma once
#include <cstddef>
#include <sys/types.h>

extern "C" {

typedef ssize_t Py_ssize_t;

struct PyTypeObject;

// Every Python object starts with its reference count and its type.
struct PyObject {
  Py_ssize_t ob_refcnt;
  PyTypeObject* ob_type;
};

struct PyVarObject {
  PyObject ob_base;
  Py_ssize_t ob_size;
};

// The head of a type object: its name is the C-level type name
// ("list", "DataFrame", "cvxopt.base.matrix", "Vantorq.vector", ...).
struct PyTypeObject {
  PyVarObject ob_base;
  const char* tp_name;
};

typedef PyObject* (*PyCFunction)(PyObject*, PyObject*);

struct PyMethodDef {
  const char* ml_name;
  PyCFunction ml_meth;
  int ml_flags;
  const char* ml_doc;
};

enum { METH_VARARGS = 0x0001, METH_NOARGS = 0x0004 };

// Python 3 module definition record (PyModuleDef).
struct PyModuleDef_Base {
  PyObject ob_base;
  PyObject* (*m_init)(void);
  Py_ssize_t m_index;
  PyObject* m_copy;
};

struct PyModuleDef {
  PyModuleDef_Base m_base;
  const char* m_name;
  const char* m_doc;
  Py_ssize_t m_size;
  PyMethodDef* m_methods;
  void* m_slots;
  int (*m_traverse)(PyObject*, int (*)(PyObject*, void*), void*);
  int (*m_clear)(PyObject*);
  void (*m_free)(void*);
};

// Buffer protocol view (Py_buffer), used for bulk copies of numeric data.
struct Py_buffer {
  void* buf;
  PyObject* obj;
  Py_ssize_t len;
  Py_ssize_t itemsize;
  int readonly;
  int ndim;
  char* format;
  Py_ssize_t* shape;
  Py_ssize_t* strides;
  Py_ssize_t* suboffsets;
  void* internal;
};

enum {
  PyBUF_SIMPLE = 0,
  PyBUF_WRITABLE = 0x0001,
  PyBUF_FORMAT = 0x0004,
  PyBUF_ND = 0x0008,
  PyBUF_STRIDES = 0x0010 | 0x0008,
  PyBUF_C_CONTIGUOUS = 0x0020 | 0x0010 | 0x0008,
  PyBUF_F_CONTIGUOUS = 0x0040 | 0x0010 | 0x0008,
  PyBUF_ANY_CONTIGUOUS = 0x0080 | 0x0010 | 0x0008,
  PyBUF_RECORDS_RO = 0x0010 | 0x0008 | 0x0004
};

// The item storage of lists and tuples and the value of a float, read
// directly by the sequence fast paths (unchanged since Python 2.7).
struct PyListObject {
  PyVarObject ob_base;
  PyObject** ob_item;
  Py_ssize_t allocated;
};

struct PyTupleObject {
  PyVarObject ob_base;
  PyObject* ob_item[1];
};

struct PyFloatObject {
  PyObject ob_base;
  double ob_fval;
};

// Heap types made from a type description (PyType_FromSpec), for the
// library's own buffer-exporting type.  Slot numbers are those of the
// stable ABI (typeslots.h).
struct PyType_Slot {
  int slot;
  void* pfunc;
};

struct PyType_Spec {
  const char* name;
  int basicsize;
  int itemsize;
  unsigned int flags;
  PyType_Slot* slots;
};

enum {
  Py_bf_getbuffer = 1,
  Py_bf_releasebuffer = 2,
  Py_tp_call = 50,
  Py_tp_dealloc = 52,
  Py_tp_doc = 56,
  Py_tp_new = 65,
  Py_tp_repr = 66
};
enum : unsigned long { Py_TPFLAGS_DEFAULT = 1UL << 18 };

// A thread's interpreter state; only ever handed back to the interpreter.
struct PyThreadState;

// Start symbols of the interpreter's parser.
enum { Py_single_input = 256, Py_file_input = 257, Py_eval_input = 258 };

// Python 3 API version constant used when a module is created.
enum { PYTHON_API_VERSION_DEFAULT = 1013 };

}  // extern "C"

inline PyTypeObject* Py_TYPE(PyObject* o) { return o->ob_type; }
