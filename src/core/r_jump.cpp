#include "r_jump.h"

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "stack.h"

namespace vq {

namespace {

// One running entry point, innermost last.  `pending` is the continuation
// of a jump that was stopped below a Python frame while it ran.
struct entry_record {
  uintptr_t frame;
  SEXP pending;
};

std::vector<entry_record> g_entries;
std::vector<uintptr_t> g_python_frames;
int g_crossings = 0;
// The continuation token of the next protected call (preserved), made
// ahead so that a protected call never allocates before it is protected.
SEXP g_token = nullptr;

struct reserve_once {
  reserve_once() {
    g_entries.reserve(64);
    g_python_frames.reserve(64);
  }
} g_reserved;

uintptr_t address_of(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// The stack grows towards lower addresses on every platform R runs on: a
// frame at a lower address than another live frame was called from it.
bool younger(uintptr_t a, uintptr_t b) { return a < b; }

void make_token_toplevel(void* out) {
  SEXP token = R_MakeUnwindCont();
  R_PreserveObject(token);
  *static_cast<SEXP*>(out) = token;
}

bool ensure_token() {
  if (g_token) return true;
  SEXP token = nullptr;
  // Allocation may fail with an R error; R_ToplevelExec stops it here.
  if (!R_ToplevelExec(make_token_toplevel, &token) || !token) return false;
  g_token = token;
  return true;
}

// R's continuation token holds the jump's mask and its target context, in
// this layout (R_MakeUnwindCont / R_ContinueUnwind).  The target is the
// RCNTXT of the frame that will receive the jump.
struct continuation_layout {
  int jumpmask;
  void* jumptarget;
};

// Whether the jump kept in `token` aims beyond the entry point whose frame
// is `entry_frame`.  A target context inside it (R's finalizers, run while
// the entry point allocated, catch their own errors) is gone once the
// entry point returns, so such a jump cannot be continued there.
bool aims_beyond(SEXP token, uintptr_t entry_frame, uintptr_t here) {
  SEXP raw = CDR(token);
  if (TYPEOF(raw) != RAWSXP || static_cast<size_t>(XLENGTH(raw)) != sizeof(continuation_layout))
    return true;
  uintptr_t target = address_of(reinterpret_cast<continuation_layout*>(RAW(raw))->jumptarget);
  uintptr_t base = main_stack().base ? main_stack().base : here + (uintptr_t(1) << 26);
  bool on_stack = target >= here && target <= base;
  // R's top level lives in static storage, outside the stack.
  if (!on_stack) return true;
  return !younger(target, entry_frame);
}

struct protected_call {
  SEXP (*fn)(void*);
  void* data;
  SEXP token;
};

SEXP run_protected(void* p) {
  auto* c = static_cast<protected_call*>(p);
  return c->fn(c->data);
}

void on_unwind(void* jb, Rboolean jump) {
  if (jump) std::longjmp(*static_cast<std::jmp_buf*>(jb), 1);
}

// The jump kept in `token` was stopped: hand it to the entry point that
// will continue it, or let it go when no entry point can.
void jump_stopped(SEXP token) {
  int marker = 0;
  if (!g_entries.empty() && aims_beyond(token, g_entries.back().frame, address_of(&marker))) {
    g_entries.back().pending = token;
    return;
  }
  R_ReleaseObject(token);
}

}  // namespace

bool call_r_stopping_jumps(SEXP (*fn)(void*), void* data) noexcept {
  if (!g_entries.empty() && g_entries.back().pending) return false;
  if (!ensure_token()) return false;
  // The token is this call's own while it runs: a protected call nested in
  // it (R code that reaches Python again) makes another.
  protected_call call{fn, data, g_token};
  g_token = nullptr;
  std::jmp_buf jb;
  if (setjmp(jb)) {
    jump_stopped(call.token);
    return false;
  }
  R_UnwindProtect(run_protected, &call, on_unwind, &jb, call.token);
  // R keeps the result in the token; it is the caller's now.
  SETCAR(call.token, R_NilValue);
  if (g_token) R_ReleaseObject(call.token);
  else g_token = call.token;
  return true;
}

python_callback_frame::python_callback_frame() noexcept {
  g_python_frames.push_back(address_of(this));
}

python_callback_frame::~python_callback_frame() {
  uintptr_t self = address_of(this);
  while (!g_python_frames.empty() && younger(g_python_frames.back(), self)) {
    g_python_frames.pop_back();
    ++g_crossings;
  }
  if (!g_python_frames.empty() && g_python_frames.back() == self) g_python_frames.pop_back();
}

namespace jumps {

void enter(const void* frame) {
  uintptr_t f = address_of(frame);
  // Records below this frame belong to calls that are gone: only a jump
  // can have left them.
  while (!g_python_frames.empty() && younger(g_python_frames.back(), f)) {
    g_python_frames.pop_back();
    ++g_crossings;
  }
  while (!g_entries.empty() && younger(g_entries.back().frame, f)) {
    if (g_entries.back().pending) R_ReleaseObject(g_entries.back().pending);
    g_entries.pop_back();
  }
  g_entries.push_back(entry_record{f, nullptr});
}

SEXP leave(const void* frame) noexcept {
  uintptr_t f = address_of(frame);
  while (!g_entries.empty() && younger(g_entries.back().frame, f)) {
    if (g_entries.back().pending) R_ReleaseObject(g_entries.back().pending);
    g_entries.pop_back();
  }
  if (g_entries.empty() || g_entries.back().frame != f) return nullptr;
  SEXP pending = g_entries.back().pending;
  g_entries.pop_back();
  return pending;
}

int crossings() noexcept { return g_crossings; }

}  // namespace jumps
}  // namespace vq
