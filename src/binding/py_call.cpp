#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "helper_table.h"
#include "../core/errors.h"
#include "api_table.h"
#include "helper_refs.h"
#include "lifecycle.h"
#include "py_call.h"
#include "py_error.h"
#include "refs.h"

namespace vq {

namespace {
// Compiled code by start symbol and text.  Code objects are immutable and
// hold no reference to the names they look up, so a cached one still sees
// a redefined helper.  Cleared when the interpreter changes.  Long texts
// (whole scripts) are compiled afresh each time rather than kept.
constexpr size_t k_max_cached_text = 4096;
constexpr size_t k_max_entries = 4096;

// A text is kept from the second time it is compiled on: texts compiled
// once only (generated code, the location of each handle) would otherwise
// fill the cache with code that never runs again.  The texts seen once are
// remembered by their hash only.
struct code_cache {
  unsigned generation = 0;
  std::unordered_map<std::string, PyObject*> code;
  std::unordered_set<size_t> seen_once;
};
code_cache g_cache;

// A new reference to the code of `text`, or null with the exception pending.
PyObject* compile_text(const char* text, int start) {
  // The cache key: one character for the start symbol, then the text.  The
  // buffer keeps its capacity, so a lookup allocates nothing.
  static std::string key;
  size_t len = std::strlen(text);
  bool cacheable = len <= k_max_cached_text;
  if (cacheable) {
    // A new interpreter makes old code objects void.
    if (g_cache.generation != interpreter_generation()) {
      g_cache.code.clear();  // the old interpreter is gone; nothing to release
      g_cache.seen_once.clear();
      g_cache.generation = interpreter_generation();
    }
    key.assign(1, static_cast<char>('0' + (start - Py_single_input)));
    key.append(text, len);
    auto it = g_cache.code.find(key);
    if (it != g_cache.code.end()) {
      Py_IncRef(it->second);
      return it->second;
    }
  }
  PyObject* code = Py_CompileString(text, "<string>", start);
  if (!code || !cacheable) return code;  // on failure the caller reads the exception
  size_t hash = std::hash<std::string>{}(key);
  if (g_cache.seen_once.erase(hash) == 0) {
    if (g_cache.seen_once.size() >= k_max_entries) g_cache.seen_once.clear();
    g_cache.seen_once.insert(hash);
    return code;
  }
  if (g_cache.code.size() >= k_max_entries) {
    for (auto& kv : g_cache.code) Py_DecRef(kv.second);
    g_cache.code.clear();
  }
  g_cache.code.emplace(key, code);
  Py_IncRef(code);
  return code;
}
}  // namespace

PyObject* run_code(const char* text, int start, PyObject* globals, PyObject* locals) {
  if (!Py_CompileString || !PyEval_EvalCode)
    return PyRun_StringFlags(text, start, globals, locals, nullptr);
  PyObject* code = compile_text(text, start);
  if (!code) return nullptr;
  PyObject* value = PyEval_EvalCode(code, globals, locals);
  Py_DecRef(code);
  return value;
}

py_ref eval_in_main(const char* text) {
  require_interpreter();
  PyObject* globals = main_dict();
  if (!globals) {
    take_python_error();
    return py_ref();
  }
  // The library's own names start at the helper: they reach the one the
  // library keeps, whatever user code bound to __R__ since.
  PyObject* locals = globals;
  if (std::strncmp(text, "__R__", 5) == 0)
    if (PyObject* scope = helper_scope()) locals = scope;
  py_ref value(run_code(text, Py_eval_input, globals, locals));
  if (!value) take_python_error();
  return value;
}

py_ref call_object(PyObject* callee, PyObject* args, PyObject* kwargs) {
  py_ref r(PyObject_Call(callee, args, kwargs));
  if (!r) take_python_error();
  return r;
}

bool is_error_object(PyObject* o) { return o && std::strcmp(type_name(o), "Vantorq.error") == 0; }

namespace {
// str() of attribute `name` as UTF-8, "" when it is missing or None.
std::string attr_text(PyObject* o, const char* name) {
  py_ref v(PyObject_GetAttrString(o, name));
  py_ref s(v && v.get() != R_PyNone ? PyObject_Str(v.get()) : nullptr);
  const char* c =
      s && PyUnicode_AsUTF8AndSize ? PyUnicode_AsUTF8AndSize(s.get(), nullptr) : nullptr;
  std::string text = c ? c : "";
  discard_python_error();
  return text;
}
}  // namespace

void throw_error_object(PyObject* o) {
  std::string message = attr_text(o, "message");
  std::string domain = attr_text(o, "domain");
  std::string type = attr_text(o, "error_type");
  std::string shown = type.empty() ? message : message.empty() ? type : type + ": " + message;
  if (shown.empty()) shown = "no details given";
  std::string where = domain.empty() ? std::string("a Python step of the conversion failed")
                                     : "a Python step of the conversion failed in " + domain;
  throw conversion_error(where + ": " + shown, type, domain);
}

}  // namespace vq

namespace {
// A new instance of the helper namespace's error class: the held one, or,
// before the helper table can be bound (the package's Python code has not
// defined __R__ yet), the one "__R__.Vantorq_Error()" evaluates to in
// __main__ ("'__R__.Vantorq_Error()' could not be found!" without it).
vq::py_ref new_error_object() {
  PyObject* cls = nullptr;
  try {
    cls = vq::helper_object(vq::helper::Vantorq_Error);
  } catch (const vq::r_error&) {
    return vq::py_ref(py_get_py_obj("__R__.Vantorq_Error()"));
  }
  vq::py_ref no_args(PyTuple_New(0));
  vq::py_ref err(no_args ? PyObject_Call(cls, no_args.get(), nullptr) : nullptr);
  if (!err) vq::throw_python_error(vq::take_python_error(), "__R__.Vantorq_Error failed");
  return err;
}
}  // namespace

extern "C" {

PyObject* py_get_py_obj(const char* name) {
  vq::py_ref value = vq::eval_in_main(name);
  vq::closing_run();
  if (!value) vq::stop("'%s' could not be found!", name);
  return value.release();
}

PyObject* Python_error(const char* message, const char* domain, const char* error_type) {
  vq::py_ref err = new_error_object();
  const char* names[3] = {"message", "domain", "error_type"};
  const char* values[3] = {message, domain, error_type};
  for (int i = 0; i < 3; ++i) {
    vq::py_ref text(PyUnicode_FromString(values[i]));
    if (!text || PyObject_SetAttrString(err.get(), names[i], text.get()) != 0)
      vq::discard_python_error();
  }
  return err.release();
}

PyObject* python_call(const char* name, PyObject* args, PyObject* kwargs) {
  // Both arguments are ours from here on, whatever happens.
  vq::py_ref a(args), kw(kwargs);
  // A null argument tuple means building it failed: the call fails too
  // (calling with a null tuple would crash the interpreter).
  if (!a) {
    vq::take_python_error();
    return nullptr;
  }
  vq::py_ref callee = vq::eval_in_main(name);
  vq::closing_run();
  if (!callee) return Python_error("could not find function", "PyCall;python_call", "LookupError");
  if (PyCallable_Check(callee.get()) <= 0)
    return Python_error("object is not callable", "PyCall;python_call", "TypeError");
  vq::py_ref result = vq::call_object(callee.get(), a.get(), kw.get());
  vq::closing_run();
  return result.release();
}

namespace {
PyObject* call_n(const char* name, std::initializer_list<PyObject*> items) {
  // The tuple takes over every argument, even when it cannot be made.
  PyObject* t = PyTuple_New(static_cast<Py_ssize_t>(items.size()));
  if (!t) {
    for (PyObject* o : items)
      if (o) Py_DecRef(o);
    vq::take_python_error();
    return nullptr;
  }
  Py_ssize_t i = 0;
  bool missing = false;
  for (PyObject* o : items) {
    missing = missing || !o;
    if (o) PyTuple_SetItem(t, i, o);
    ++i;
  }
  // A missing argument (a conversion that failed) fails the call: the
  // callee is not called with a hole or a stand-in value.
  if (missing) {
    Py_DecRef(t);
    vq::take_python_error();
    return nullptr;
  }
  return python_call(name, t, nullptr);
}
}  // namespace

PyObject* Py_call_1_arg(const char* name, PyObject* a1) { return call_n(name, {a1}); }
PyObject* Py_call_2_args(const char* name, PyObject* a1, PyObject* a2) {
  return call_n(name, {a1, a2});
}
PyObject* Py_call_3_args(const char* name, PyObject* a1, PyObject* a2, PyObject* a3) {
  return call_n(name, {a1, a2, a3});
}
PyObject* Py_call_4_args(const char* name, PyObject* a1, PyObject* a2, PyObject* a3, PyObject* a4) {
  return call_n(name, {a1, a2, a3, a4});
}

}  // extern "C"
