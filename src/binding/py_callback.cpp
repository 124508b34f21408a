/*
 * Turns C++ failures into pending Python exceptions and runs Python source inside a module built
 * from native functions. Both the catch-block translator and the refusing type slot raise through
 * one helper, which looks the exception class up by name, whereas the module runner clears its
 * errors.
 */
#include "py_callback.h"

#include <cpp11/protect.hpp>

#include <exception>
#include <new>
#include <string>

#include "api_table.h"
#include "lifecycle.h"
#include "py_error.h"
#include "py_ref.h"

namespace vq {

namespace {
void set_builtin_error(const char* cls, const char* message) noexcept {
  // The API pointers are tested before use, so without a running interpreter no exception is set.
  if (!PyErr_SetString || !PyImport_ImportModule || !Py_IsInitialized || !Py_IsInitialized())
    return;
  py_ref builtins(PyImport_ImportModule(PYTHON_MAJOR_VERSION > 2 ? "builtins" : "exceptions"));
  py_ref type(builtins ? PyObject_GetAttrString(builtins.get(), cls) : nullptr);
  // If the class lookup failed, the import or attribute error it raised stays pending instead.
  if (type) PyErr_SetString(type.get(), message);
}
}  // namespace

void python_callback_failed() noexcept {
  try {
    // Rethrows the exception being handled, so an active handler is required; the derived classes
    // must be caught before std::exception.
    throw;
  } catch (const std::bad_alloc&) {
    set_builtin_error("MemoryError", "out of memory in the Vantorq library");
  } catch (const cpp11::unwind_exception&) {
    set_builtin_error("RuntimeError",
                      "an R error or interrupt in a callback of the Vantorq library");
  } catch (const std::exception& e) {
    set_builtin_error("RuntimeError", e.what());
  } catch (...) {
    set_builtin_error("RuntimeError", "unknown error in a callback of the Vantorq library");
  }
}

void run_in_native_module(PyModuleDef* def, const char* code) noexcept {
  if (PYTHON_MAJOR_VERSION <= 2 || !PyModule_Create2) return;
  py_ref module(PyModule_Create2(def, PYTHON_API_VERSION));
  PyObject* dict = module ? PyModule_GetDict(module.get()) : nullptr;  // borrowed
  py_ref builtins(PyImport_ImportModule("builtins"));
  if (!dict || !builtins || PyDict_SetItemString(dict, "__builtins__", builtins.get()) != 0) {
    discard_python_error();
    return;
  }
  // One dictionary serves as globals and locals, so top-level definitions become globals that the
  // code's functions can see.
  py_ref r(PyRun_StringFlags(code, Py_file_input, dict, dict, nullptr));
  if (!r) discard_python_error();
}

extern "C" PyObject* python_type_not_instantiable(PyObject* type, PyObject*, PyObject*) noexcept {
  try {
    std::string message = "cannot create '";
    message += reinterpret_cast<PyTypeObject*>(type)->tp_name;
    message += "' instances: only the Vantorq library makes them";
    set_builtin_error("TypeError", message.c_str());
  } catch (...) {
    // Building the message can throw; this literal needs no std::string.
    set_builtin_error("TypeError", "cannot create instances of this type");
  }
  return nullptr;
}

}  // namespace vq
