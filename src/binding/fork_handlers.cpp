#include "fork_handlers.h"

#include <pthread.h>

#include "api_table.h"
#include "interrupts.h"
#include "lifecycle.h"
#include "python_lock.h"

namespace vq {

namespace {

// Whether the prepare handler ran Python's step, and took the lock for it.
bool g_ran = false;
bool g_took = false;

extern "C" void before_fork() {
  g_ran = false;
  if (!interpreter_running() || !PyOS_BeforeFork || !PyOS_AfterFork_Parent ||
      !PyOS_AfterFork_Child || !PyGILState_Check)
    return;
  // R forks from its main thread only.
  if (!on_r_main_thread()) return;
  if (PyGILState_Check()) {
    // The main thread holds the lock for a call into Python.  While an R
    // function that Python called runs, the fork is R's (mclapply in an R
    // objective): the steps run, the lock is held already.  Otherwise it is
    // Python's own (os.fork() runs the steps itself; subprocess's child
    // execs at once).
    if (!running_r_code_for_python()) return;
    g_took = false;
  } else {
    take_python_lock();
    g_took = true;
  }
  PyOS_BeforeFork();
  g_ran = true;
}

void after_fork(void (*step)()) {
  if (!g_ran) return;
  g_ran = false;
  step();
  if (g_took) give_python_lock();
}

extern "C" void after_fork_parent() { after_fork(PyOS_AfterFork_Parent); }
extern "C" void after_fork_child() { after_fork(PyOS_AfterFork_Child); }

bool g_registered = false;

}  // namespace

void register_fork_handlers() {
  if (g_registered) return;
  g_registered = pthread_atfork(before_fork, after_fork_parent, after_fork_child) == 0;
}

}  // namespace vq
