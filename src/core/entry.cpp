#include "entry.h"

#include <Rinternals.h>

#include <cstring>
#include <string>
#include <vector>

#include <Rinterface.h>

namespace vq {

namespace {
// What an exception left for the boundary to raise.  Only ever set between
// the catch and raise_stashed() of one entry point, with nothing in between.
enum class stashed { none, unwind, message, python, interrupt, conversion };
stashed g_kind = stashed::none;
SEXP g_token = R_NilValue;
std::string g_message;
python_condition_texts g_python;
std::string g_conv_type, g_conv_domain;

bool g_raise_conversions = false;

SEXP mk_utf8(const std::string& s) {
  SEXP out = Rf_protect(Rf_allocVector(STRSXP, 1));
  SET_STRING_ELT(out, 0, Rf_mkCharLenCE(s.data(), static_cast<int>(s.size()), CE_UTF8));
  Rf_unprotect(1);
  return out;
}

void clear_texts() {
  std::string().swap(g_message);
  g_python = python_condition_texts();
  std::string().swap(g_conv_type);
  std::string().swap(g_conv_domain);
}

// stop(cond) through the package's R function that completes the
// condition (Vantorq:::vq_stop_python), or base::stop() when the package's
// namespace is not loaded.
void raise_python_condition(SEXP cond) {
  bool loaded = Rf_findVarInFrame(R_NamespaceRegistry, Rf_install("Vantorq")) != R_UnboundValue;
  SEXP fun = loaded ? Rf_lang3(Rf_install(":::"), Rf_install("Vantorq"), Rf_install("vq_stop_python"))
                    : Rf_install("stop");
  Rf_protect(fun);
  SEXP call = Rf_protect(Rf_lang2(fun, cond));
  Rf_eval(call, R_BaseEnv);
  Rf_unprotect(2);
}
}  // namespace

SEXP make_python_condition(const python_condition_texts& t) {
  SEXP cond = Rf_protect(Rf_allocVector(VECSXP, 5));
  SET_VECTOR_ELT(cond, 0, mk_utf8(t.message));
  SET_VECTOR_ELT(cond, 1, R_NilValue);
  SET_VECTOR_ELT(cond, 2, mk_utf8(t.type));
  SET_VECTOR_ELT(cond, 3, mk_utf8(t.value));
  SET_VECTOR_ELT(cond, 4, mk_utf8(t.traceback));
  SEXP names = Rf_protect(Rf_allocVector(STRSXP, 5));
  const char* nm[] = {"message", "call", "type", "value", "traceback"};
  for (int i = 0; i < 5; ++i) SET_STRING_ELT(names, i, Rf_mkChar(nm[i]));
  Rf_setAttrib(cond, R_NamesSymbol, names);
  SEXP cls = Rf_protect(Rf_allocVector(STRSXP, 3));
  SET_STRING_ELT(cls, 0, Rf_mkChar("vantorq_python_error"));
  SET_STRING_ELT(cls, 1, Rf_mkChar("error"));
  SET_STRING_ELT(cls, 2, Rf_mkChar("condition"));
  Rf_setAttrib(cond, R_ClassSymbol, cls);
  Rf_unprotect(3);
  return cond;
}

#ifdef VANTORQ_CHECKS
// The top of R's protection stack.  Not part of R's API, but libR exports
// it; only the checking build reads it.
extern "C" int R_PPStackTop;
#endif

namespace {
internal_check_counts g_checks;

int protect_stack_top() {
#ifdef VANTORQ_CHECKS
  return R_PPStackTop;
#else
  return 0;
#endif
}
}  // namespace

const internal_check_counts& internal_checks() { return g_checks; }

namespace {
// Few steps are ever registered; a fixed table needs no allocation.
constexpr int k_max_exit_steps = 8;
exit_step g_exit_steps[k_max_exit_steps];
int g_exit_step_count = 0;
bool (*g_pending_exception_check)() = nullptr;
bool (*g_interrupt_check)() = nullptr;
exit_step g_after_catch = nullptr;
exit_step g_lock_take = nullptr;
exit_step g_lock_give = nullptr;
}  // namespace

void on_entry_exit(exit_step step) {
  for (int i = 0; i < g_exit_step_count; ++i)
    if (g_exit_steps[i] == step) return;
  if (g_exit_step_count < k_max_exit_steps) g_exit_steps[g_exit_step_count++] = step;
}

void set_pending_exception_check(bool (*check)()) { g_pending_exception_check = check; }

void set_interrupt_check(bool (*check)()) { g_interrupt_check = check; }

void set_after_catch_step(exit_step step) { g_after_catch = step; }

void set_boundary_lock_steps(exit_step take, exit_step give) {
  g_lock_take = take;
  g_lock_give = give;
}

namespace {
// Entry points running now, and the jumps deferred to each (by depth; R
// NULL for none).  A deferred jump is a preserved copy of its token.
int g_entry_depth = 0;
std::vector<SEXP> g_deferred_jumps;

SEXP take_deferred_jump(int depth) {
  if (depth < 0 || depth >= static_cast<int>(g_deferred_jumps.size())) return R_NilValue;
  SEXP token = g_deferred_jumps[depth];
  g_deferred_jumps[depth] = R_NilValue;
  return token;
}
}  // namespace

boundary_lock::boundary_lock() noexcept {
  ++g_entry_depth;
  if (g_lock_take) g_lock_take();
}

boundary_lock::~boundary_lock() {
  // A jump still deferred here was not continued: the call returned.
  SEXP dropped = take_deferred_jump(g_entry_depth);
  if (dropped != R_NilValue) R_ReleaseObject(dropped);
  --g_entry_depth;
  if (g_lock_give) g_lock_give();
}

void defer_r_jump(SEXP token) {
  // A token is a cell: the value the jump carries, and the jump's target
  // as raw bytes.  The copy is taken field by field.
  SEXP copy = Rf_protect(R_MakeUnwindCont());
  SEXP from = CDR(token), to = CDR(copy);
  if (TYPEOF(from) != RAWSXP || TYPEOF(to) != RAWSXP || XLENGTH(from) != XLENGTH(to)) {
    Rf_unprotect(1);
    return;
  }
  std::memcpy(RAW(to), RAW(from), static_cast<size_t>(XLENGTH(from)));
  SETCAR(copy, CAR(token));
  R_PreserveObject(copy);
  Rf_unprotect(1);
  if (g_entry_depth >= static_cast<int>(g_deferred_jumps.size()))
    g_deferred_jumps.resize(g_entry_depth + 1, R_NilValue);
  SEXP earlier = g_deferred_jumps[g_entry_depth];
  g_deferred_jumps[g_entry_depth] = copy;
  if (earlier != R_NilValue) R_ReleaseObject(earlier);
}

entry_guard::entry_guard(const char* name)
    : name_(name), protect_depth_(protect_stack_top()), saved_raise_(g_raise_conversions) {
  g_raise_conversions = false;
}

entry_guard::~entry_guard() {
  g_raise_conversions = saved_raise_;
  // Output that other Python threads wrote while this call ran, R vectors
  // whose numpy views died on other Python threads.
  for (int i = 0; i < g_exit_step_count; ++i) g_exit_steps[i]();
  // Nothing may leave an exception pending in the interpreter: one left
  // behind would surface in an unrelated later call.
  if (g_pending_exception_check && g_pending_exception_check()) {
    ++g_checks.pending_exceptions;
    g_checks.last_offender = name_;
#ifdef VANTORQ_CHECKS
    REprintf("Vantorq internal check: %s left a Python exception pending\n", name_);
#endif
  }
#ifdef VANTORQ_CHECKS
  // Every path out of an entry point, error paths included, leaves the
  // protection stack as it found it.  Values left protected are released
  // here so that one fault does not grow the stack for the whole session.
  int depth = protect_stack_top();
  if (depth != protect_depth_) {
    ++g_checks.protect_imbalances;
    g_checks.last_offender = name_;
    REprintf("Vantorq internal check: %s left the R protection stack %s by %d\n", name_,
             depth > protect_depth_ ? "higher" : "lower",
             depth > protect_depth_ ? depth - protect_depth_ : protect_depth_ - depth);
    if (depth > protect_depth_) Rf_unprotect(depth - protect_depth_);
  }
#endif
}

raise_conversion_failures::raise_conversion_failures() : saved_(g_raise_conversions) {
  g_raise_conversions = true;
}
raise_conversion_failures::~raise_conversion_failures() { g_raise_conversions = saved_; }
bool conversion_failures_raise() { return g_raise_conversions; }

namespace detail {

void stash_unwind(SEXP token) noexcept {
  g_kind = stashed::unwind;
  g_token = token;
}

void stash_message(const char* msg) noexcept {
  try {
    g_message = msg;
  } catch (...) {
    g_message.clear();
  }
  g_kind = stashed::message;
}

void stash_python(const python_error& e) noexcept {
  // The exception is formatted here, where it is shown, and only here.
  try {
    // Ctrl-C pressed while Python ran: an R interrupt, not an error.
    if (e.exception().class_name() == "KeyboardInterrupt" && g_interrupt_check &&
        g_interrupt_check()) {
      g_kind = stashed::interrupt;
      return;
    }
    g_python = e.exception().condition(e.context());
    g_kind = stashed::python;
  } catch (...) {
    stash_message("a Python exception that could not be formatted");
  }
}

void stash_conversion(const conversion_error& e) noexcept {
  try {
    g_message = e.what();
    g_conv_type = e.type();
    g_conv_domain = e.domain();
    g_kind = stashed::conversion;
  } catch (...) {
    stash_message(e.what());
  }
}

void settle_stashed() noexcept {
  if (g_kind == stashed::none) return;
  if (g_after_catch) {
    try {
      g_after_catch();
    } catch (...) {
    }
  }
  // A jump deferred to this entry point goes on in place of the error.
  SEXP jump = take_deferred_jump(g_entry_depth);
  if (jump != R_NilValue) {
    // Released now, used by raise_stashed() with no allocation between.
    R_ReleaseObject(jump);
    g_kind = stashed::unwind;
    g_token = jump;
  }
}

SEXP raise_stashed() {
  stashed kind = g_kind;
  g_kind = stashed::none;
  switch (kind) {
    case stashed::unwind:
      clear_texts();
      R_ContinueUnwind(g_token);
      break;
    case stashed::message: {
      // Copy to the R heap's transient memory so nothing C++ owns is live
      // across the longjmp.
      char* buf = R_alloc(g_message.size() + 1, 1);
      std::memcpy(buf, g_message.c_str(), g_message.size() + 1);
      clear_texts();
      Rf_errorcall(R_NilValue, "%s", buf);
    }
    case stashed::interrupt:
      clear_texts();
      Rf_onintr();
      break;
    case stashed::python: {
      SEXP cond = Rf_protect(make_python_condition(g_python));
      clear_texts();
      raise_python_condition(cond);
      Rf_unprotect(1);
      break;
    }
    case stashed::conversion: {
      // stop(structure(class = c("vantorq_conversion_error", "vantorq_error",
      //   "error", "condition"), list(message, call, type, domain)))
      SEXP cond = Rf_protect(Rf_allocVector(VECSXP, 4));
      SET_VECTOR_ELT(cond, 0, mk_utf8(g_message));
      SET_VECTOR_ELT(cond, 1, R_NilValue);
      SET_VECTOR_ELT(cond, 2, mk_utf8(g_conv_type));
      SET_VECTOR_ELT(cond, 3, mk_utf8(g_conv_domain));
      SEXP names = Rf_protect(Rf_allocVector(STRSXP, 4));
      const char* nm[] = {"message", "call", "type", "domain"};
      for (int i = 0; i < 4; ++i) SET_STRING_ELT(names, i, Rf_mkChar(nm[i]));
      Rf_setAttrib(cond, R_NamesSymbol, names);
      SEXP cls = Rf_protect(Rf_allocVector(STRSXP, 4));
      const char* cl[] = {"vantorq_conversion_error", "vantorq_error", "error", "condition"};
      for (int i = 0; i < 4; ++i) SET_STRING_ELT(cls, i, Rf_mkChar(cl[i]));
      Rf_setAttrib(cond, R_ClassSymbol, cls);
      clear_texts();
      SEXP call = Rf_protect(Rf_lang2(Rf_install("stop"), cond));
      Rf_eval(call, R_BaseEnv);
      Rf_unprotect(4);
      break;
    }
    case stashed::none:
      break;
  }
  return R_NilValue;
}

}  // namespace detail
}  // namespace vq
