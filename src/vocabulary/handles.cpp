#include "../core/conversion_scope.h"
#include "handles.h"

#include <R_ext/Print.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "../binding/api_table.h"
#include "../binding/helper_refs.h"
#include "../binding/lifecycle.h"
#include "../binding/py_call.h"
#include "../binding/py_error.h"
#include "../binding/py_ref.h"
#include "../binding/refs.h"
#include "../core/entry.h"
#include "../core/errors.h"
#include "../core/r_util.h"
#include "registry.h"

extern "C" {
int objectCounter = 0;
}

namespace {

const char k_prefix[] = "Vantorq_Object";

SEXP g_handle_wrapper = R_NilValue;  // preserved R function

// The R classes of the objects of a type: the qualified names
// ("<module>.<qualname>") of its MRO.  Made once per type and interpreter
// (the type is kept alive with its entry) and preserved.
struct type_classes {
  PyObject* type;
  SEXP classes;
};
std::vector<type_classes> g_type_classes;
unsigned g_type_classes_generation = 0;

std::string text_attr(PyObject* o, const char* name) {
  vq::py_ref v(PyObject_GetAttrString(o, name));
  Py_ssize_t n = 0;
  const char* c = v && vq::is_exact_unicode(v.get()) && PyUnicode_AsUTF8AndSize
                      ? PyUnicode_AsUTF8AndSize(v.get(), &n)
                      : nullptr;
  std::string out = c ? std::string(c, static_cast<size_t>(n)) : std::string();
  vq::discard_python_error();
  return out;
}

SEXP mro_classes(PyObject* obj) {
  PyObject* type = reinterpret_cast<PyObject*>(Py_TYPE(obj));
  if (g_type_classes_generation != vq::interpreter_generation()) {
    // The entries of a finalised interpreter went with it.
    for (type_classes& e : g_type_classes) R_ReleaseObject(e.classes);
    g_type_classes.clear();
    g_type_classes_generation = vq::interpreter_generation();
  }
  for (const type_classes& e : g_type_classes)
    if (e.type == type) return e.classes;
  std::vector<std::string> names;
  vq::py_ref mro(PyObject_GetAttrString(type, "__mro__"));
  Py_ssize_t n = mro && vq::is_tuple(mro.get()) ? PyTuple_Size(mro.get()) : 0;
  for (Py_ssize_t i = 0; i < n; ++i) {
    PyObject* c = PyTuple_GetItem(mro.get(), i);
    std::string name = text_attr(c, "__qualname__");
    if (name.empty()) name = text_attr(c, "__name__");
    std::string module = text_attr(c, "__module__");
    if (!name.empty()) names.push_back(module.empty() ? name : module + "." + name);
  }
  vq::discard_python_error();
  SEXP classes = vq::unwind_protect([&] {
    SEXP out = Rf_protect(Rf_allocVector(STRSXP, static_cast<R_xlen_t>(names.size())));
    for (size_t i = 0; i < names.size(); ++i)
      SET_STRING_ELT(out, static_cast<R_xlen_t>(i),
                     Rf_mkCharLenCE(names[i].data(), static_cast<int>(names[i].size()), CE_UTF8));
    R_PreserveObject(out);
    Rf_unprotect(1);
    return out;
  });
  Py_IncRef(type);
  g_type_classes.push_back({type, classes});
  return classes;
}

// wrapper(handle, convert, classes), evaluated with errors trapped: within
// the R interface's conversion scope, handles become its objects (their
// classes the MRO of obj's type); the low-level entry points keep the
// plain "PythonObject" handles.  `convert` false keeps the object one
// whatever the call asked for.
SEXP wrap(SEXP handle, PyObject* obj, bool convert) {
  const vq::conversion_scope* scope = vq::conversion_scope::current();
  if (!scope || g_handle_wrapper == R_NilValue) return handle;
  vq::protect_scope protect;
  protect(handle);
  SEXP flag = protect(vq::safe[Rf_ScalarLogical](convert && scope->convert()));
  SEXP classes = mro_classes(obj);
  SEXP out = vq::call_r(g_handle_wrapper, {{handle}, {flag}, {classes}}, nullptr, true);
  if (!out) vq::stop("could not make the R object for a Python object");
  return out;
}

// The registry dictionary __R__.namespace (a new reference).
vq::py_ref registry() {
  const char* missing = nullptr;
  vq::py_ref ns = vq::find_registry(missing);
  if (!ns) {
    vq::discard_python_error();
    vq::stop("Couldn't find the object '%s'\n", missing);
  }
  return ns;
}

// --- Ids -------------------------------------------------------------------
// Ids count up from 0.  After the largest id (2^31 - 1) the next one is the
// lowest id not in the registry, and from then on each new id is the lowest
// free one: ids never become NA and never name an entry that is in use.
bool g_ids_wrapped = false;

bool in_registry(PyObject* ns, int id) {
  vq::py_ref key(PyLong_FromLong(id));
  if (!key) {
    vq::discard_python_error();
    return false;
  }
  return PyDict_GetItem(ns, key.get()) != nullptr;  // borrowed, sets no exception
}

// The id the next registered object gets: objectCounter, or the next id
// after it that is free.
int free_id(PyObject* ns) {
  int id = objectCounter < 0 ? 0 : objectCounter;
  Py_ssize_t tries = PyDict_Size(ns) + 1;
  while (in_registry(ns, id)) {
    if (--tries < 0) vq::stop("every Python object id is in use");
    if (id == INT_MAX) {
      g_ids_wrapped = true;
      id = 0;
    } else {
      ++id;
    }
  }
  return id;
}

// Moves the counter on past `id`.
void advance_past(int id) {
  if (id == INT_MAX) {
    g_ids_wrapped = true;
    objectCounter = 0;  // the search for the lowest free id starts at 0
  } else {
    objectCounter = id + 1;
  }
}

// --- Sessions --------------------------------------------------------------
// The R objects standing for Python objects carry an external pointer to
// the anchor of the interpreter they belong to.  R never serialises the
// address of an external pointer: a restored object (readRDS(), load(),
// another process) carries a null one.  Each interpreter start gets an
// anchor of its own, never freed, so an address is never reused.
char* g_session_anchor = nullptr;
unsigned g_session_generation = 0;
SEXP g_session_token = R_NilValue;  // preserved

const char k_other_session[] =
    "this Python object belongs to another session: it was restored with readRDS() or "
    "load() (or copied from another R process, or made before Python was restarted), and "
    "a Python object lives only in the interpreter that made it. Make it again in this "
    "session; to keep a value across sessions, save its R form (vq_to_r()) instead";
const char k_closed_session[] =
    "this Python object is gone: the Python interpreter was closed with vq_close(); "
    "restart R to use Python again";

// Transient storage for location texts handed to C callers: valid until
// control returns to R.
const char* transient_copy(const std::string& s) {
  char* buf = R_alloc(s.size() + 1, 1);
  std::memcpy(buf, s.c_str(), s.size() + 1);
  return buf;
}

SEXP first_string_of(SEXP v) {
  if (TYPEOF(v) != STRSXP || Rf_xlength(v) < 1) return nullptr;
  SEXP e = STRING_ELT(v, 0);
  return e == NA_STRING ? nullptr : e;
}

// The value bound to `name` among the bindings of an environment, or the
// attribute `attr` of x: where the R objects keep their location and their
// session.  Null when neither holds a value.
SEXP binding_or_attribute(SEXP x, const char* binding, const char* attr) {
  if (x == R_NilValue) return nullptr;
  if (TYPEOF(x) == ENVSXP) {
    // An active binding runs R code when read.
    SEXP v = vq::safe[Rf_findVarInFrame3](x, vq::safe[Rf_install](binding), TRUE);
    if (v != R_UnboundValue) {
      if (TYPEOF(v) == PROMSXP) v = vq::safe[Rf_eval](v, R_BaseEnv);
      return v;
    }
  }
  SEXP a = Rf_getAttrib(x, vq::safe[Rf_install](attr));
  return a == R_NilValue ? nullptr : a;
}

SEXP session_of(SEXP x) { return binding_or_attribute(x, ".session", "session"); }

// --- Locations -------------------------------------------------------------
// The package's R code writes one form of location only:
//   __R__.namespace[<id>]  then any number of  .<identifier>  or
//   [<integer or quoted string literal>]
// Anything else is refused before evaluation: a location never runs code
// (no calls), and it always names a registry entry.  The library resolves
// the parts itself, from its own reference to the registry.

struct location_part {
  bool attribute;    // .name, else [key]
  std::string text;  // the identifier, or the literal's source text
  bool integer;      // the key is an integer literal
};

bool ident_start(unsigned char c) {
  return c == '_' || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || c >= 0x80;
}
bool ident_char(unsigned char c) { return ident_start(c) || (c >= '0' && c <= '9'); }

// Splits a location; false when it is not of the form above.
bool parse_location(const std::string& s, long long& id, std::vector<location_part>& parts) {
  static const char head[] = "__R__.namespace[";
  const size_t n = s.size();
  if (s.compare(0, sizeof(head) - 1, head) != 0) return false;
  size_t i = sizeof(head) - 1, start = i;
  while (i < n && s[i] >= '0' && s[i] <= '9') ++i;
  if (i == start || i - start > 10 || i >= n || s[i] != ']') return false;
  id = std::stoll(s.substr(start, i - start));
  ++i;
  while (i < n) {
    location_part part{};
    if (s[i] == '.') {
      start = ++i;
      if (i >= n || !ident_start(static_cast<unsigned char>(s[i]))) return false;
      while (i < n && ident_char(static_cast<unsigned char>(s[i]))) ++i;
      part.attribute = true;
      part.text = s.substr(start, i - start);
    } else if (s[i] == '[') {
      start = ++i;
      if (i < n && (s[i] == '\'' || s[i] == '"')) {
        char quote = s[i++];
        while (i < n && s[i] != quote) {
          if (s[i] == '\n' || s[i] == '\r') return false;
          if (s[i] == '\\') ++i;  // the escaped character, whatever it is
          ++i;
        }
        if (i >= n) return false;
        ++i;  // the closing quote
      } else {
        if (i < n && s[i] == '-') ++i;
        size_t digits = i;
        while (i < n && s[i] >= '0' && s[i] <= '9') ++i;
        if (i == digits || i - digits > 18) return false;
        part.integer = true;
      }
      if (i >= n || s[i] != ']') return false;
      part.text = s.substr(start, i - start);
      ++i;
    } else {
      return false;
    }
    parts.push_back(std::move(part));
  }
  return true;
}

// The key a [literal] part names (a new reference, or null with the
// exception pending).  A lone literal is a constant: evaluating it runs no
// code.
PyObject* literal_key(const location_part& part) {
  if (part.integer) return PyLong_FromLongLong(std::stoll(part.text));
  vq::py_ref scope(PyDict_New());
  if (!scope) return nullptr;
  vq::py_ref value(
      PyRun_StringFlags(part.text.c_str(), Py_eval_input, scope.get(), scope.get(), nullptr));
  if (value && !vq::is_exact_unicode(value.get())) {
    vq::stop("the key %s of a Python object's location is not a string", part.text.c_str());
  }
  return value.release();
}

[[noreturn]] void not_found(const std::string& location) {
  vq::take_python_error();
  vq::stop("'%s' could not be found!", location.c_str());
}

}  // namespace

namespace vq {

bool session_is_live(SEXP token) {
  return TYPEOF(token) == EXTPTRSXP && g_session_anchor &&
         R_ExternalPtrAddr(token) == g_session_anchor &&
         g_session_generation == interpreter_generation() && interpreter_running();
}

void check_session(SEXP x) { check_session_token(session_of(x)); }

void check_session_token(SEXP token) {
  if (token && session_is_live(token)) return;
  if (!interpreter_running() && interpreter_generation() > 0 && token &&
      TYPEOF(token) == EXTPTRSXP && R_ExternalPtrAddr(token) &&
      R_ExternalPtrAddr(token) == g_session_anchor)
    stop("%s", k_closed_session);
  stop("%s", k_other_session);
}

PyObject* located_object(SEXP x) {
  check_session(x);
  const char* text = r_get_py_object_location(x);
  if (!text) stop("Vantorq object is not valid!");
  std::string location(text);
  long long id = 0;
  std::vector<location_part> parts;
  if (!parse_location(location, id, parts)) {
    std::string shown = location.size() > 200 ? location.substr(0, 200) + "..." : location;
    stop(
        "the Python object's location '%s' is not one that Vantorq writes "
        "(__R__.namespace[<id>] followed by .attribute or [key] parts), so it is refused: "
        "a location must not run Python code",
        shown.c_str());
  }
  PyObject* ns = held_registry();
  if (!ns) stop("Couldn't find the object '__R__'\n");
  py_ref key(PyLong_FromLongLong(id));
  PyObject* entry = key ? PyDict_GetItem(ns, key.get()) : nullptr;  // borrowed
  if (!entry) not_found(location);
  py_ref obj = py_ref::borrow(entry);
  for (const location_part& part : parts) {
    py_ref next;
    if (part.attribute) {
      next.reset(PyObject_GetAttrString(obj.get(), part.text.c_str()));
    } else {
      py_ref k(literal_key(part));
      if (k) next.reset(PyObject_GetItem(obj.get(), k.get()));
    }
    if (!next) not_found(location);
    obj = std::move(next);
  }
  return obj.release();
}
}  // namespace vq

namespace {

// Registers `obj` and makes its handle (unprotected).
SEXP make_handle(PyObject* obj) {
  vq::py_ref ns = registry();
  int id = free_id(ns.get());
  {
    vq::py_ref key(PyLong_FromLong(id));
    if (!key || PyDict_SetItem(ns.get(), key.get(), obj) != 0) {
      vq::discard_python_error();
      Rprintf("Error int py_class PyDict_SetItem returned -1\n");
    }
  }
  vq::protect_scope protect;
  SEXP handle = protect(vq::safe[Rf_allocVector](VECSXP, 3));
  SET_VECTOR_ELT(handle, 0, vq::safe[c_to_r_integer](PyCallable_Check(obj)));
  SET_VECTOR_ELT(handle, 1, vq::safe[c_to_r_integer](id));
  SET_VECTOR_ELT(handle, 2, vq::safe[c_to_r_string](Py_TYPE(obj)->tp_name));
  SEXP names = protect(vq::safe[Rf_allocVector](STRSXP, 3));
  SET_STRING_ELT(names, 0, vq::safe[Rf_mkChar]("isCallable"));
  SET_STRING_ELT(names, 1, vq::safe[Rf_mkChar]("id"));
  SET_STRING_ELT(names, 2, vq::safe[Rf_mkChar]("type"));
  vq::safe[Rf_setAttrib](handle, R_NamesSymbol, names);
  vq::safe[Rf_setAttrib](handle, R_ClassSymbol, vq::safe[Rf_mkString]("PythonObject"));
  advance_past(id);
  return handle;
}

}  // namespace

namespace vq {
SEXP type_classes(PyObject* obj) { return mro_classes(obj); }

SEXP held_object(PyObject* obj) { return wrap(make_handle(obj), obj, false); }
}  // namespace vq

extern "C" {

SEXP py_class(PyObject* obj) { return wrap(make_handle(obj), obj, true); }

int isVantorq_PyObject(SEXP x) {
  if (ATTRIB(x) == R_NilValue || IS_S4_OBJECT(x)) return 0;
  SEXP cls = Rf_getAttrib(x, R_ClassSymbol);
  if (TYPEOF(cls) != STRSXP) return 0;
  R_xlen_t n = Rf_xlength(cls);
  for (R_xlen_t i = 0; i < n; ++i) {
    SEXP e = STRING_ELT(cls, i);
    if (e == NA_STRING) continue;
    if (vq::utf8_of(e).compare(0, sizeof(k_prefix) - 1, k_prefix) == 0) return 1;
  }
  return 0;
}

const char* r_get_py_object_location(SEXP x) {
  if (x == R_NilValue) return nullptr;
  // 1. A binding ".name" among the object's own bindings (an environment).
  if (TYPEOF(x) == ENVSXP) {
    // An active binding runs R code when read.
    SEXP v = vq::safe[Rf_findVarInFrame3](x, vq::safe[Rf_install](".name"), TRUE);
    if (v != R_UnboundValue) {
      if (TYPEOF(v) == PROMSXP) v = vq::safe[Rf_eval](v, R_BaseEnv);
      if (SEXP s = first_string_of(v)) return transient_copy(vq::utf8_of(s));
    }
  }
  // 2. The attribute "name".
  SEXP attr = Rf_getAttrib(x, vq::safe[Rf_install]("name"));
  if (SEXP s = first_string_of(attr)) return transient_copy(vq::utf8_of(s));
  return nullptr;
}

// The external pointer that marks R objects as belonging to the running
// interpreter (NULL while none runs).  One per interpreter start.
SEXP vq_session_token(void) {
  VQ_BEGIN
  if (!vq::interpreter_running()) return R_NilValue;
  if (g_session_token == R_NilValue || g_session_generation != vq::interpreter_generation()) {
    if (g_session_token != R_NilValue) {
      R_ReleaseObject(g_session_token);
      g_session_token = R_NilValue;
    }
    g_session_anchor = new char(0);  // never freed: its address stays unique
    g_session_generation = vq::interpreter_generation();
    SEXP token = vq::safe[R_MakeExternalPtr](g_session_anchor,
                                             vq::safe[Rf_install]("Vantorq_session"), R_NilValue);
    vq::safe[R_PreserveObject](token);
    g_session_token = token;
  }
  return g_session_token;
  VQ_END
}

// Raises the R error that says why x (an R object standing for a Python
// object) cannot be used, unless it belongs to the running interpreter.
SEXP vq_check_session(SEXP x) {
  VQ_BEGIN
  vq::check_session(x);
  return R_NilValue;
  VQ_END
}

// Sets the R function that turns handles into the R interface's objects.
SEXP vq_set_handle_wrapper(SEXP fun) {
  VQ_BEGIN
  if (!Rf_isFunction(fun)) vq::stop("the handle wrapper must be a function");
  if (g_handle_wrapper != R_NilValue) R_ReleaseObject(g_handle_wrapper);
  vq::safe[R_PreserveObject](fun);
  g_handle_wrapper = fun;
  return R_NilValue;
  VQ_END
}

// Test entries: compiled into the checking build only (-DVANTORQ_CHECKS).
#ifdef VANTORQ_CHECKS
// Number of entries in the registry (for tests and leak checks).
SEXP vq_registry_size(void) {
  VQ_BEGIN
  vq::require_interpreter();
  vq::py_ref ns = registry();
  return vq::safe[c_to_r_integer](static_cast<int>(PyDict_Size(ns.get())));
  VQ_END
}

// Test entry: sets the id counter (ids then count on from there, as after
// that many registrations).  Returns the value it had.
SEXP Test_set_object_counter(SEXP value) {
  VQ_BEGIN
  int v = vq::int_arg(value, "value");
  if (v < 0) vq::stop("the counter cannot be negative");
  int old = objectCounter;
  objectCounter = v;
  g_ids_wrapped = false;
  return vq::safe[c_to_r_integer](old);
  VQ_END
}
#endif  // VANTORQ_CHECKS

// Removes one registry entry (the finalizer of an R object standing for a
// registered Python object).  Quietly does nothing once the interpreter is
// gone, or when the id is not registered.
SEXP vq_registry_drop(SEXP id) {
  VQ_BEGIN
  if (!vq::interpreter_running()) return R_NilValue;
  int key_id = vq::int_arg(id, "id");
  PyObject* ns = vq::held_registry();
  if (!ns) return R_NilValue;
  vq::py_ref key(PyLong_FromLong(key_id));
  if (key && PyDict_GetItem(ns, key.get())) {
    PyDict_DelItem(ns, key.get());
    // Once ids are reused, the lowest free one is the next.
    if (g_ids_wrapped && key_id >= 0 && key_id < objectCounter) objectCounter = key_id;
  }
  vq::discard_python_error();
  return R_NilValue;
  VQ_END
}

}  // extern "C"
