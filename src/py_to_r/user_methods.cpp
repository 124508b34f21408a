// Users' vq_to_r() methods (R/methods.R) for the Python objects that an
// R-interface conversion hands back to R: the result itself and the
// elements of lists, tuples and dicts, at any depth.  Objects of None,
// bool, int, float, str, bytes, list, tuple and dict are never looked up;
// for any other type, whether a method vq_to_r.<class> exists for one of
// its classes (its MRO's qualified names) is looked up once per type and
// call, in the two places S3 dispatch finds a user's method: the package's
// table of registered methods (S3method(), registerS3method()) and the
// global environment.  Nothing is cached across calls, so a method defined
// between two calls applies to the second.  The method is called through
// the entry ".vq_to_r" of the units' table py_to_r_types (R/units.R); with
// no such entry nothing is looked up.
#include <string>
#include <unordered_map>
#include <vector>

#include "../R_Run_Fun/r_services.h"
#include "../binding/lifecycle.h"
#include "../binding/py_call.h"
#include "../binding/refs.h"
#include "../core/conversion_scope.h"
#include "../core/entry.h"
#include "../core/errors.h"
#include "../core/r_util.h"
#include "../vocabulary/handles.h"
#include "internal.h"
#include "py_to_r.h"

namespace {

const char k_hook[] = ".vq_to_r";
const char k_prefix[] = "vq_to_r.";

// What is known of one Python type: the symbols of its classes' methods
// (made once per type; R never collects symbols), and whether one of them
// is defined, as looked up for the call numbered `call` (0: never).
struct type_methods {
  std::vector<SEXP> symbols;
  unsigned long call = 0;
  bool defined = false;
};
std::unordered_map<PyObject*, type_methods> g_types;  // types kept alive by type_classes()
unsigned g_types_generation = 0;
PyObject* g_last_type = nullptr;
type_methods* g_last = nullptr;  // element references survive insertions

// The entry ".vq_to_r" for the call numbered g_hook_call, an element of
// the table g_hook_table (preserved, so that a new table is never taken
// for it).
SEXP g_hook = R_NilValue;
SEXP g_hook_table = R_NilValue;
unsigned long g_hook_call = 0;

// The object whose default conversion runs (vq::default_conversion).
PyObject* g_default_of = nullptr;
// The scope within which a unit's converter runs (vq::p2r::unit_conversion).
const vq::conversion_scope* g_unit_scope = nullptr;

unsigned long g_lookups = 0;  // per-type look-ups made (for the tests)

bool builtin(PyObject* obj) {
  return vq::is_none(obj) || vq::is_bool(obj) || vq::is_exact_int(obj) ||
         vq::is_exact_float(obj) || vq::is_exact_unicode(obj) || vq::is_exact_bytes(obj) ||
         vq::is_exact_list(obj) || vq::is_exact_tuple(obj) || vq::is_exact_dict(obj);
}

type_methods& methods_of(PyObject* obj) {
  PyObject* type = reinterpret_cast<PyObject*>(Py_TYPE(obj));
  if (g_types_generation != vq::interpreter_generation()) {
    g_types.clear();
    g_last_type = nullptr;
    g_last = nullptr;
    g_types_generation = vq::interpreter_generation();
  }
  if (type == g_last_type) return *g_last;
  auto found = g_types.find(type);
  if (found == g_types.end()) {
    SEXP classes = vq::type_classes(obj);
    type_methods made;
    for (R_xlen_t i = 0; i < Rf_xlength(classes); ++i) {
      std::string name = std::string(k_prefix) + CHAR(STRING_ELT(classes, i));
      // Longer than any R symbol can be: no method has that name.
      if (name.size() > 10000) continue;
      made.symbols.push_back(
          vq::safe[Rf_installTrChar](vq::safe[Rf_mkCharCE](name.c_str(), CE_UTF8)));
    }
    found = g_types.emplace(type, std::move(made)).first;
  }
  g_last_type = type;
  g_last = &found->second;
  return found->second;
}

// Whether a function of that name is defined where S3 dispatch finds a
// user's method.  A promise counts (dispatch forces it).
bool method_defined(SEXP table, SEXP symbol) {
  if (table != R_NilValue && R_existsVarInFrame(table, symbol)) return true;
  if (!R_existsVarInFrame(R_GlobalEnv, symbol)) return false;
  SEXP value = vq::safe[Rf_findVarInFrame3](R_GlobalEnv, symbol, TRUE);
  return TYPEOF(value) == PROMSXP || Rf_isFunction(value);
}

bool has_method(type_methods& t, unsigned long call) {
  if (t.call == call) return t.defined;
  ++g_lookups;
  SEXP table = vq::package_s3_methods();
  t.defined = false;
  for (SEXP symbol : t.symbols)
    if (method_defined(table, symbol)) {
      t.defined = true;
      break;
    }
  t.call = call;
  return t.defined;
}

SEXP hook_for(unsigned long call) {
  if (g_hook_call == call) return g_hook;
  static SEXP name = vq::safe[Rf_install]("py_to_r_types");
  SEXP table = vq::package_value(name);
  if (table != g_hook_table) {
    // vq_register_unit() binds a new table.
    vq::safe[R_PreserveObject](table);
    if (g_hook_table != R_NilValue) R_ReleaseObject(g_hook_table);
    g_hook_table = table;
    g_hook = vq::find_hook("py_to_r_types", k_hook);
  }
  g_hook_call = call;
  return g_hook;
}

// hook(x, simplify = ) for the R interface's object standing for obj.
SEXP apply_method(SEXP hook, PyObject* obj, int simplify) {
  vq::protect_scope protect;
  protect(hook);
  SEXP held = protect(vq::held_object(obj));
  SEXP flag = protect(vq::safe[Rf_ScalarLogical](simplify != 0));
  std::string why;
  SEXP value = vq::call_r(hook, {{held}, {flag, "simplify"}}, &why, false);
  if (!value) {
    SEXP classes = vq::type_classes(obj);
    std::string type = Rf_xlength(classes) ? CHAR(STRING_ELT(classes, 0)) : vq::type_name(obj);
    throw vq::conversion_error(
        vq::format("the vq_to_r() method for the Python type '%s' failed: %s", type.c_str(),
                   why.c_str()),
        "RError", "py_to_r;vq_to_r");
  }
  return value;
}

}  // namespace

namespace vq {

default_conversion::default_conversion(PyObject* obj) : saved_(g_default_of) {
  g_default_of = obj;
}
default_conversion::~default_conversion() { g_default_of = saved_; }

namespace p2r {

unit_conversion::unit_conversion() : saved_(g_unit_scope) {
  g_unit_scope = conversion_scope::current();
}
unit_conversion::~unit_conversion() { g_unit_scope = saved_; }
void unit_conversion::release() { g_unit_scope = saved_; }

SEXP user_method_value(PyObject* obj, int simplify) {
  const conversion_scope* scope = conversion_scope::current();
  if (!scope || !scope->convert() || scope == g_unit_scope || builtin(obj)) return nullptr;
  if (obj == g_default_of) {
    // That conversion's own object, met first: what it holds is looked up.
    g_default_of = nullptr;
    return nullptr;
  }
  const unsigned long call = conversion_scope::call_number();
  SEXP hook = hook_for(call);
  if (hook == R_NilValue || !has_method(methods_of(obj), call)) return nullptr;
  return apply_method(hook, obj, simplify);
}

}  // namespace p2r
}  // namespace vq

#ifdef VANTORQ_CHECKS
// The number of per-type look-ups of users' vq_to_r() methods made so far.
extern "C" {
SEXP vq_user_method_lookups(void) {
  VQ_BEGIN
  return vq::safe[Rf_ScalarReal](static_cast<double>(g_lookups));
  VQ_END
}
}
#endif
