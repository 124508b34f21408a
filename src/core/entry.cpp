#include "entry.h"

#include <Rinternals.h>

#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>

#include <Rinterface.h>

#include "conditions.h"
#include "r_jump.h"
#include "r_util.h"

namespace vq {

namespace {
// What an exception left for the boundary to raise.  Only ever set between
// the catch and raise_stashed() of one entry point, with nothing in between.
enum class stashed { none, unwind, message, python, interrupt, conversion };
stashed g_kind = stashed::none;
SEXP g_token = R_NilValue;
SEXP g_continuation = nullptr;
bool g_interrupt_owed = false;
std::string g_message;
python_condition_texts g_python;
std::string g_conv_type, g_conv_domain;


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
  SEXP fun = loaded
                 ? Rf_lang3(Rf_install(":::"), Rf_install("Vantorq"), Rf_install("vq_stop_python"))
                 : Rf_install("stop");
  Rf_protect(fun);
  SEXP call = Rf_protect(Rf_lang2(fun, cond));
  Rf_eval(call, R_BaseEnv);
  Rf_unprotect(2);
}
}  // namespace

SEXP make_python_condition(const python_condition_texts& t) {
  // The classes of the exception type's MRO, so that tryCatch() can catch
  // it by its Python class, then the package's and R's own.
  return make_record({{"message", &t.message},
                      {"call", nullptr},
                      {"type", &t.type},
                      {"value", &t.value},
                      {"traceback", &t.traceback}},
                     {"vantorq_python_error", "error", "condition"}, CE_UTF8, &t.classes);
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

const internal_check_counts& internal_checks() {
  g_checks.jumps_across_python = jumps::crossings();
  return g_checks;
}

namespace {
// Few steps are ever registered; a fixed table needs no allocation.
constexpr int k_max_exit_steps = 8;
exit_step g_exit_steps[k_max_exit_steps];
int g_exit_step_count = 0;
bool (*g_pending_exception_check)() = nullptr;
bool (*g_interrupt_check)() = nullptr;
exit_step g_after_catch = nullptr;
}  // namespace

void on_entry_exit(exit_step step) {
  for (int i = 0; i < g_exit_step_count; ++i)
    if (g_exit_steps[i] == step) return;
  if (g_exit_step_count < k_max_exit_steps) g_exit_steps[g_exit_step_count++] = step;
}

void set_pending_exception_check(bool (*check)()) { g_pending_exception_check = check; }

void set_interrupt_check(bool (*check)()) { g_interrupt_check = check; }

void set_after_catch_step(exit_step step) { g_after_catch = step; }

namespace {
exit_step g_lock_take = nullptr;
exit_step g_lock_give = nullptr;
}  // namespace

void set_boundary_lock_steps(exit_step take, exit_step give) {
  g_lock_take = take;
  g_lock_give = give;
}

boundary_lock::boundary_lock() noexcept {
  if (g_lock_take) g_lock_take();
}

boundary_lock::~boundary_lock() {
  if (g_lock_give) g_lock_give();
}

entry_guard::entry_guard(const char* name)
    : name_(name),
      protect_depth_(protect_stack_top()),
      uncaught_(std::uncaught_exceptions()) {
  int crossed = jumps::crossings();
  jumps::enter(this);
  if (jumps::crossings() != crossed) {
    g_checks.last_offender = name_;
#ifdef VANTORQ_CHECKS
    REprintf("Vantorq internal check: an R jump crossed a Python frame before %s\n", name_);
#endif
  }
}

entry_guard::~entry_guard() noexcept(false) {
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
  // R asked to unwind past this entry point while Python ran: go on now
  // that Python has unwound.
  bool normal_exit = std::uncaught_exceptions() <= uncaught_;
  if (SEXP pending = jumps::leave(this)) {
    detail::stash_continuation(pending);
    if (normal_exit) throw cpp11::unwind_exception(pending);
  }
  // Ctrl-C came while C++ code ran for this call: an R interrupt.
  if (g_interrupt_check && g_interrupt_check()) {
    g_interrupt_owed = true;
    if (normal_exit) throw std::runtime_error("interrupted");
  }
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
  // The exception is formatted here, where it is shown, and only here.
  try {
    // Ctrl-C pressed while Python ran (or KeyboardInterrupt raised there
    // in any other way): an R interrupt, not an error.
    if (e.exception().class_name() == "KeyboardInterrupt") {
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

void stash_continuation(SEXP token) noexcept { g_continuation = token; }

void settle_stashed() noexcept {
  if (g_kind == stashed::none || !g_after_catch) return;
  try {
    g_after_catch();
  } catch (...) {
  }
}

SEXP raise_stashed() {
  stashed kind = g_kind;
  g_kind = stashed::none;
  if (g_continuation) {
    // The Python exception that the jump caused is dropped: R gets its own
    // condition back.
    SEXP token = g_continuation;
    g_continuation = nullptr;
    g_interrupt_owed = false;
    clear_texts();
    R_ReleaseObject(token);
    R_ContinueUnwind(token);
  }
  if (g_interrupt_owed) {
    g_interrupt_owed = false;
    kind = stashed::interrupt;
  }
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
      SEXP cond = Rf_protect(make_record(
          {{"message", &g_message}, {"call", nullptr}, {"type", &g_conv_type},
           {"domain", &g_conv_domain}},
          {"vantorq_conversion_error", "vantorq_error", "error", "condition"}, CE_UTF8));
      clear_texts();
      SEXP call = Rf_protect(Rf_lang2(Rf_install("stop"), cond));
      Rf_eval(call, R_BaseEnv);
      Rf_unprotect(2);
      break;
    }
    case stashed::none:
      break;
  }
  return R_NilValue;
}

}  // namespace detail
}  // namespace vq
