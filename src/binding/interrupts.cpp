#include "interrupts.h"

#include <errno.h>
#include <signal.h>

#include <stdexcept>

#include "../core/errors.h"
#include "api_table.h"
#include "lifecycle.h"
#include "py_callback.h"
#include "py_error.h"
#include "py_ref.h"

namespace vq {

namespace detail {
std::atomic<bool> g_sigint_seen{false};
}  // namespace detail

namespace {
std::atomic<int> g_depth{0};
std::atomic<bool> g_handlers_changed{false};
bool g_owed = false;
struct sigaction g_r_handler;  // R's own handler, called outside Python
bool g_have_r_handler = false;

// Our handler as installed (filled before it is first installed).
struct sigaction g_ours;

void chain_to_r(int sig) {
  if (!g_have_r_handler) return;
  if (g_r_handler.sa_flags & SA_SIGINFO) {
    g_r_handler.sa_sigaction(sig, nullptr, nullptr);
    return;
  }
  if (g_r_handler.sa_handler == SIG_IGN) return;
  if (g_r_handler.sa_handler == SIG_DFL) {
    signal(sig, SIG_DFL);
    raise(sig);
    return;
  }
  g_r_handler.sa_handler(sig);
}

// Installed once.  Inside Python it asks the interpreter to raise
// KeyboardInterrupt; outside, it hands the signal to the handler it
// replaced (R's).  R's handler re-installs itself when it runs (with
// signal()), which would leave every later Ctrl-C during Python to R's
// flag, which Python never reads: so the handler that was in place when
// the signal came (ours, or another package's that called ours) goes back
// at once, with sigaction, which is async-signal-safe.  No call of the
// library has to check the handler on its way.
extern "C" void on_sigint(int sig) {
  int saved_errno = errno;
  if (g_depth.load() > 0) {
    detail::g_sigint_seen.store(true);
    if (PyErr_SetInterrupt) PyErr_SetInterrupt();
  } else {
    struct sigaction in_place;
    bool known = sigaction(SIGINT, nullptr, &in_place) == 0 &&
                 ((in_place.sa_flags & SA_SIGINFO) || (in_place.sa_handler != SIG_DFL &&
                                                        in_place.sa_handler != SIG_IGN));
    chain_to_r(sig);
    sigaction(SIGINT, known ? &in_place : &g_ours, nullptr);
  }
  errno = saved_errno;
}

bool is_ours(const struct sigaction& sa) {
  return !(sa.sa_flags & SA_SIGINFO) && sa.sa_handler == on_sigint;
}

// Installs on_sigint unless it is in place already.  `current_is_r`: the
// handler found is R's (at start-up), not one Python code installed.
void install(bool current_is_r) {
  struct sigaction current;
  sigaction(SIGINT, nullptr, &current);
  if (is_ours(current)) return;
  if (current_is_r || !g_have_r_handler) {
    g_r_handler = current;
    g_have_r_handler = true;
  }
  struct sigaction sa;
  sa.sa_handler = on_sigint;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a sleeping call wakes up and sees it
  g_ours = sa;
  sigaction(SIGINT, &sa, nullptr);
}

void restore_if_changed() {
  if (g_handlers_changed.load(std::memory_order_relaxed)) {
    g_handlers_changed.store(false);
    install(false);
  }
}

// logCatcher-independent module with one function, called by the wrapper
// of signal.signal() after every change of a handler.
extern "C" PyObject* on_handler_changed(PyObject*, PyObject*) {
  g_handlers_changed.store(true);
  return Py_BuildValue("");
}

PyMethodDef g_watch_methods[] = {
    {"changed", on_handler_changed, METH_VARARGS, "a signal handler was changed"},
    {nullptr, nullptr, 0, nullptr},
};

PyModuleDef g_watch_module = native_module_def("_vantorq_signal_watch", g_watch_methods);

const char k_watch_code[] =
    "import signal as _signal\n"
    "def _vq_watched(original, changed):\n"
    "    def signal(signalnum, handler):\n"
    "        try:\n"
    "            return original(signalnum, handler)\n"
    "        finally:\n"
    "            changed()\n"
    "    signal.__doc__ = original.__doc__\n"
    "    signal.__wrapped__ = original\n"
    "    return signal\n"
    "if not hasattr(_signal.signal, '__wrapped__'):\n"
    "    _signal.signal = _vq_watched(_signal.signal, changed)\n";

void watch_signal_changes() { run_in_native_module(&g_watch_module, k_watch_code); }
}  // namespace

void prepare_python_interrupts() {
  // signal.signal() installs the interpreter's C handler too; put R's back.
  struct sigaction r_handler;
  sigaction(SIGINT, nullptr, &r_handler);
  PyRun_SimpleString(
      "import signal as _vq_signal\n"
      "_vq_signal.signal(_vq_signal.SIGINT, _vq_signal.default_int_handler)\n"
      "del _vq_signal\n");
  discard_python_error();
  watch_signal_changes();
  sigaction(SIGINT, &r_handler, nullptr);
  g_handlers_changed.store(false);
  install(true);
}

void restore_sigint_handler() { install(false); }

interrupt_scope::interrupt_scope() : active_(g_depth.fetch_add(1) == 0) {
  if (active_) {
    detail::g_sigint_seen.store(false, std::memory_order_relaxed);
    restore_if_changed();
  }
}

interrupt_scope::~interrupt_scope() {
  if (active_) {
    // Python code may have replaced the handler: R must get the next one.
    restore_if_changed();
    settle_sigint();
    detail::g_sigint_seen.store(false, std::memory_order_relaxed);
  }
  g_depth.fetch_sub(1);
}

void settle_sigint() {
  if (!detail::g_sigint_seen.load(std::memory_order_relaxed)) return;
  if (!PyErr_CheckSignals || !Py_IsInitialized || !Py_IsInitialized()) return;
  // The interpreter's own handler runs now, not in a later run that would
  // print and swallow its KeyboardInterrupt.  An exception of the run
  // itself stays pending as it was.
  PyObject *type = nullptr, *value = nullptr, *tb = nullptr;
  PyErr_Fetch(&type, &value, &tb);
  if (PyErr_CheckSignals() != 0) {
    PyErr_Clear();
    g_owed = true;
  }
  PyErr_Restore(type, value, tb);
}

bool take_interrupt() { return detail::g_sigint_seen.exchange(false); }

namespace {
int g_r_code_depth = 0;  // r_code_scopes alive (main thread only)
}  // namespace

r_code_scope::r_code_scope() : saved_(g_depth.exchange(0)) { ++g_r_code_depth; }

r_code_scope::~r_code_scope() {
  --g_r_code_depth;
  g_depth.store(saved_);
}

bool running_r_code_for_python() { return g_r_code_depth > 0 && g_depth.load() == 0; }

void owe_interrupt() { g_owed = true; }

bool take_owed_interrupt() {
  bool owed = g_owed;
  g_owed = false;
  return owed;
}

bool take_keyboard_interrupt() {
  if (!PyErr_Occurred()) return false;
  // The look-up runs with the run's exception put aside.
  PyObject *type = nullptr, *value = nullptr, *tb = nullptr;
  PyErr_Fetch(&type, &value, &tb);
  bool matches = false;
  {
    py_ref builtins(PyImport_ImportModule(PYTHON_MAJOR_VERSION > 2 ? "builtins" : "exceptions"));
    py_ref ki(builtins ? PyObject_GetAttrString(builtins.get(), "KeyboardInterrupt") : nullptr);
    if (ki && type) matches = PyErr_GivenExceptionMatches(type, ki.get()) != 0;
    discard_python_error();
  }
  PyErr_Restore(type, value, tb);
  if (matches) PyErr_Clear();
  return matches;
}

namespace detail {
void throw_interrupt() {
  settle_sigint();
  // The boundary finds the interrupt owed and raises it (whatever catches
  // this exception on the way).
  g_owed = true;
  throw std::runtime_error("interrupted");
}
}  // namespace detail

}  // namespace vq
