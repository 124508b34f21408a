#include "r_function_object.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "../binding/api_table.h"
#include "../binding/interrupts.h"
#include "../binding/lifecycle.h"
#include "../binding/py_callback.h"
#include "../binding/py_error.h"
#include "../binding/py_ref.h"
#include "../binding/python_lock.h"
#include "../core/handoff_queue.h"
#include "../core/conditions.h"
#include "../core/entry.h"
#include "../core/r_jump.h"
#include "../core/stack.h"
#include "../core/errors.h"
#include "../core/r_util.h"

namespace {

using vq::py_ref;

bool on_main_thread() { return vq::on_r_main_thread(); }

vq::callback_to_r g_to_r = nullptr;
vq::callback_to_py g_to_py = nullptr;

// R functions calls from Python running now (main thread only).
int g_depth = 0;

// Releases that must wait for the main thread.
vq::handoff_queue<SEXP> g_pending;
std::atomic<long> g_alive{0};

struct r_function_object {
  PyObject ob_base;
  SEXP fn;  // preserved
};

void release_fn(SEXP fn) {
  if (on_main_thread()) {
    R_ReleaseObject(fn);
    g_alive.fetch_sub(1);
    return;
  }
  g_pending.push(fn);
}

// The Python objects of the running interpreter: the type, and the
// exception classes it raises.
struct python_objects {
  unsigned generation = 0;
  PyObject* type = nullptr;
  PyObject* r_error = nullptr;  // vantorq.RError, else RuntimeError
  PyObject* runtime_error = nullptr;
  PyObject* recursion_error = nullptr;
  PyObject* keyboard_interrupt = nullptr;
  PyObject* r_jump = nullptr;  // vantorq.RJump, else RuntimeError
};
python_objects g_py;

PyObject* builtin(PyObject* builtins, const char* name) {
  PyObject* o = PyObject_GetAttrString(builtins, name);
  if (!o) vq::throw_python_error();
  return o;
}

// Set on the calling thread's interpreter state: the lock is held.
void set_error(PyObject* type, const std::string& message) {
  if (type && PyErr_SetString) PyErr_SetString(type, message.c_str());
}

// ---------------------------------------------------------------------
// Running the call in R.

enum class outcome { value, error, interrupt, jump };

struct eval_job {
  SEXP call;
  outcome out;
  std::string message;  // of an error
};

// The call is evaluated as guard(<call>), guard being a closure built once
// from values,
//
//   function(expr) {
//     .Internal(.addCondHands(c("error", "interrupt"), list(h, h), globalenv(),
//                             environment(), FALSE))
//     expr
//   }
//
// which sets up the two exiting handlers as tryCatch() does (its own
// doTryCatch() step), without tryCatch()'s R-level closures around them:
// a caught error or interrupt makes guard() return R's result record
// (condition, call, handler), whose handler, h, an object of the library's
// own, tells it from anything the R function returns.  The handlers go
// when guard() returns, as every handler a closure set up does.  Anything
// else that jumps out of the call (a restart, an exiting handler
// established outside) is stopped at the Python frames and goes on once
// they are gone (core/r_jump.h).
struct catcher {
  SEXP guard = nullptr;
  SEXP handler = nullptr;
};

const catcher& the_catcher() {
  static catcher c;
  if (c.guard) return c;
  vq::protect_scope protect;
  SEXP e = vq::safe[Rf_install]("e");
  SEXP expr = vq::safe[Rf_install]("expr");
  // h is never called (guard() returns the record instead); a function, so
  // that R's handler stack holds what it expects.
  SEXP h_formals = protect(vq::safe[Rf_cons](R_MissingArg, R_NilValue));
  SET_TAG(h_formals, e);
  SEXP make_h = protect(vq::safe[Rf_lang3](R_FunctionSymbol, h_formals, e));
  SEXP handler = protect(vq::safe[Rf_eval](make_h, R_BaseNamespace));
  SEXP classes = protect(vq::safe[Rf_allocVector](STRSXP, 2));
  SET_STRING_ELT(classes, 0, vq::safe[Rf_mkChar]("error"));
  SET_STRING_ELT(classes, 1, vq::safe[Rf_mkChar]("interrupt"));
  SEXP handlers = protect(vq::safe[Rf_allocVector](VECSXP, 2));
  SET_VECTOR_ELT(handlers, 0, handler);
  SET_VECTOR_ELT(handlers, 1, handler);
  SEXP here = protect(vq::safe[Rf_lang1](vq::safe[Rf_install]("environment")));
  SEXP add = protect(vq::safe[Rf_allocVector](LANGSXP, 6));
  SEXP cell = add;
  for (SEXP v : {vq::safe[Rf_install](".addCondHands"), classes, handlers, R_GlobalEnv, here,
                 static_cast<SEXP>(protect(vq::safe[Rf_ScalarLogical](FALSE)))}) {
    SETCAR(cell, v);
    cell = CDR(cell);
  }
  SEXP internal = protect(vq::safe[Rf_lang2](vq::safe[Rf_install](".Internal"), add));
  SEXP body = protect(vq::safe[Rf_lang3](vq::safe[Rf_install]("{"), internal, expr));
  SEXP formals = protect(vq::safe[Rf_cons](R_MissingArg, R_NilValue));
  SET_TAG(formals, expr);
  SEXP make = protect(vq::safe[Rf_lang3](R_FunctionSymbol, formals, body));
  SEXP guard = protect(vq::safe[Rf_eval](make, R_BaseNamespace));
  vq::safe[R_PreserveObject](handler);
  vq::safe[R_PreserveObject](guard);
  c.handler = handler;
  c.guard = guard;
  return c;
}

struct guarded_call {
  SEXP call;
  SEXP value;
};

SEXP run_guarded(void* data) {
  auto* g = static_cast<guarded_call*>(data);
  g->value = Rf_eval(g->call, R_GlobalEnv);
  return R_NilValue;
}

// R's error buffer (in the native encoding) as UTF-8, without its final
// newlines.
std::string error_buffer_message() {
  const char* s = R_curErrorBuf();
  if (!s) return "an R error without a message";
  std::string m = vq::utf8_of(vq::safe[Rf_mkCharCE](s, CE_NATIVE));
  while (!m.empty() && m.back() == '\n') m.pop_back();
  return m;
}

// Evaluates the call; the outcome says how it ended (for an error, with
// its message).  No R jump leaves this function: errors and interrupts are
// caught by guard(), other jumps are stopped below Python's frames
// (core/r_jump.h) and reported as `jump`.
SEXP eval_call(eval_job* job) {
  const catcher& c = the_catcher();
  vq::protect_scope protect;
  SEXP guarded = protect(vq::safe[Rf_lang2](c.guard, job->call));
  guarded_call g{guarded, R_NilValue};
  if (!vq::call_r_stopping_jumps(run_guarded, &g)) {
    job->out = outcome::jump;
    return R_NilValue;
  }
  SEXP value = g.value;
  if (TYPEOF(value) == VECSXP && XLENGTH(value) >= 3 && VECTOR_ELT(value, 2) == c.handler) {
    SEXP cond = VECTOR_ELT(value, 0);
    if (cond == R_NilValue) {
      // An error R raised without a condition object (stop() with a
      // message, an error of R's own C code): its message is R's error
      // buffer, as tryCatch() finds it.
      job->out = outcome::error;
      job->message = error_buffer_message();
    } else if (Rf_inherits(cond, "interrupt")) {
      job->out = outcome::interrupt;
    } else {
      job->out = outcome::error;
      job->message = vq::condition_message(cond);
    }
  }
  return value;
}

// ---------------------------------------------------------------------
// Building the call from Python's arguments.

// A value R would evaluate again when it stands in a call (a symbol, a
// call) is quoted.
SEXP as_argument(SEXP v) {
  int t = TYPEOF(v);
  if (t == SYMSXP || t == LANGSXP || t == PROMSXP) return vq::safe[Rf_lang2](R_QuoteSymbol, v);
  return v;
}

// Appends v as the next argument of the call whose last cell is *last.
void append_argument(SEXP* last, PyObject* item, SEXP tag) {
  vq::protect_scope protect;
  SEXP v = protect(g_to_r(item));
  v = protect(as_argument(v));
  SEXP cell = vq::safe[Rf_cons](v, R_NilValue);
  SETCDR(*last, cell);
  if (tag != R_NilValue) SET_TAG(cell, tag);
  *last = cell;
}

SEXP keyword_symbol(PyObject* key) {
  Py_ssize_t n = 0;
  const char* s = PyUnicode_AsUTF8AndSize ? PyUnicode_AsUTF8AndSize(key, &n) : nullptr;
  if (!s) vq::throw_python_error();
  std::string name(s, static_cast<size_t>(n));
  return vq::safe[Rf_install](name.c_str());
}

// fn(args..., name = value...) with every value converted; unprotected.
SEXP build_call(SEXP fn, PyObject* args, PyObject* kwargs) {
  vq::protect_scope protect;
  SEXP call = protect(vq::safe[Rf_lcons](fn, R_NilValue));
  SEXP last = call;
  Py_ssize_t n = args ? PyTuple_Size(args) : 0;
  for (Py_ssize_t i = 0; i < n; ++i) append_argument(&last, PyTuple_GetItem(args, i), R_NilValue);
  if (kwargs && PyDict_Size(kwargs) > 0) {
    Py_ssize_t pos = 0;
    PyObject* key = nullptr;
    PyObject* value = nullptr;
    while (PyDict_Next(kwargs, &pos, &key, &value)) {
      py_ref hold_key = py_ref::borrow(key), hold_value = py_ref::borrow(value);
      append_argument(&last, value, keyword_symbol(key));
    }
  }
  return call;
}

// The share of R's C stack in use; 0 when R does not know its limit.  Each
// R -> Python -> R level takes a good deal of it (R's evaluator, its
// condition handling and Python's frames), so nesting stops while half is
// left: R and Python check their own recursion, but not each other's.
// (On R's main thread; the stack's bounds are the system's.)
double stack_used() {
  const vq::stack_bounds& stack = vq::main_stack();
  if (!stack.base || !stack.size) return 0;
  char here;
  uintptr_t at = reinterpret_cast<uintptr_t>(&here);
  uintptr_t used = at < stack.base ? stack.base - at : at - stack.base;
  return static_cast<double>(used) / static_cast<double>(stack.size);
}
constexpr double k_max_stack_used = 0.5;

// Counts one running call.
class depth_scope {
 public:
  depth_scope() { ++g_depth; }
  ~depth_scope() { --g_depth; }
  depth_scope(const depth_scope&) = delete;
  depth_scope& operator=(const depth_scope&) = delete;
};

PyObject* call_in_r(SEXP fn, PyObject* args, PyObject* kwargs) {
  if (g_depth >= vq::k_max_r_function_depth || stack_used() > k_max_stack_used) {
    set_error(g_py.recursion_error,
              vq::format("R functions and Python calls are nested too deeply: %d R functions "
                         "called from Python are running (the limit is %d levels, or half of "
                         "the C stack)",
                         g_depth, vq::k_max_r_function_depth));
    return nullptr;
  }
  if (!g_to_r || !g_to_py) vq::stop("R functions cannot be called before the library started");
  depth_scope depth;
  vq::protect_scope protect;
  SEXP call = protect(build_call(fn, args, kwargs));
  eval_job job{call, outcome::value, {}};
  SEXP value;
  {
    // Ctrl-C now goes to R, which polls for it.
    vq::r_code_scope r_code;
    value = eval_call(&job);
  }
  protect(value);
  switch (job.out) {
    case outcome::value:
      return g_to_py(value);
    case outcome::error:
      set_error(g_py.r_error, job.message);
      return nullptr;
    case outcome::interrupt:
      // The entry point that called into Python makes it an R interrupt.
      set_error(g_py.keyboard_interrupt, "");
      return nullptr;
    case outcome::jump:
      break;
  }
  set_error(g_py.r_jump,
            "R left the R function by a jump to R code outside the call (a restart, or an exiting "
            "condition handler); it goes on once Python's frames are gone");
  return nullptr;
}

// ---------------------------------------------------------------------
// The type's slots, called by Python: noexcept (binding/py_callback.h).

extern "C" PyObject* r_function_call(PyObject* self, PyObject* args, PyObject* kwargs) noexcept {
  // Nothing of R is touched off the main thread, not even the object's
  // R function.
  if (!on_main_thread()) {
    set_error(g_py.runtime_error,
              "an R function can only be called on R's main thread, not from another Python "
              "thread");
    return nullptr;
  }
  SEXP fn = reinterpret_cast<r_function_object*>(self)->fn;
  if (!fn) {
    set_error(g_py.runtime_error, "this R function object holds no R function");
    return nullptr;
  }
  try {
    vq::python_callback_frame frame;
    return call_in_r(fn, args, kwargs);
  } catch (...) {
    vq::python_callback_failed();
    return nullptr;
  }
}

extern "C" PyObject* r_function_repr(PyObject* self) noexcept {
  try {
    SEXP fn = reinterpret_cast<r_function_object*>(self)->fn;
    if (!fn) return PyUnicode_FromString("<R function object without an R function>");
    std::string text = TYPEOF(fn) == CLOSXP ? "<R function(" : "<R builtin function>";
    if (TYPEOF(fn) == CLOSXP && on_main_thread()) {
      bool first = true;
      for (SEXP f = FORMALS(fn); f != R_NilValue; f = CDR(f)) {
        if (!first) text += ", ";
        first = false;
        text += CHAR(PRINTNAME(TAG(f)));
      }
      text += ")>";
    } else if (TYPEOF(fn) == CLOSXP) {
      text = "<R function>";
    }
    return PyUnicode_FromString(text.c_str());
  } catch (...) {
    vq::python_callback_failed();
    return nullptr;
  }
}

extern "C" void r_function_dealloc(PyObject* self) noexcept {
  auto* o = reinterpret_cast<r_function_object*>(self);
  PyTypeObject* type = Py_TYPE(self);
  // Should the release not be queued, the function stays preserved (a
  // leak, not a crash).
  try {
    if (o->fn) release_fn(o->fn);
  } catch (...) {
  }
  PyObject_Free(self);
  Py_DecRef(reinterpret_cast<PyObject*>(type));
}

PyType_Slot g_slots[] = {
    {Py_tp_call, reinterpret_cast<void*>(&r_function_call)},
    {Py_tp_repr, reinterpret_cast<void*>(&r_function_repr)},
    {Py_tp_dealloc, reinterpret_cast<void*>(&r_function_dealloc)},
    {Py_tp_new, reinterpret_cast<void*>(&vq::python_type_not_instantiable)},
    {Py_tp_doc, const_cast<char*>("An R function: calling it calls the function in R.")},
    {0, nullptr}};

PyType_Spec g_spec = {"Vantorq.r_function", static_cast<int>(sizeof(r_function_object)), 0,
                      static_cast<unsigned int>(Py_TPFLAGS_DEFAULT), g_slots};

// The objects of the running interpreter, made on first use after each
// start.
void ensure_python_objects() {
  if (g_py.type && g_py.generation == vq::interpreter_generation()) return;
  VQ_REQUIRE(PyType_FromSpec);
  VQ_REQUIRE(PyType_GenericAlloc);
  VQ_REQUIRE(PyObject_Free);
  VQ_REQUIRE(PyErr_SetString);
  // Objects of an earlier interpreter went with it.
  g_py = python_objects();
  py_ref type(PyType_FromSpec(&g_spec));
  if (!type) vq::throw_python_error();
  py_ref builtins(PyImport_ImportModule("builtins"));
  if (!builtins) vq::throw_python_error();
  py_ref runtime(builtin(builtins.get(), "RuntimeError"));
  py_ref recursion(builtin(builtins.get(), "RecursionError"));
  py_ref interrupt(builtin(builtins.get(), "KeyboardInterrupt"));
  // The package's class for R errors; RuntimeError where the package's
  // Python code is not reachable.
  py_ref package(PyImport_ImportModule("vantorq"));
  py_ref r_error(package ? PyObject_GetAttrString(package.get(), "RError") : nullptr);
  if (!r_error) {
    vq::discard_python_error();
    r_error = py_ref::borrow(runtime.get());
  }
  py_ref r_jump(package ? PyObject_GetAttrString(package.get(), "RJump") : nullptr);
  if (!r_jump) {
    vq::discard_python_error();
    r_jump = py_ref::borrow(runtime.get());
  }
  g_py.type = type.release();
  g_py.runtime_error = runtime.release();
  g_py.recursion_error = recursion.release();
  g_py.keyboard_interrupt = interrupt.release();
  g_py.r_error = r_error.release();
  g_py.r_jump = r_jump.release();
  g_py.generation = vq::interpreter_generation();
}

}  // namespace

namespace vq {

void set_r_function_converters(callback_to_r to_r, callback_to_py to_py) {
  g_to_r = to_r;
  g_to_py = to_py;
}

PyObject* r_function_new(SEXP fn) {
  if (!Rf_isFunction(fn)) stop("an R function was expected");
  ensure_python_objects();
  safe[R_PreserveObject](fn);
  PyObject* obj = PyType_GenericAlloc(reinterpret_cast<PyTypeObject*>(g_py.type), 0);
  if (!obj) {
    R_ReleaseObject(fn);
    throw_python_error();
  }
  g_alive.fetch_add(1);
  reinterpret_cast<r_function_object*>(obj)->fn = fn;
  return obj;
}

SEXP r_function_of(PyObject* obj) {
  if (!obj || !g_py.type || g_py.generation != interpreter_generation()) return nullptr;
  if (reinterpret_cast<PyObject*>(Py_TYPE(obj)) != g_py.type) return nullptr;
  // Null for an object without its R function (none can be made from
  // Python; the check costs nothing).
  return reinterpret_cast<r_function_object*>(obj)->fn;
}

void release_pending_r_functions() {
  if (g_pending.empty()) return;
  for (SEXP fn : g_pending.take()) {
    R_ReleaseObject(fn);
    g_alive.fetch_sub(1);
  }
}

long r_functions_alive() { return g_alive.load(); }

}  // namespace vq
