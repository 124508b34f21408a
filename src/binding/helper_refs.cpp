#include "helper_refs.h"

#include "api_table.h"
#include "lifecycle.h"
#include "py_call.h"
#include "py_error.h"
#include "py_ref.h"
#include "refs.h"

namespace {

// Void once the interpreter changes (the objects went with the old one).
struct helper_refs {
  unsigned generation = 0;
  PyObject* key = nullptr;       // "__R__"
  PyObject* helper = nullptr;    // __R__
  PyObject* registry = nullptr;  // __R__.namespace
  PyObject* scope = nullptr;     // {"__R__": helper}
};
helper_refs g_helper;

void reset_if_stale() {
  if (g_helper.generation == vq::interpreter_generation()) return;
  // An earlier interpreter's objects are gone with it: nothing to release.
  g_helper = helper_refs();
  g_helper.generation = vq::interpreter_generation();
}

// Binds `candidate` as the helper when it has a registry dictionary.
void adopt(PyObject* candidate) {
  vq::py_ref ns(PyObject_GetAttrString(candidate, "namespace"));
  if (!ns || !vq::is_exact_dict(ns.get())) {
    vq::discard_python_error();
    return;
  }
  vq::py_ref scope(PyDict_New());
  if (!scope || PyDict_SetItem(scope.get(), g_helper.key, candidate) != 0) {
    vq::discard_python_error();
    return;
  }
  Py_IncRef(candidate);
  g_helper.helper = candidate;
  g_helper.registry = ns.release();
  g_helper.scope = scope.release();
}

// The references are used only while the interpreter they belong to runs.
bool refs_live() {
  return g_helper.generation == vq::interpreter_generation() && vq::interpreter_running();
}

// Whether the helper is bound, binding it on first use (the package binds
// __R__ after the interpreter started).
bool refs_bound() {
  if (g_helper.helper && refs_live()) return true;
  if (!vq::interpreter_running()) return false;
  vq::restore_helper(vq::main_dict());
  return g_helper.helper && refs_live();
}

}  // namespace

namespace vq {

void restore_helper(PyObject* main) {
  if (!main || !R_PyDict) return;
  reset_if_stale();
  if (!g_helper.key) {
    // Interned, as the names of code are: a lookup then finds the key of
    // __main__ by identity.
    g_helper.key = PyUnicode_InternFromString ? PyUnicode_InternFromString("__R__")
                                              : PyUnicode_FromString("__R__");
    if (!g_helper.key) {
      discard_python_error();
      return;
    }
  }
  PyObject* current = dict_item(main, g_helper.key);
  if (g_helper.helper) {
    if (!current && PyDict_SetItem(main, g_helper.key, g_helper.helper) != 0)
      discard_python_error();
    return;
  }
  // Adopting reads an attribute, which must not meet someone else's
  // pending exception.
  if (current && !(PyErr_Occurred && PyErr_Occurred())) adopt(current);
}

PyObject* held_registry() {
  if (!refs_bound()) return nullptr;
  return g_helper.registry;
}

PyObject* held_helper() {
  if (!refs_bound()) return nullptr;
  return g_helper.helper;
}

PyObject* helper_scope() { return g_helper.scope && refs_live() ? g_helper.scope : nullptr; }

}  // namespace vq
