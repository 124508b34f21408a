#include "registry.h"

#include "../binding/api_table.h"
#include "../binding/helper_refs.h"
#include "../binding/lifecycle.h"
#include "../binding/py_call.h"

namespace vq {

namespace {
// Interned key objects for the lookup, made once per interpreter.
struct registry_keys {
  unsigned generation = 0;
  PyObject* helper = nullptr;      // "__R__"
  PyObject* namespace_ = nullptr;  // "namespace"
};
registry_keys g_keys;

bool ensure_keys() {
  if (g_keys.helper && g_keys.generation == interpreter_generation()) return true;
  // Objects of an earlier interpreter are gone with it: nothing to release.
  g_keys.helper = PyUnicode_FromString("__R__");
  g_keys.namespace_ = PyUnicode_FromString("namespace");
  if (!g_keys.helper || !g_keys.namespace_) {
    if (g_keys.helper) Py_DecRef(g_keys.helper);
    if (g_keys.namespace_) Py_DecRef(g_keys.namespace_);
    g_keys.helper = g_keys.namespace_ = nullptr;
    return false;
  }
  g_keys.generation = interpreter_generation();
  return true;
}

// The registry of the innermost registry_scope (its own reference), once
// found, and the interpreter it belongs to.
bool g_active = false;
PyObject* g_cached = nullptr;
unsigned g_cached_generation = 0;
}  // namespace

py_ref find_registry(const char*& missing) {
  // The library's own reference, once the helper is bound: user code that
  // removed or rebound __R__ or its registry changes nothing.
  if (PyObject* held = held_registry()) return py_ref::borrow(held);
  if (g_active && g_cached && g_cached_generation == interpreter_generation())
    return py_ref::borrow(g_cached);
  if (!ensure_keys()) {
    missing = "namespace";
    return py_ref();
  }
  PyObject* main = main_dict();
  PyObject* helper = main ? PyDict_GetItem(main, g_keys.helper) : nullptr;  // borrowed
  if (!helper) {
    missing = "__R__";
    return py_ref();
  }
  py_ref ns(PyObject_GetAttr(helper, g_keys.namespace_));
  if (!ns) {
    missing = "namespace";
    return ns;
  }
  if (g_active) {
    g_cached = ns.new_ref();
    g_cached_generation = interpreter_generation();
  }
  return ns;
}

registry_scope::registry_scope()
    : saved_(g_cached), saved_generation_(g_cached_generation), saved_active_(g_active) {
  g_active = true;
  g_cached = nullptr;
}

registry_scope::~registry_scope() {
  // A registry of an interpreter that has ended since is gone with it.
  if (g_cached && g_cached_generation == interpreter_generation() && interpreter_running())
    Py_DecRef(g_cached);
  g_cached = saved_;
  g_cached_generation = saved_generation_;
  g_active = saved_active_;
}

}  // namespace vq
