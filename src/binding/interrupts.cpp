#include "interrupts.h"

#include <signal.h>

#include <atomic>

#include "api_table.h"
#include "lifecycle.h"
#include "py_error.h"
#include "py_ref.h"

namespace vq {

namespace {
std::atomic<bool> g_interrupted{false};
std::atomic<int> g_depth{0};
struct sigaction g_r_handler;  // R's own handler, called outside Python
bool g_installed = false;

// Installed once.  Inside Python it asks the interpreter to raise
// KeyboardInterrupt; outside, it hands the signal to R's handler.
extern "C" void on_sigint(int sig) {
  if (g_depth.load() > 0) {
    g_interrupted.store(true);
    if (PyErr_SetInterrupt) PyErr_SetInterrupt();
    return;
  }
  if (g_r_handler.sa_flags & SA_SIGINFO) return;  // R installs a plain handler
  if (g_r_handler.sa_handler == SIG_IGN) return;
  if (g_r_handler.sa_handler == SIG_DFL) {
    signal(sig, SIG_DFL);
    raise(sig);
    return;
  }
  g_r_handler.sa_handler(sig);
}

// Installs on_sigint unless it is in place already (R may have put its own
// handler back, e.g. after a system() call).
void install() {
  struct sigaction current;
  sigaction(SIGINT, nullptr, &current);
  if (!(current.sa_flags & SA_SIGINFO) && current.sa_handler == on_sigint) return;
  g_r_handler = current;
  struct sigaction sa;
  sa.sa_handler = on_sigint;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a sleeping call wakes up and sees it
  sigaction(SIGINT, &sa, nullptr);
  g_installed = true;
}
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
  sigaction(SIGINT, &r_handler, nullptr);
  install();
}

interrupt_scope::interrupt_scope() : active_(g_depth.fetch_add(1) == 0) {
  if (active_) g_interrupted.store(false);
}

interrupt_scope::~interrupt_scope() { g_depth.fetch_sub(1); }

bool take_interrupt() { return g_interrupted.exchange(false); }

r_code_scope::r_code_scope() : saved_(g_depth.exchange(0)) {}

r_code_scope::~r_code_scope() { g_depth.store(saved_); }

void note_interrupt() { g_interrupted.store(true); }

}  // namespace vq
