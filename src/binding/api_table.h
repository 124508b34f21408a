// The Python API table: one exported, writable function pointer per CPython
// API function the library calls, each bearing the API function's own name.
// The interpreter is loaded at run time (binding/loader.h) and the table is
// filled by get_proc_addresses(); all other code calls Python through it.
//
// The lists below are the single declaration of the table.  They drive the
// globals, their lookup and the warning printed for a failed lookup.
//
//   X(name, return type, parameter list, rule, argument)
//
// Rules of the common part (filled in the order listed):
//   LOOKUP        look up the entry's own name; warn when missing
//   AS, sym       look up the symbol `sym` instead; the warning names the entry
//   WARN_PY3      own name; warn only under Python 3 (absent from Python 2)
//   WARN_PY2      own name; warn only under Python 2 (absent from Python 3)
//   UCS2          own name, else the two-byte-Unicode variant
//   UCS24         own name, else the two-byte, else the four-byte variant
#pragma once
#include <cwchar>
#include "py_types.h"

// clang-format off
#define VQ_API_COMMON(X)                                                         \
  X(Py_Initialize, void, (void), LOOKUP, )                                       \
  X(Py_InitializeEx, void, (int), LOOKUP, )                                      \
  X(Py_SetPythonHome, void, (void*), LOOKUP, )                                   \
  X(Py_Finalize, void, (void), LOOKUP, )                                         \
  X(Py_IsInitialized, int, (void), LOOKUP, )                                     \
  X(PyArg_ParseTuple, int, (PyObject*, const char*, ...), LOOKUP, )              \
  X(Py_IncRef, void, (PyObject*), LOOKUP, )                                      \
  X(Py_DecRef, void, (PyObject*), LOOKUP, )                                      \
  X(PyErr_Print, void, (void), LOOKUP, )                                         \
  X(PyImport_ImportModule, PyObject*, (const char*), LOOKUP, )                   \
  X(PyImport_AddModule, PyObject*, (const char*), LOOKUP, )                      \
  X(PyImport_ExecCodeModule, PyObject*, (const char*, PyObject*), LOOKUP, )      \
  X(PyImport_Import, PyObject*, (PyObject*), LOOKUP, )                           \
  X(PyImport_AppendInittab, int, (const char*, void (*)(void)), LOOKUP, )        \
  X(PyImport_AppendInittab3K, int, (const char*, PyObject* (*)(void)), AS,       \
    PyImport_AppendInittab)                                                      \
  X(PyRun_StringFlags, PyObject*,                                                \
    (const char*, int, PyObject*, PyObject*, void*), LOOKUP, )                   \
  X(PyRun_SimpleString, int, (const char*), LOOKUP, )                            \
  X(Py_BuildValue, PyObject*, (const char*, ...), LOOKUP, )                      \
  X(PyObject_Str, PyObject*, (PyObject*), LOOKUP, )                              \
  X(PyObject_Bytes, PyObject*, (PyObject*), WARN_PY3, )                          \
  X(PyObject_Unicode, PyObject*, (PyObject*), WARN_PY2, )                        \
  X(PyObject_Repr, PyObject*, (PyObject*), LOOKUP, )                             \
  X(Py_GetVersion, const char*, (void), LOOKUP, )                                \
  X(Py_GetPlatform, const char*, (void), LOOKUP, )                               \
  X(Py_GetCompiler, const char*, (void), LOOKUP, )                               \
  X(Py_GetBuildInfo, const char*, (void), LOOKUP, )                              \
  X(PySys_SetArgv, void, (int, char**), LOOKUP, )                                \
  X(PySys_SetArgv3K, void, (int, wchar_t**), AS, PySys_SetArgv)                  \
  X(PySys_SetObject, int, (const char*, PyObject*), LOOKUP, )                    \
  X(PyObject_GetAttrString, PyObject*, (PyObject*, const char*), LOOKUP, )       \
  X(PyObject_SetAttrString, int, (PyObject*, const char*, PyObject*), LOOKUP, )  \
  X(PyObject_HasAttrString, int, (PyObject*, const char*), LOOKUP, )             \
  X(PyModule_GetDict, PyObject*, (PyObject*), LOOKUP, )                          \
  X(PyBool_FromLong, PyObject*, (long), LOOKUP, )                                \
  X(PyLong_FromLong, PyObject*, (long), LOOKUP, )                                \
  X(PyLong_FromSsize_t, PyObject*, (Py_ssize_t), LOOKUP, )                       \
  X(PyLong_AsSsize_t, Py_ssize_t, (PyObject*), LOOKUP, )                         \
  X(PyLong_AsLong, long, (PyObject*), LOOKUP, )                                  \
  X(PyFloat_FromDouble, PyObject*, (double), LOOKUP, )                           \
  X(PyFloat_AsDouble, double, (PyObject*), LOOKUP, )                             \
  X(PyUnicode_FromString, PyObject*, (const char*), UCS2, )                      \
  X(PyUnicode_AsUTF8String, PyObject*, (PyObject*), UCS24, )                     \
  X(PyUnicode_FromFormat, PyObject*, (const char*, ...), UCS24, )                \
  X(PyTuple_New, PyObject*, (Py_ssize_t), LOOKUP, )                              \
  X(PyTuple_GetItem, PyObject*, (PyObject*, Py_ssize_t), LOOKUP, )               \
  X(PyTuple_SetItem, int, (PyObject*, Py_ssize_t, PyObject*), LOOKUP, )          \
  X(PyList_Append, int, (PyObject*, PyObject*), LOOKUP, )                        \
  X(PyList_New, PyObject*, (Py_ssize_t), LOOKUP, )                               \
  X(PyList_GetItem, PyObject*, (PyObject*, Py_ssize_t), LOOKUP, )                \
  X(PyList_SetItem, int, (PyObject*, Py_ssize_t, PyObject*), LOOKUP, )           \
  X(PyDict_New, PyObject*, (void), LOOKUP, )                                     \
  X(PyDict_GetItem, PyObject*, (PyObject*, PyObject*), LOOKUP, )                 \
  X(PyDict_SetItem, int, (PyObject*, PyObject*, PyObject*), LOOKUP, )            \
  X(PyDict_Keys, PyObject*, (PyObject*), LOOKUP, )                               \
  X(PyDict_Values, PyObject*, (PyObject*), LOOKUP, )                             \
  X(PyDict_Next, int, (PyObject*, Py_ssize_t*, PyObject**, PyObject**), LOOKUP, )\
  X(PyDict_GetItemString, PyObject*, (PyObject*, const char*), LOOKUP, )         \
  X(PyDict_DelItemString, int, (PyObject*, const char*), LOOKUP, )               \
  X(PyDict_Merge, int, (PyObject*, PyObject*, int), LOOKUP, )                    \
  X(PyDict_Size, Py_ssize_t, (PyObject*), LOOKUP, )                              \
  X(PyDict_Clear, void, (PyObject*), LOOKUP, )                                   \
  X(PyDict_SetItemString, int, (PyObject*, const char*, PyObject*), LOOKUP, )    \
  X(PyType_IsSubtype, int, (PyTypeObject*, PyTypeObject*), LOOKUP, )             \
  X(PyObject_Type, PyObject*, (PyObject*), LOOKUP, )                             \
  X(PyObject_IsInstance, int, (PyObject*, PyObject*), LOOKUP, )                  \
  X(PyObject_IsTrue, int, (PyObject*), LOOKUP, )                                 \
  X(PyObject_Call, PyObject*, (PyObject*, PyObject*, PyObject*), LOOKUP, )       \
  X(PyObject_CallMethod, PyObject*, (PyObject*, const char*, const char*, ...),  \
    LOOKUP, )                                                                    \
  X(PyCallable_Check, int, (PyObject*), LOOKUP, )                                \
  X(PyObject_CallFunction, PyObject*, (PyObject*, const char*, ...), LOOKUP, )   \
  X(PyMapping_SetItemString, int, (PyObject*, const char*, PyObject*), LOOKUP, ) \
  X(PyMapping_GetItemString, PyObject*, (PyObject*, const char*), LOOKUP, )

// Variants written only by the fallback chains of UCS2 / UCS24 entries.
#define VQ_API_UNICODE_VARIANTS(X)                                               \
  X(PyUnicodeUCS2_FromString, PyObject*, (const char*))                          \
  X(PyUnicodeUCS2_AsUTF8String, PyObject*, (PyObject*))                          \
  X(PyUnicodeUCS4_AsUTF8String, PyObject*, (PyObject*))                          \
  X(PyUnicodeUCS2_FromFormat, PyObject*, (const char*, ...))                     \
  X(PyUnicodeUCS4_FromFormat, PyObject*, (const char*, ...))

// Entries that depend on the major version, filled after the common part.
//   X(name, return type, parameters, Python 2 rule, Python 3 rule)
// Rules: SELF (look up the own name), SYM(s) (look up s, warning names s),
// SYM64(s) (own name, else s, warning names the entry), COPY(e) (copy entry
// e once every lookup is done), NULLIFY (set to null), KEEP (not written).
#define VQ_API_VERSIONED(X)                                                      \
  X(PyModule_Create2, PyObject*, (PyModuleDef*, int), NULLIFY, SELF)             \
  X(PyInt_FromLong, PyObject*, (long), SELF, COPY(PyLong_FromLong))              \
  X(PyInt_FromSsize_t, PyObject*, (Py_ssize_t), SELF, COPY(PyLong_FromSsize_t))  \
  X(PyInt_AsLong, long, (PyObject*), SELF, COPY(PyLong_AsLong))                  \
  X(PyString_FromString, PyObject*, (const char*), SELF, NULLIFY)                \
  X(PyBytes_FromString, PyObject*, (const char*), COPY(PyString_FromString),     \
    SELF)                                                                        \
  X(PyInternalString_FromString, PyObject*, (const char*),                       \
    COPY(PyString_FromString), COPY(PyUnicode_FromString))                       \
  X(PyString_AsString, char*, (PyObject*), SELF, COPY(PyBytes_AsString))         \
  X(PyBytes_AsString, char*, (PyObject*), COPY(PyString_AsString), SELF)         \
  X(Py_SetProgramName, void, (char*), SELF, KEEP)                                \
  X(Py_SetProgramName3K, void, (wchar_t*), KEEP, SYM(Py_SetProgramName))         \
  X(Py_InitModule4, PyObject*,                                                   \
    (const char*, PyMethodDef*, const char*, PyObject*, int),                    \
    SYM64(Py_InitModule4_64), KEEP)

// Further functions the library needs for sound behaviour: fetching and
// clearing exceptions, sizes, fast string and number access, the buffer
// protocol, thread state, a dict made at its final size.  They are looked
// up silently: a missing one only disables what needs it (the caller
// checks for null).
#define VQ_API_EXTRA(X)                                                          \
  X(PyErr_Occurred, PyObject*, (void))                                           \
  X(PyErr_Fetch, void, (PyObject**, PyObject**, PyObject**))                     \
  X(PyErr_Restore, void, (PyObject*, PyObject*, PyObject*))                      \
  X(PyErr_NormalizeException, void, (PyObject**, PyObject**, PyObject**))        \
  X(PyErr_Clear, void, (void))                                                   \
  X(PyErr_SetString, void, (PyObject*, const char*))                             \
  X(PyErr_SetObject, void, (PyObject*, PyObject*))                               \
  X(PyErr_SetInterrupt, void, (void))                                            \
  X(PyErr_CheckSignals, int, (void))                                             \
  X(PyErr_GivenExceptionMatches, int, (PyObject*, PyObject*))                    \
  X(PyException_SetTraceback, int, (PyObject*, PyObject*))                       \
  X(PyUnicode_AsUTF8AndSize, const char*, (PyObject*, Py_ssize_t*))              \
  X(PyUnicode_FromStringAndSize, PyObject*, (const char*, Py_ssize_t))           \
  X(PyUnicode_InternFromString, PyObject*, (const char*))                        \
  X(PyUnicode_New, PyObject*, (Py_ssize_t, unsigned int))                       \
  X(PyUnicode_DecodeUTF8, PyObject*, (const char*, Py_ssize_t, const char*))     \
  X(PyBytes_FromStringAndSize, PyObject*, (const char*, Py_ssize_t))             \
  X(PyBytes_AsStringAndSize, int, (PyObject*, char**, Py_ssize_t*))              \
  X(PyString_AsStringAndSize, int, (PyObject*, char**, Py_ssize_t*))             \
  X(PyDict_DelItem, int, (PyObject*, PyObject*))                                 \
  X(PyDict_GetItemWithError, PyObject*, (PyObject*, PyObject*))                  \
  X(PyUnicode_IsIdentifier, int, (PyObject*))                                    \
  X(PyList_Size, Py_ssize_t, (PyObject*))                                        \
  X(PyTuple_Size, Py_ssize_t, (PyObject*))                                       \
  X(PyObject_Size, Py_ssize_t, (PyObject*))                                      \
  X(PyLong_AsLongAndOverflow, long, (PyObject*, int*))                           \
  X(PyLong_FromLongLong, PyObject*, (long long))                                 \
  X(PyLong_AsDouble, double, (PyObject*))                                        \
  X(PyNumber_Float, PyObject*, (PyObject*))                                      \
  X(PyLong_FromDouble, PyObject*, (double))                                      \
  X(PyObject_RichCompareBool, int, (PyObject*, PyObject*, int))                  \
  X(PyObject_GetAttr, PyObject*, (PyObject*, PyObject*))                         \
  X(PyObject_GetItem, PyObject*, (PyObject*, PyObject*))                         \
  X(PyObject_SetItem, int, (PyObject*, PyObject*, PyObject*))                    \
  X(PyObject_GetIter, PyObject*, (PyObject*))                                   \
  X(PyIter_Next, PyObject*, (PyObject*))                                         \
  X(PyObject_CallObject, PyObject*, (PyObject*, PyObject*))                      \
  X(PyFunction_New, PyObject*, (PyObject*, PyObject*))                           \
  X(PyObject_Vectorcall, PyObject*,                                              \
    (PyObject*, PyObject* const*, size_t, PyObject*))                            \
  X(PyObject_GetBuffer, int, (PyObject*, Py_buffer*, int))                       \
  X(PyBuffer_Release, void, (Py_buffer*))                                        \
  X(PyMemoryView_FromMemory, PyObject*, (char*, Py_ssize_t, int))                \
  X(PyMemoryView_FromObject, PyObject*, (PyObject*))                             \
  X(PyCapsule_New, PyObject*, (void*, const char*, void (*)(PyObject*)))         \
  X(PyCapsule_GetPointer, void*, (PyObject*, const char*))                       \
  X(PyGILState_Ensure, int, (void))                                              \
  X(PyGILState_Release, void, (int))                                             \
  X(PyEval_SaveThread, PyThreadState*, (void))                                   \
  X(PyEval_RestoreThread, void, (PyThreadState*))                                \
  X(PyGC_Collect, Py_ssize_t, (void))                                            \
  X(Py_CompileString, PyObject*, (const char*, const char*, int))                \
  X(PyEval_EvalCode, PyObject*, (PyObject*, PyObject*, PyObject*))               \
  X(Py_FinalizeEx, int, (void))                                                  \
  X(PyType_FromSpec, PyObject*, (PyType_Spec*))                                  \
  X(PyType_GenericAlloc, PyObject*, (PyTypeObject*, Py_ssize_t))                 \
  X(PyObject_Free, void, (void*))                                                \
  X(PyGILState_Check, int, (void))                                               \
  X(PyOS_BeforeFork, void, (void))                                               \
  X(PyOS_AfterFork_Parent, void, (void))                                         \
  X(PyOS_AfterFork_Child, void, (void))                                          \
  X(PySys_GetObject, PyObject*, (const char*))                                   \
  X(PyImport_GetModuleDict, PyObject*, (void))                                  \
  X(_PyDict_NewPresized, PyObject*, (Py_ssize_t))
// clang-format on

// Where the linker cannot bind the library's references to its own symbols
// (-Bsymbolic, chosen by the configure script), the entries are protected:
// still exported, but never replaced by a same-named symbol from elsewhere.
#ifdef VQ_PROTECTED_TABLE
#define VQ_TABLE_VISIBILITY __attribute__((visibility("protected")))
#else
#define VQ_TABLE_VISIBILITY
#endif

extern "C" {
#define VQ_DECLARE_ENTRY(name, ret, params, ...) VQ_TABLE_VISIBILITY extern ret(*name) params;
VQ_API_COMMON(VQ_DECLARE_ENTRY)
VQ_API_UNICODE_VARIANTS(VQ_DECLARE_ENTRY)
VQ_API_VERSIONED(VQ_DECLARE_ENTRY)
VQ_API_EXTRA(VQ_DECLARE_ENTRY)
#undef VQ_DECLARE_ENTRY

// Fills every entry from the loaded library `handle`; prints one warning
// line per failed lookup.  Always returns 0.
int get_proc_addresses(void* handle);

// Empties every entry.  Called once the library is unloaded: each entry
// pointed into it, and a null entry is refused where a dangling one would
// be called.
void clear_proc_addresses(void);
}

namespace vq {
// The address of the table entry called `name`, or null for an unknown name.
void** api_entry(const char* name);
// Raises an R error naming `name` unless the entry is filled.
void require_entry(const void* entry, const char* name);
}  // namespace vq

// Shorthand for the check above, naming the entry by its own identifier.
#define VQ_REQUIRE(entry) ::vq::require_entry(reinterpret_cast<const void*>(entry), #entry)
