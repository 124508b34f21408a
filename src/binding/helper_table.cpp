#include "helper_table.h"

#include <initializer_list>
#include <string>

#include "../core/errors.h"
#include "api_table.h"
#include "helper_refs.h"
#include "lifecycle.h"
#include "py_error.h"
#include "refs.h"

namespace vq {

namespace {

constexpr int k_count = 0
#define VQ_HELPER_COUNT(name) +1
    VQ_HELPERS(VQ_HELPER_COUNT)
#undef VQ_HELPER_COUNT
    ;

const char* const k_names[k_count] = {
#define VQ_HELPER_NAME(name) "__R__." #name,
    VQ_HELPERS(VQ_HELPER_NAME)
#undef VQ_HELPER_NAME
};

// The held references of one interpreter: void once it changes (the
// objects went with the old one, so nothing is released then).
struct helper_table {
  unsigned generation = 0;
  bool bound = false;
  PyObject* refs[k_count] = {};
  bool moves_items[k_count] = {};
};
helper_table g_table;

const char* attribute_of(int i) { return k_names[i] + 6; }  // past "__R__."

}  // namespace

const char* helper_name(helper h) { return k_names[static_cast<int>(h)]; }

void bind_helpers() {
  require_interpreter();
  main_dict();  // keeps the helper namespace bound in __main__ on first use
  PyObject* ns = held_helper();
  PyObject* found[k_count] = {};
  auto drop_found = [&found]() {
    for (PyObject*& o : found)
      if (o) Py_DecRef(o);
  };
  for (int i = 0; i < k_count; ++i) {
    found[i] = ns ? PyObject_GetAttrString(ns, attribute_of(i)) : nullptr;
    if (!found[i] || PyCallable_Check(found[i]) <= 0) {
      discard_python_error();
      drop_found();
      stop("'%s' could not be found!", k_names[i]);
    }
  }
  bool moves[k_count] = {};
  for (int i = 0; i < k_count; ++i) {
    PyObject* mark = PyObject_GetAttrString(found[i], "moves_items");
    moves[i] = mark == R_PyTRUE;
    if (mark) Py_DecRef(mark);
    else discard_python_error();
  }
  bool same_interpreter = g_table.generation == interpreter_generation();
  for (int i = 0; i < k_count; ++i) {
    if (same_interpreter && g_table.refs[i]) Py_DecRef(g_table.refs[i]);
    g_table.refs[i] = found[i];
    g_table.moves_items[i] = moves[i];
  }
  g_table.generation = interpreter_generation();
  g_table.bound = true;
}

PyObject* helper_object(helper h) {
  if (!g_table.bound || g_table.generation != interpreter_generation() || !interpreter_running()) {
    g_table = helper_table();
    bind_helpers();
  }
  return g_table.refs[static_cast<int>(h)];
}

bool helper_moves_items(helper h) {
  helper_object(h);  // binds the table when needed
  return g_table.moves_items[static_cast<int>(h)];
}

void helper_failed(helper h) {
  python_exception e =
      (PyErr_Occurred && PyErr_Occurred()) ? take_python_error() : last_python_error();
  throw_python_error(e, std::string(helper_name(h)) + " failed");
}

namespace {
py_ref call_with(helper h, std::initializer_list<PyObject*> items) {
  // The tuple takes over every argument, even when it cannot be made.
  py_ref args(PyTuple_New(static_cast<Py_ssize_t>(items.size())));
  bool missing = !args;
  Py_ssize_t i = 0;
  for (PyObject* o : items) {
    if (!o) {
      missing = true;
    } else if (args) {
      PyTuple_SetItem(args.get(), i, o);
    } else {
      Py_DecRef(o);
    }
    ++i;
  }
  // A missing argument fails the call: the helper is not called with a
  // hole or a stand-in value.
  if (missing) helper_failed(h);
  PyObject* callee = helper_object(h);
  py_ref result(PyObject_Call(callee, args.get(), nullptr));
  if (!result) helper_failed(h);
  return result;
}
}  // namespace

py_ref call_helper(helper h, py_ref a1) { return call_with(h, {a1.release()}); }
py_ref call_helper(helper h, py_ref a1, py_ref a2) {
  return call_with(h, {a1.release(), a2.release()});
}
py_ref call_helper(helper h, py_ref a1, py_ref a2, py_ref a3) {
  return call_with(h, {a1.release(), a2.release(), a3.release()});
}
py_ref call_helper(helper h, py_ref a1, py_ref a2, py_ref a3, py_ref a4) {
  return call_with(h, {a1.release(), a2.release(), a3.release(), a4.release()});
}
py_ref call_helper_on(helper h, PyObject* obj) { return call_helper(h, py_ref::borrow(obj)); }

}  // namespace vq

// Test entries: compiled into the checking build only (-DVANTORQ_CHECKS).
#ifdef VANTORQ_CHECKS
#include "../core/entry.h"
#include "../core/r_util.h"

extern "C" {

// The table's names ("__R__.to_r", ...), in order.
SEXP Test_helper_names(void) {
  VQ_BEGIN
  vq::protect_scope protect;
  SEXP out = protect(vq::safe[Rf_allocVector](STRSXP, vq::k_count));
  for (int i = 0; i < vq::k_count; ++i)
    SET_STRING_ELT(out, i, vq::safe[Rf_mkCharCE](vq::k_names[i], CE_UTF8));
  return out;
  VQ_END
}

// Resolves the table afresh, as connecting does (after a test replaced a
// helper of __R__).
SEXP Test_bind_helpers(void) {
  VQ_BEGIN
  vq::bind_helpers();
  return R_NilValue;
  VQ_END
}

}  // extern "C"
#endif  // VANTORQ_CHECKS
