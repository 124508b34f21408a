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
int g_depth = 0;
struct sigaction g_saved;

extern "C" void on_sigint(int) {
  g_interrupted.store(true);
  if (PyErr_SetInterrupt) PyErr_SetInterrupt();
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
}

interrupt_scope::interrupt_scope() : active_(g_depth++ == 0) {
  if (!active_) return;
  g_interrupted.store(false);
  struct sigaction sa;
  sa.sa_handler = on_sigint;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a sleeping call wakes up and sees it
  sigaction(SIGINT, &sa, &g_saved);
}

interrupt_scope::~interrupt_scope() {
  --g_depth;
  if (active_) sigaction(SIGINT, &g_saved, nullptr);
}

bool take_interrupt() { return g_interrupted.exchange(false); }

}  // namespace vq
