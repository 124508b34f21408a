// The scope of one call into Python made for the R user: running code,
// evaluating, calling, getting and setting.  Every such entry point opens
// one of these right after reading its arguments; its steps, in order:
//
//   0. the interpreter lock (binding/python_lock.h), held to the end;
//   1. closing run: armed to run when the call ends, on every way out
//      (errors included), so control never returns to R without it;
//   2. interrupts: while the call runs, Ctrl-C raises KeyboardInterrupt in
//      Python (the entry point then signals an R interrupt);
//   3. the handle registry: looked up at most once for the whole call;
//   4. for the R interface, its conversion scope (core/conversion_scope.h):
//      handles made meanwhile become the R interface's objects, conversion
//      failures are raised as R errors rather than handed back as error
//      records, and the R interface's settings (numpy and pandas by
//      default) apply.  The low-level entry points open none.
//
// They are undone in the reverse order when the call ends.
#pragma once

#include <optional>

#include "../binding/interrupts.h"
#include "../core/entry.h"
#include "../binding/lifecycle.h"
#include "../binding/python_lock.h"
#include "../core/conversion_scope.h"
#include "../vocabulary/handles.h"
#include "../vocabulary/registry.h"

namespace vq {

class user_call {
 public:
  // For the R interface: its conversion scope; `convert` is whether the
  // caller asked for converted values.
  static user_call wrapping_handles(bool convert = true) { return user_call(true, true, convert); }
  // For the low-level entry points: plain handles.
  static user_call plain_handles() { return user_call(true, false, true); }
  // Evaluating a name only (get_py_obj): plain handles, and Ctrl-C is left
  // to R.
  static user_call uninterruptible() { return user_call(false, false, true); }

  user_call(const user_call&) = delete;
  user_call& operator=(const user_call&) = delete;

 private:
  user_call(bool interruptible, bool wrap, bool convert) {
    if (interruptible) interrupts_.emplace();
    if (wrap) interface_.emplace(convert);
  }

  // The interpreter's lock (binding/python_lock.h).  The entry point's
  // boundary holds it already; holding it here too keeps every user call
  // under it whatever opens one, at the cost of a counter.
  python_lock lock_;
  closing_run_guard closing_run_;
  std::optional<interrupt_scope> interrupts_;
  registry_scope registry_;
  std::optional<conversion_scope> interface_;
};

}  // namespace vq
