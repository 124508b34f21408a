// Operations on registered Python objects by registry id, for the package's
// R interface: attributes, items, calls, dir(), repr(), str(), len(),
// conversion, and registering the Python form of an R value.  A Python
// exception raised here becomes an R condition of class
// "vantorq_python_error".
#include <Rinternals.h>

#include <string>

#include "../binding/api_table.h"
#include "../binding/helper_refs.h"
#include "../binding/interrupts.h"
#include "../binding/lifecycle.h"
#include "../binding/py_call.h"
#include "../binding/py_error.h"
#include "../binding/py_ref.h"
#include "../binding/refs.h"
#include "../core/entry.h"
#include "../core/r_util.h"
#include "../py_to_r/py_to_r.h"
#include "../r_to_py/r_to_py.h"
#include "../vocabulary/handles.h"
#include "code_text.h"
#include "call_args.h"
#include "interface_steps.h"
#include "user_call.h"

namespace {

// A new reference to the registered object `id`.
vq::py_ref registered(SEXP id) {
  int key_id = vq::int_arg(id, "id");
  vq::require_reference_objects();
  const char* missing = nullptr;
  vq::py_ref ns = vq::find_registry(missing);
  if (!ns) {
    if (PyErr_Occurred()) vq::throw_python_error();
    vq::stop("Couldn't find the object '__R__'\n");
  }
  vq::py_ref key(PyLong_FromLong(key_id));
  PyObject* obj = key ? vq::dict_item(ns.get(), key.get()) : nullptr;
  if (!obj) {
    vq::discard_python_error();
    vq::stop("the Python object %d is no longer registered (it was released)", key_id);
  }
  return vq::py_ref::borrow(obj);
}

vq::py_ref checked(PyObject* o) {
  if (!o) vq::throw_python_error();
  return vq::py_ref(o);
}

SEXP utf8_scalar(PyObject* text_obj) {
  Py_ssize_t n = 0;
  const char* c = PyUnicode_AsUTF8AndSize(text_obj, &n);
  if (!c) vq::throw_python_error();
  return vq::text_string_utf8(c, static_cast<size_t>(n), "the text of a Python object");
}

// repr() or str() of a registered object as a UTF-8 string.
SEXP text_of(SEXP id, PyObject* (*describe)(PyObject*)) {
  auto scope = vq::user_call::plain_handles();
  vq::py_ref obj = registered(id);
  vq::py_ref text = checked(describe(obj.get()));
  return utf8_scalar(text.get());
}

// collections.abc.Mapping of the running interpreter, fetched once for it.
PyObject* mapping_class() {
  static PyObject* cls = nullptr;  // a reference kept for the interpreter's life
  static unsigned generation = 0;
  if (!cls || generation != vq::interpreter_generation()) {
    vq::py_ref abc = checked(PyImport_ImportModule("collections.abc"));
    cls = checked(PyObject_GetAttrString(abc.get(), "Mapping")).release();
    generation = vq::interpreter_generation();
  }
  return cls;
}

bool is_mapping(PyObject* o) { return vq::is_exact_dict(o) || vq::is_instance(o, mapping_class()); }

// mapping[name] when the mapping has the key name (asked with `in`, so a
// defaultdict makes no item), else null.
vq::py_ref mapping_item(PyObject* mapping, const std::string& name) {
  vq::py_ref key = checked(PyUnicode_FromString(name.c_str()));
  if (vq::is_exact_dict(mapping)) return vq::py_ref::borrow(PyDict_GetItem(mapping, key.get()));
  vq::py_ref has = checked(PyObject_CallMethod(mapping, "__contains__", "O", key.get()));
  int yes = PyObject_IsTrue(has.get());
  if (yes < 0) vq::throw_python_error();
  if (!yes) return vq::py_ref();
  return checked(PyObject_GetItem(mapping, key.get()));
}

}  // namespace

extern "C" {

// getattr(obj, name), converted (or a handle when convert is FALSE).
SEXP vq_obj_getattr(SEXP id, SEXP name, SEXP simplify, SEXP convert) {
  VQ_BEGIN
  std::string attr = vq::string_arg(name, "name");
  int f_simplify = vq::flag_arg(simplify, "simplify"), f_convert = vq::flag_arg(convert, "convert");
  auto scope = vq::user_call::wrapping_handles(f_convert);
  vq::py_ref obj = registered(id);
  vq::py_ref value = checked(PyObject_GetAttrString(obj.get(), attr.c_str()));
  return py_to_r(value.get(), f_simplify, f_convert);
  VQ_END
}

// setattr(obj, name, value) with the value converted from R.
SEXP vq_obj_setattr(SEXP id, SEXP name, SEXP value) {
  VQ_BEGIN
  std::string attr = vq::string_arg(name, "name");
  auto scope = vq::user_call::wrapping_handles();
  vq::py_ref obj = registered(id);
  vq::py_ref v(r_to_py(value));
  if (PyObject_SetAttrString(obj.get(), attr.c_str(), v.get()) != 0) vq::throw_python_error();
  return R_NilValue;
  VQ_END
}

// `$` and `[[` with a name: on a mapping (a dict, or an instance of
// collections.abc.Mapping) the item when the key exists, else the
// attribute, converted.
SEXP vq_obj_getname(SEXP id, SEXP name, SEXP simplify, SEXP convert) {
  VQ_BEGIN
  std::string attr = vq::string_arg(name, "name");
  int f_simplify = vq::flag_arg(simplify, "simplify"), f_convert = vq::flag_arg(convert, "convert");
  auto scope = vq::user_call::wrapping_handles(f_convert);
  vq::py_ref obj = registered(id);
  vq::py_ref value;
  if (is_mapping(obj.get())) value = mapping_item(obj.get(), attr);
  if (!value) value = checked(PyObject_GetAttrString(obj.get(), attr.c_str()));
  return py_to_r(value.get(), f_simplify, f_convert);
  VQ_END
}

// `$<-` and `[[<-` with a name: the item of a mapping, else the attribute.
SEXP vq_obj_setname(SEXP id, SEXP name, SEXP value) {
  VQ_BEGIN
  std::string attr = vq::string_arg(name, "name");
  auto scope = vq::user_call::wrapping_handles();
  vq::py_ref obj = registered(id);
  vq::py_ref v(r_to_py(value));
  if (is_mapping(obj.get())) {
    vq::py_ref key = checked(PyUnicode_FromString(attr.c_str()));
    if (PyObject_SetItem(obj.get(), key.get(), v.get()) != 0) vq::throw_python_error();
  } else if (PyObject_SetAttrString(obj.get(), attr.c_str(), v.get()) != 0) {
    vq::throw_python_error();
  }
  return R_NilValue;
  VQ_END
}

// obj[key], with the key converted from R.
SEXP vq_obj_getitem(SEXP id, SEXP key, SEXP simplify, SEXP convert) {
  VQ_BEGIN
  int f_simplify = vq::flag_arg(simplify, "simplify"), f_convert = vq::flag_arg(convert, "convert");
  auto scope = vq::user_call::wrapping_handles(f_convert);
  vq::py_ref obj = registered(id);
  vq::py_ref k(r_to_py(key));
  vq::py_ref value = checked(PyObject_GetItem(obj.get(), k.get()));
  return py_to_r(value.get(), f_simplify, f_convert);
  VQ_END
}

// obj[key] = value.
SEXP vq_obj_setitem(SEXP id, SEXP key, SEXP value) {
  VQ_BEGIN
  auto scope = vq::user_call::wrapping_handles();
  vq::py_ref obj = registered(id);
  vq::py_ref k(r_to_py(key));
  vq::py_ref v(r_to_py(value));
  if (PyObject_SetItem(obj.get(), k.get(), v.get()) != 0) vq::throw_python_error();
  return R_NilValue;
  VQ_END
}

// obj(*args, **kwargs), converted.
SEXP vq_obj_call(SEXP id, SEXP args, SEXP kwargs, SEXP simplify, SEXP convert) {
  VQ_BEGIN
  int f_simplify = vq::flag_arg(simplify, "simplify"), f_convert = vq::flag_arg(convert, "convert");
  auto scope = vq::user_call::wrapping_handles(f_convert);
  vq::py_ref obj = registered(id);
  vq::py_ref a(args == R_NilValue || Rf_xlength(args) == 0 ? PyTuple_New(0) : r_to_py_tuple(args));
  vq::py_ref kw;
  if (kwargs != R_NilValue && Rf_xlength(kwargs) > 0)
    kw.reset(r_to_py_dict(Rf_getAttrib(kwargs, R_NamesSymbol), kwargs));
  vq::py_ref result = checked(PyObject_Call(obj.get(), a.get(), kw.get()));
  return py_to_r(result.get(), f_simplify, f_convert);
  VQ_END
}

}  // extern "C"

namespace {

// Python functions that call f(*a, **k), defined with the globals of
// __main__ (and bound to no name there).  Calls from R go through one, so
// that the callee has a Python caller whose frame holds the globals of
// __main__, as when Python code calls it: libraries that read their
// caller's variables (patsy's formulas in statsmodels) find them there.
// Their frames are taken off the tracebacks (binding/py_error.cpp).  The
// first ones take up to k_max_direct positional arguments one by one, and
// make a call the interpreter runs without a tuple in between; the last one
// takes the tuple of the positional arguments and the dict of the keyword
// ones (or None).  One set per interpreter.
constexpr Py_ssize_t k_max_direct = 3;

PyObject* call_trampolines() {
  static PyObject* s_funs = nullptr;
  static unsigned s_generation = 0;
  if (s_funs && s_generation == vq::interpreter_generation()) return s_funs;
  vq::py_ref code(
      Py_CompileString("(lambda f: f(), lambda f, a: f(a), lambda f, a, b: f(a, b),"
                       " lambda f, a, b, c: f(a, b, c),"
                       " lambda f, a, k: f(*a, **k) if k else f(*a))",
                       vq::k_call_trampoline_file, 258 /* Py_eval_input */));
  PyObject* globals = vq::main_dict();
  vq::py_ref funs(code && globals ? PyEval_EvalCode(code.get(), globals, globals) : nullptr);
  if (!funs) vq::throw_python_error();
  s_funs = funs.release();  // kept for the interpreter's life
  s_generation = vq::interpreter_generation();
  return s_funs;
}

// callee(*args, **kwargs) through a trampoline (kwargs may be null).
PyObject* call_through_trampoline(PyObject* callee, PyObject* args, PyObject* kwargs) {
  PyObject* funs = call_trampolines();
  Py_ssize_t n = PyTuple_Size ? PyTuple_Size(args) : -1;
  if (PyObject_Vectorcall && !kwargs && n >= 0 && n <= k_max_direct) {
    PyObject* parts[1 + k_max_direct] = {callee};
    for (Py_ssize_t i = 0; i < n; ++i) parts[1 + i] = PyTuple_GetItem(args, i);  // borrowed
    return PyObject_Vectorcall(PyTuple_GetItem(funs, n), parts, static_cast<size_t>(1 + n),
                               nullptr);
  }
  PyObject* general = PyTuple_GetItem(funs, k_max_direct + 1);
  PyObject* parts[3] = {callee, args, kwargs ? kwargs : R_PyNone};
  if (PyObject_Vectorcall) return PyObject_Vectorcall(general, parts, 3, nullptr);
  vq::py_ref through(PyTuple_New(3));
  if (!through) return nullptr;
  for (int i = 0; i < 3; ++i) {
    Py_IncRef(parts[i]);
    PyTuple_SetItem(through.get(), i, parts[i]);
  }
  return PyObject_Call(general, through.get(), nullptr);
}

// callee(...) for one R list of arguments: unnamed elements are
// positional, named ones keywords, in their order.  The result converted;
// with `number`, a plain number is left there for the caller to make
// (plain_number) and NULL returned.
SEXP call_with_list(PyObject* callee, SEXP args, int f_simplify, int f_convert,
                    vq::plain_number* number = nullptr) {
  vq::call_arguments a = vq::split_arguments(args, true);
  vq::py_ref result = checked(call_through_trampoline(callee, a.args.get(), a.kwargs.get()));
  if (number && f_convert) {
    *number = vq::plain_number_of(result.get());
    if (number->kind != vq::plain_number::none) return R_NilValue;
  }
  vq::sole_result fresh(result.get());
  return py_to_r(result.get(), f_simplify, f_convert);
}

// The value of a call for the R interface: `value`, or the plain number
// left in `number`, through the interface's last step when that has work
// (the number is then made here, under unwind protection).
SEXP finish_value(SEXP value, vq::plain_number& number, int f_simplify) {
  if (number.kind == vq::plain_number::none) return vq::finish_call(value, f_simplify);
  if (!vq::result_step_pending()) return R_NilValue;  // the number is made by the caller
  vq::protect_scope protect;
  value = protect(vq::unwind_protect([&] { return number.make(); }));
  number.kind = vq::plain_number::none;
  return vq::finish_call(value, f_simplify);
}

// The entry point's value: the plain number left by the boundary's body,
// else `value`.  Outside the boundary: R's allocator needs no protection.
SEXP made_value(SEXP value, const vq::plain_number& number) {
  return number.kind == vq::plain_number::none ? value : number.make();
}

}  // namespace

extern "C" {

// obj(...) for one R list of arguments (see call_with_list).  The entry
// point behind held Python callables and vq_call(): one .Call per call.
SEXP vq_obj_call_list(SEXP id, SEXP args, SEXP simplify, SEXP convert) {
  VQ_BEGIN
  int f_simplify = vq::flag_arg(simplify, "simplify"), f_convert = vq::flag_arg(convert, "convert");
  if (args != R_NilValue && TYPEOF(args) != VECSXP) vq::stop("the arguments must be a list");
  auto scope = vq::user_call::wrapping_handles(f_convert);
  vq::py_ref obj = registered(id);
  return call_with_list(obj.get(), args, f_simplify, f_convert);
  VQ_END
}

}  // extern "C"

namespace {

// Registry entry `id` of the interpreter `session` called with `args`; the
// value through the R interface's last step, and marked as held when the
// call keeps its result in Python (`held`).
// A plain number result is left in `number` (see finish_value).
SEXP call_registered(SEXP id, SEXP session, SEXP args, int f_simplify, int f_convert, bool held,
                     vq::plain_number& number) {
  vq::check_session_token(session);
  if (args != R_NilValue && TYPEOF(args) != VECSXP) vq::stop("the arguments must be a list");
  vq::protect_scope protect;
  SEXP value;
  {
    auto scope = vq::user_call::wrapping_handles(f_convert);
    vq::py_ref obj = registered(id);
    value = protect(call_with_list(obj.get(), args, f_simplify, f_convert, &number));
  }
  value = protect(finish_value(value, number, f_simplify));
  return held ? vq::mark_held(value) : value;
}

// The held callable whose fields `env` holds (.id, .session and the mark
// .convert = FALSE of an object that keeps its results in Python) called
// with `args`.
SEXP call_held_fields(SEXP id, SEXP session, SEXP keep, SEXP args, vq::plain_number& number) {
  VQ_BEGIN
  bool held = TYPEOF(keep) == LGLSXP && XLENGTH(keep) == 1 && LOGICAL(keep)[0] == FALSE;
  return call_registered(id, session, args, 1, !held, held, number);
  VQ_END
}

// The held callable `id` of the interpreter `session` called with `args`,
// with the caller's flags.
SEXP call_held_flags(SEXP id, SEXP session, SEXP args, SEXP simplify, SEXP convert,
                     vq::plain_number& number) {
  VQ_BEGIN
  int f_simplify = vq::flag_arg(simplify, "simplify"), f_convert = vq::flag_arg(convert, "convert");
  return call_registered(id, session, args, f_simplify, f_convert, false, number);
  VQ_END
}

}  // namespace

extern "C" {

// vq_call() of an R function: a held callable (its registry id and session
// are its attributes "vq_id" and "session", read here before the boundary)
// called with `args`.  The value comes through the R interface's last
// step when that has work.
SEXP vq_obj_call_fun(SEXP fun, SEXP args, SEXP simplify, SEXP convert) {
  static SEXP s_id = Rf_install("vq_id"), s_session = Rf_install("session");
  SEXP id = Rf_getAttrib(fun, s_id);
  if (id == R_NilValue) Rf_errorcall(R_NilValue, "'fun' must name a Python callable");
  vq::plain_number number;
  SEXP value = call_held_flags(id, Rf_getAttrib(fun, s_session), args, simplify, convert, number);
  return made_value(value, number);
}

// The entry point behind the R functions that stand for Python callables
// (R/objects.R): `env` is the object's environment, `args` the list of the
// call's arguments.  Its fields are read here, before the boundary, where
// an R error (an active binding put there) crosses no C++ frame.
SEXP vq_obj_call_env(SEXP env, SEXP args) {
  static SEXP s_id = Rf_install(".id"), s_session = Rf_install(".session"),
              s_convert = Rf_install(".convert");
  if (TYPEOF(env) != ENVSXP) Rf_error("a held callable must carry its object's environment");
  vq::plain_number number;
  SEXP value = call_held_fields(Rf_findVarInFrame3(env, s_id, TRUE),
                                Rf_findVarInFrame3(env, s_session, TRUE),
                                Rf_findVarInFrame3(env, s_convert, TRUE), args, number);
  return made_value(value, number);
}

}  // extern "C"

namespace {

// An R list that grows by doubling, kept from R's collector while it lives.
class growing_list {
 public:
  growing_list() : list_(vq::safe[Rf_allocVector](VECSXP, 16)) { R_PreserveObject(list_); }
  ~growing_list() { R_ReleaseObject(list_); }
  growing_list(const growing_list&) = delete;
  growing_list& operator=(const growing_list&) = delete;
  void push(SEXP value) {
    if (n_ == XLENGTH(list_)) {
      SEXP bigger = vq::safe[Rf_allocVector](VECSXP, 2 * n_);
      for (R_xlen_t i = 0; i < n_; ++i) SET_VECTOR_ELT(bigger, i, VECTOR_ELT(list_, i));
      R_PreserveObject(bigger);
      R_ReleaseObject(list_);
      list_ = bigger;
    }
    SET_VECTOR_ELT(list_, n_++, value);
  }
  SEXP take() { return vq::safe[Rf_xlengthgets](list_, n_); }

 private:
  SEXP list_;
  R_xlen_t n_ = 0;
};

}  // namespace

extern "C" {

// vq_iterate()'s loop: walks the held iterable `id` as a for loop does,
// converting each element as vq_eval() converts values (`result` is the R
// interface's step for values holding dates, applied when `times` says a
// conversion made some), and applies the R function `fn` (or nothing, for
// NULL) to each element as the iterable yields it.  The list of results.
// While fn runs, Python threads run and Ctrl-C goes to R; an R error in fn
// leaves the iteration where it is and goes on to the caller.
SEXP vq_obj_iterate(SEXP id, SEXP session, SEXP fn, SEXP result, SEXP times) {
  VQ_BEGIN
  vq::check_session_token(session);
  if (fn != R_NilValue && !Rf_isFunction(fn)) vq::stop("'f' must be a function");
  if (!Rf_isFunction(result) || TYPEOF(times) != ENVSXP) vq::stop("bad iteration arguments");
  auto scope = vq::user_call::wrapping_handles(true);
  vq::py_ref obj = registered(id);
  vq::py_ref it = checked(PyObject_GetIter(obj.get()));
  vq::protect_scope protect;
  SEXP made_times = vq::safe[Rf_install]("made_times");
  SEXP fn_call = fn == R_NilValue ? R_NilValue : protect(vq::safe[Rf_lang2](fn, R_NilValue));
  SEXP result_call = protect(vq::safe[Rf_lang2](result, R_NilValue));
  growing_list out;
  for (;;) {
    vq::py_ref item(PyIter_Next(it.get()));
    if (!item) {
      if (PyErr_Occurred()) vq::throw_python_error();
      break;
    }
    vq::protect_scope element;
    SEXP value = element(py_to_r(item.get(), 1, 1));
    item.reset();
    SEXP flag = Rf_findVarInFrame(times, made_times);
    if (TYPEOF(flag) == LGLSXP && XLENGTH(flag) == 1 && LOGICAL(flag)[0] == TRUE) {
      SETCADR(result_call, value);
      value = element(vq::safe[Rf_eval](result_call, R_GlobalEnv));
    }
    if (fn != R_NilValue) {
      // By value: a symbol or a call among the elements is quoted.
      int t = TYPEOF(value);
      SETCADR(fn_call, t == SYMSXP || t == LANGSXP || t == PROMSXP
                           ? element(vq::safe[Rf_lang2](R_QuoteSymbol, value))
                           : value);
      vq::python_lock_released unlocked;
      vq::r_code_scope r_code;
      value = element(vq::safe[Rf_eval](fn_call, R_GlobalEnv));
    }
    out.push(value);
  }
  return out.take();
  VQ_END
}

}  // extern "C"

namespace {

// vq_call_name once connected.
SEXP call_named(SEXP name, SEXP args, SEXP simplify, SEXP convert) {
  VQ_BEGIN
  std::string text = vq::code_text(name, "Python code must be given as a character vector");
  int f_simplify = vq::flag_arg(simplify, "simplify"), f_convert = vq::flag_arg(convert, "convert");
  if (args != R_NilValue && TYPEOF(args) != VECSXP) vq::stop("the arguments must be a list");
  vq::require_reference_objects();
  auto scope = vq::user_call::wrapping_handles(f_convert);
  vq::py_ref callee;
  {
    vq::source_scope source(text);
    callee = vq::eval_in_main(text.c_str());
    if (!callee) vq::throw_python_error(vq::last_python_error());
  }
  return call_with_list(callee.get(), args, f_simplify, f_convert);
  VQ_END
}

}  // namespace

extern "C" {

// The callable a Python expression names (evaluated in __main__, compiled
// once per text), called as vq_obj_call_list calls a registered one; the
// callable itself is not registered.  Connects first when the R interface
// is not connected yet.
SEXP vq_call_name(SEXP name, SEXP args, SEXP simplify, SEXP convert) {
  vq::ensure_interface_connected();  // before the boundary: it runs R code
  return call_named(name, args, simplify, convert);
}

// The object converted to R.
SEXP vq_obj_to_r(SEXP id, SEXP simplify) {
  VQ_BEGIN
  int f_simplify = vq::flag_arg(simplify, "simplify");
  auto scope = vq::user_call::wrapping_handles();
  vq::py_ref obj = registered(id);
  // vq_to_r()'s default method: the object's own class was dispatched on.
  vq::default_conversion own(obj.get());
  return py_to_r(obj.get(), f_simplify, 1);
  VQ_END
}

// The names dir() lists.
SEXP vq_obj_dir(SEXP id) {
  VQ_BEGIN
  auto scope = vq::user_call::wrapping_handles();
  vq::py_ref obj = registered(id);
  vq::py_ref builtins = checked(PyImport_ImportModule("builtins"));
  vq::py_ref dir = checked(PyObject_GetAttrString(builtins.get(), "dir"));
  vq::py_ref args = checked(PyTuple_New(1));
  PyTuple_SetItem(args.get(), 0, obj.new_ref());
  vq::py_ref names = checked(PyObject_Call(dir.get(), args.get(), nullptr));
  Py_ssize_t n = PyList_Size(names.get());
  vq::protect_scope protect;
  SEXP out = protect(vq::safe[Rf_allocVector](STRSXP, n));
  for (Py_ssize_t i = 0; i < n; ++i) {
    Py_ssize_t len = 0;
    const char* c = PyUnicode_AsUTF8AndSize(PyList_GetItem(names.get(), i), &len);
    if (!c) vq::throw_python_error();
    SET_STRING_ELT(out, i, vq::text_char_utf8(c, static_cast<size_t>(len), "an attribute name"));
  }
  return out;
  VQ_END
}

SEXP vq_obj_repr(SEXP id) {
  VQ_BEGIN
  return text_of(id, PyObject_Repr);
  VQ_END
}

SEXP vq_obj_str(SEXP id) {
  VQ_BEGIN
  return text_of(id, PyObject_Str);
  VQ_END
}

SEXP vq_obj_len(SEXP id) {
  VQ_BEGIN
  auto scope = vq::user_call::wrapping_handles();
  vq::py_ref obj = registered(id);
  Py_ssize_t n = PyObject_Size(obj.get());
  if (n < 0) {
    // An object without a length is no error for R's length(): -1, with
    // nothing recorded or formatted.
    vq::python_exception e = vq::fetch_python_error();
    if (e.is_builtin("TypeError")) return vq::safe[Rf_ScalarReal](-1.0);
    vq::keep_as_last_python_error(e);
    vq::throw_python_error(e);
  }
  return vq::safe[Rf_ScalarReal](static_cast<double>(n));
  VQ_END
}

// Whether the object is callable, and its type name.
SEXP vq_obj_info(SEXP id) {
  VQ_BEGIN
  vq::py_ref obj = registered(id);
  vq::protect_scope protect;
  SEXP out = protect(vq::safe[Rf_allocVector](VECSXP, 2));
  SET_VECTOR_ELT(out, 0, vq::safe[Rf_ScalarLogical](PyCallable_Check(obj.get()) > 0));
  SET_VECTOR_ELT(out, 1, vq::safe[Rf_mkString](vq::type_name(obj.get())));
  return out;
  VQ_END
}

// The Python form of an R value, registered: a handle (class "PythonObject").
SEXP vq_py_register(SEXP x) {
  VQ_BEGIN
  vq::require_reference_objects();
  auto scope = vq::user_call::wrapping_handles(false);  // the object itself, whatever its type
  vq::py_ref obj(r_to_py(x));
  return py_class(obj.get());
  VQ_END
}

}  // extern "C"

namespace {

// vq_eval_text once connected.
SEXP eval_text(SEXP code, SEXP simplify, SEXP convert, vq::plain_number& number) {
  VQ_BEGIN
  std::string text = vq::code_text(code, "Python code must be given as a character vector");
  int f_simplify = vq::flag_arg(simplify, "simplify"), f_convert = vq::flag_arg(convert, "convert");
  vq::require_reference_objects();
  vq::protect_scope protect;
  SEXP value;
  {
    vq::source_scope source(text);
    auto scope = vq::user_call::wrapping_handles(f_convert);
    PyObject* globals = vq::main_dict();
    vq::py_ref result(vq::run_code(text.c_str(), Py_eval_input, globals, globals));
    if (!result) vq::throw_python_error();
    if (f_convert) number = vq::plain_number_of(result.get());
    if (number.kind == vq::plain_number::none) {
      vq::sole_result fresh(result.get());
      value = protect(py_to_r(result.get(), f_simplify, f_convert));
    }
  }
  // The R interface's last step (vq_eval(), vq_get() return this value).
  return finish_value(value, number, f_simplify);
  VQ_END
}

}  // namespace

extern "C" {

// Evaluates a Python expression in __main__ for the R user and converts its
// value; a Python exception becomes a condition.  Connects first when the
// R interface is not connected yet.
SEXP vq_eval_text(SEXP code, SEXP simplify, SEXP convert) {
  vq::ensure_interface_connected();  // before the boundary: it runs R code
  vq::plain_number number;
  SEXP value = eval_text(code, simplify, convert, number);
  return made_value(value, number);
}

// The registered scipy matrix as a dgCMatrix built from its arrays (a copy
// of `proto`, an empty dgCMatrix, with the slots set), or NULL when it is
// not a CSC or CSR matrix in canonical form with real, integer or bool data
// (as_dgCMatrix() then builds it from the simple triplet matrix).
SEXP vq_obj_to_dgCMatrix(SEXP id, SEXP proto) {
  VQ_BEGIN
  auto scope = vq::user_call::wrapping_handles();
  vq::py_ref obj = registered(id);
  if (SEXP out = vq::scipy_to_dgCMatrix_fast(obj.get(), proto)) return out;
  return R_NilValue;
  VQ_END
}

}  // extern "C"
