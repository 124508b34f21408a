#include "list_layout.h"

#include "api_table.h"
#include "lifecycle.h"
#include "py_error.h"
#include "py_ref.h"
#include "refs.h"

namespace vq {

namespace {

// CPython's list object: the variable-size header, the item array and
// its capacity.
struct list_head {
  PyObject ob_base;
  Py_ssize_t size;
  PyObject** items;
  Py_ssize_t allocated;
};

bool g_ok = false;
bool g_known = false;
unsigned g_generation = 0;

bool probe() {
  if (!PyList_New || !PyList_Size || !PyList_GetItem || !PyList_Append || !R_PyList) return false;
  py_ref sample(PyList_New(3));
  py_ref grown(PyList_New(0));
  if (!sample || !grown) {
    discard_python_error();
    return false;
  }
  PyObject* items[3] = {R_PyList, R_PyNone, R_PyList};
  for (Py_ssize_t k = 0; k < 3; ++k) {
    Py_IncRef(items[k]);
    PyList_SetItem(sample.get(), k, items[k]);
  }
  const auto* s = reinterpret_cast<const list_head*>(sample.get());
  if (s->size != 3 || s->allocated < 3 || !s->items) return false;
  for (Py_ssize_t k = 0; k < 3; ++k)
    if (s->items[k] != items[k] || PyList_GetItem(sample.get(), k) != items[k]) return false;
  // An empty list has no item array; one that grows has a larger one.
  const auto* g = reinterpret_cast<const list_head*>(grown.get());
  if (g->size != 0 || g->items || g->allocated != 0) return false;
  if (PyList_Append(grown.get(), R_PyNone) != 0) {
    discard_python_error();
    return false;
  }
  return g->size == 1 && g->allocated >= 1 && g->items && g->items[0] == R_PyNone &&
         PyList_Size(grown.get()) == 1;
}

bool layout_known() {
  const unsigned gen = interpreter_generation();
  if (g_known && g_generation == gen) return g_ok;
  g_ok = probe();
  g_known = true;
  g_generation = gen;
  return g_ok;
}

}  // namespace

bool list_items_movable() { return layout_known(); }

bool move_list_items(PyObject* to, PyObject* from) {
  if (!to || !from || !is_exact_list(from) || from->ob_refcnt != 1 || is_exact_list(to)) return false;
  if (!PyType_IsSubtype || !PyType_IsSubtype(Py_TYPE(to), Py_TYPE(R_PyList))) return false;
  if (!layout_known()) return false;
  auto* t = reinterpret_cast<list_head*>(to);
  auto* f = reinterpret_cast<list_head*>(from);
  if (t->size != 0 || t->items || t->allocated != 0 || PyList_Size(to) != 0) return false;
  t->items = f->items;
  t->size = f->size;
  t->allocated = f->allocated;
  f->items = nullptr;
  f->size = 0;
  f->allocated = 0;
  return true;
}

}  // namespace vq
