// Functions that Python calls (the methods of the library's own modules,
// the slots of its types) are a boundary too: no C++ exception may leave
// them, and no R error may jump across the Python frames above them.  Each
// is declared noexcept and catches everything at its edge:
//
//   PyObject* method(PyObject* self, PyObject* args) noexcept {
//     try {
//       ...
//     } catch (...) {
//       vq::python_callback_failed();
//       return nullptr;
//     }
//   }
#pragma once
#include "py_types.h"

namespace vq {
// Called from a catch (...) block of a function that Python called: sets
// the Python exception that the caught one stands for (MemoryError for
// bad_alloc, RuntimeError with the message otherwise).  An R jump caught
// as a C++ exception is reported the same way; it cannot be continued from
// inside Python.
void python_callback_failed() noexcept;

// The definition of a module of the library's own C functions (for
// PyModule_Create2; kept in static storage by the caller).
inline PyModuleDef native_module_def(const char* name, PyMethodDef* methods) {
  return PyModuleDef{{{1, nullptr}, nullptr, 0, nullptr}, name, nullptr, -1, methods,
                     nullptr,                            nullptr, nullptr, nullptr};
}

// Makes the module of `def` and runs `code` in its dictionary, where its
// functions are globals.  Failures are discarded (nothing is left pending).
void run_in_native_module(PyModuleDef* def, const char* code) noexcept;

// The tp_new slot of the library's types whose objects only the library
// makes (they hold an R object): calling the type from Python raises
// TypeError "cannot create '<type>' instances".
extern "C" PyObject* python_type_not_instantiable(PyObject* type, PyObject* args,
                                                  PyObject* kwargs) noexcept;
}  // namespace vq
