#include "handles.h"

#include <R_ext/Print.h>

#include <cstring>

#include "../binding/api_table.h"
#include "../binding/lifecycle.h"
#include "../binding/py_error.h"
#include "../binding/py_ref.h"
#include "../core/entry.h"
#include "../core/errors.h"
#include "../core/r_util.h"
#include "../binding/py_call.h"
#include "registry.h"

extern "C" {
int objectCounter = 0;
}

namespace {

bool g_wrap_handles = false;
bool g_wrap_convert = true;

const char k_prefix[] = "Vantorq_Object";

SEXP g_handle_wrapper = R_NilValue;  // preserved R function

// wrapper(handle, convert), evaluated with errors trapped.
SEXP wrap(SEXP handle) {
  if (!g_wrap_handles || g_handle_wrapper == R_NilValue) return handle;
  vq::protect_scope protect;
  protect(handle);
  SEXP flag = protect(vq::safe[Rf_ScalarLogical](g_wrap_convert));
  SEXP call = protect(vq::safe[Rf_lang3](g_handle_wrapper, handle, flag));
  int err = 0;
  SEXP out = R_tryEval(call, R_GlobalEnv, &err);
  if (err) vq::stop("could not make the R object for a Python object");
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

}  // namespace

namespace vq {
wrap_handles::wrap_handles(bool convert) : saved_(g_wrap_handles), saved_convert_(g_wrap_convert) {
  g_wrap_handles = true;
  g_wrap_convert = convert;
}
bool wrap_handles::active() { return g_wrap_handles; }

wrap_handles::~wrap_handles() {
  g_wrap_handles = saved_;
  g_wrap_convert = saved_convert_;
}
}  // namespace vq

extern "C" {

SEXP py_class(PyObject* obj) {
  vq::py_ref ns = registry();
  {
    vq::py_ref key(PyLong_FromLong(objectCounter));
    if (!key || PyDict_SetItem(ns.get(), key.get(), obj) != 0) {
      vq::discard_python_error();
      Rprintf("Error int py_class PyDict_SetItem returned -1\n");
    }
  }
  vq::protect_scope protect;
  SEXP handle = protect(vq::safe[Rf_allocVector](VECSXP, 3));
  SET_VECTOR_ELT(handle, 0, vq::safe[c_to_r_integer](PyCallable_Check(obj)));
  SET_VECTOR_ELT(handle, 1, vq::safe[c_to_r_integer](objectCounter));
  SET_VECTOR_ELT(handle, 2, vq::safe[c_to_r_string](Py_TYPE(obj)->tp_name));
  SEXP names = protect(vq::safe[Rf_allocVector](STRSXP, 3));
  SET_STRING_ELT(names, 0, vq::safe[Rf_mkChar]("isCallable"));
  SET_STRING_ELT(names, 1, vq::safe[Rf_mkChar]("id"));
  SET_STRING_ELT(names, 2, vq::safe[Rf_mkChar]("type"));
  vq::safe[Rf_setAttrib](handle, R_NamesSymbol, names);
  vq::safe[Rf_setAttrib](handle, R_ClassSymbol, vq::safe[Rf_mkString]("PythonObject"));
  ++objectCounter;
  return wrap(handle);
}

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
#endif  // VANTORQ_CHECKS

// Removes one registry entry (the finalizer of an R object standing for a
// registered Python object).  Quietly does nothing once the interpreter is
// gone, or when the id is not registered.
SEXP vq_registry_drop(SEXP id) {
  VQ_BEGIN
  if (!vq::interpreter_running()) return R_NilValue;
  int key_id = vq::int_arg(id, "id");
  PyObject* main = vq::main_dict();
  PyObject* helper = main ? PyDict_GetItemString(main, "__R__") : nullptr;
  if (!helper) return R_NilValue;
  vq::py_ref ns(PyObject_GetAttrString(helper, "namespace"));
  if (!ns) {
    vq::discard_python_error();
    return R_NilValue;
  }
  vq::py_ref key(PyLong_FromLong(key_id));
  if (key && PyDict_GetItem(ns.get(), key.get())) PyDict_DelItem(ns.get(), key.get());
  vq::discard_python_error();
  return R_NilValue;
  VQ_END
}

}  // extern "C"
