#include "interface_steps.h"

#include "../core/entry.h"
#include "../core/r_util.h"

namespace {
// One row per step the R interface hands over: its name, and whether it is
// a function (else the state environment).
#define VQ_INTERFACE_STEPS(X) \
  X(result, true)             \
  X(state, false)             \
  X(held, true)               \
  X(connect, true)

#define VQ_STEP_GLOBAL(name, is_function) SEXP g_##name = R_NilValue;
VQ_INTERFACE_STEPS(VQ_STEP_GLOBAL)
#undef VQ_STEP_GLOBAL

// `flag` is TRUE (a logical of length one).
bool is_true(SEXP flag) {
  return TYPEOF(flag) == LGLSXP && XLENGTH(flag) == 1 && LOGICAL(flag)[0] == TRUE;
}
}  // namespace

namespace vq {

void ensure_interface_connected() {
  if (g_connect == R_NilValue) return;
  static SEXP connected = Rf_install("connected");
  if (is_true(Rf_findVarInFrame(g_state, connected))) return;
  SEXP call = Rf_protect(Rf_lang1(g_connect));
  Rf_eval(call, R_GlobalEnv);
  Rf_unprotect(1);
}

bool result_step_pending() {
  if (g_result == R_NilValue) return false;
  static SEXP made_times = Rf_install("made_times"), warnings = Rf_install("python_warnings");
  SEXP pending = Rf_findVarInFrame(g_state, warnings);
  return (TYPEOF(pending) == VECSXP && XLENGTH(pending) > 0) ||
         is_true(Rf_findVarInFrame(g_state, made_times));
}

SEXP finish_call(SEXP value, int simplify) {
  if (!result_step_pending()) return value;
  protect_scope protect;
  SEXP call = protect(safe[Rf_lang3](g_result, value, protect(safe[Rf_ScalarLogical](simplify))));
  return safe[Rf_eval](call, R_GlobalEnv);
}

SEXP mark_held(SEXP value) {
  if (g_held == R_NilValue) return value;
  protect_scope protect;
  SEXP call = protect(safe[Rf_lang2](g_held, value));
  return safe[Rf_eval](call, R_GlobalEnv);
}

}  // namespace vq

extern "C" {

// Sets the R interface's steps (see interface_steps.h): vq_result(), the
// environment of the interface's state, vq_held() and
// vq_ensure_connected().
SEXP vq_set_interface_steps(SEXP result, SEXP state, SEXP held, SEXP connect) {
  VQ_BEGIN
#define VQ_STEP_CHECK(name, is_function) \
  if (is_function ? !Rf_isFunction(name) : TYPEOF(name) != ENVSXP) vq::stop("bad interface step");
  VQ_INTERFACE_STEPS(VQ_STEP_CHECK)
#undef VQ_STEP_CHECK
#define VQ_STEP_SET(name, is_function)                   \
  vq::safe[R_PreserveObject](name);                      \
  if (g_##name != R_NilValue) R_ReleaseObject(g_##name); \
  g_##name = name;
  VQ_INTERFACE_STEPS(VQ_STEP_SET)
#undef VQ_STEP_SET
  return R_NilValue;
  VQ_END
}

}  // extern "C"
