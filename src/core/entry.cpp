#include "entry.h"

#include <Rinternals.h>

#include <cstring>
#include <string>

#include <Rinterface.h>

namespace vq {

namespace {
// What an exception left for the boundary to raise.  Only ever set between
// the catch and raise_stashed() of one entry point, with nothing in between.
enum class stashed { none, unwind, message, python };
stashed g_kind = stashed::none;
SEXP g_token = R_NilValue;
std::string g_message;
std::string g_py_type, g_py_message, g_py_traceback;

SEXP mk_utf8(const std::string& s) {
  SEXP out = Rf_protect(Rf_allocVector(STRSXP, 1));
  SET_STRING_ELT(out, 0, Rf_mkCharLenCE(s.data(), static_cast<int>(s.size()), CE_UTF8));
  Rf_unprotect(1);
  return out;
}
}  // namespace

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
}  // namespace

void on_entry_exit(exit_step step) {
  for (int i = 0; i < g_exit_step_count; ++i)
    if (g_exit_steps[i] == step) return;
  if (g_exit_step_count < k_max_exit_steps) g_exit_steps[g_exit_step_count++] = step;
}

void set_pending_exception_check(bool (*check)()) { g_pending_exception_check = check; }

void set_interrupt_check(bool (*check)()) { g_interrupt_check = check; }

entry_guard::entry_guard(const char* name) : name_(name), protect_depth_(protect_stack_top()) {}

entry_guard::~entry_guard() {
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
  try {
    g_py_type = e.type();
    g_py_message = e.what();
    g_py_traceback = e.traceback();
    g_message = e.message();
  } catch (...) {
  }
  g_kind = stashed::python;
}

SEXP raise_stashed() {
  stashed kind = g_kind;
  g_kind = stashed::none;
  switch (kind) {
    case stashed::unwind:
      R_ContinueUnwind(g_token);
      break;
    case stashed::message: {
      // Copy to the R heap's transient memory so nothing C++ owns is live
      // across the longjmp.
      char* buf = R_alloc(g_message.size() + 1, 1);
      std::memcpy(buf, g_message.c_str(), g_message.size() + 1);
      g_message.clear();
      Rf_errorcall(R_NilValue, "%s", buf);
    }
    case stashed::python: {
      // Ctrl-C pressed while Python ran: an R interrupt, not an error.
      if (g_py_type == "KeyboardInterrupt" && g_interrupt_check && g_interrupt_check()) {
        g_message.clear();
        g_py_message.clear();
        g_py_traceback.clear();
        Rf_onintr();
      }
      // stop(structure(class = c("vantorq_python_error", "error",
      //   "condition"), list(message, call, type, value, traceback)))
      SEXP cond = Rf_protect(Rf_allocVector(VECSXP, 5));
      SET_VECTOR_ELT(cond, 0, mk_utf8(g_py_message));
      SET_VECTOR_ELT(cond, 1, R_NilValue);
      SET_VECTOR_ELT(cond, 2, mk_utf8(g_py_type));
      SET_VECTOR_ELT(cond, 3, mk_utf8(g_message));
      SET_VECTOR_ELT(cond, 4, mk_utf8(g_py_traceback));
      SEXP names = Rf_protect(Rf_allocVector(STRSXP, 5));
      const char* nm[] = {"message", "call", "type", "value", "traceback"};
      for (int i = 0; i < 5; ++i) SET_STRING_ELT(names, i, Rf_mkChar(nm[i]));
      Rf_setAttrib(cond, R_NamesSymbol, names);
      SEXP cls = Rf_protect(Rf_allocVector(STRSXP, 3));
      SET_STRING_ELT(cls, 0, Rf_mkChar("vantorq_python_error"));
      SET_STRING_ELT(cls, 1, Rf_mkChar("error"));
      SET_STRING_ELT(cls, 2, Rf_mkChar("condition"));
      Rf_setAttrib(cond, R_ClassSymbol, cls);
      g_message.clear();
      g_py_message.clear();
      g_py_traceback.clear();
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
