#include "fork_handlers.h"

#include <pthread.h>

#include "api_table.h"
#include "lifecycle.h"
#include "python_lock.h"

namespace vq {

namespace {

// Whether the prepare handler took the lock and ran Python's step.
bool g_ran = false;

extern "C" void before_fork() {
  g_ran = false;
  if (!interpreter_running() || !PyOS_BeforeFork || !PyOS_AfterFork_Parent ||
      !PyOS_AfterFork_Child || !PyGILState_Check)
    return;
  // A thread that holds the lock forks from Python (os.fork(), subprocess),
  // which runs its own fork steps, or leaves the child to exec at once.
  if (PyGILState_Check()) return;
  // Only R's main thread takes the lock here; R forks from nowhere else.
  if (!on_r_main_thread()) return;
  take_python_lock();
  PyOS_BeforeFork();
  g_ran = true;
}

void after_fork(void (*step)()) {
  if (!g_ran) return;
  g_ran = false;
  step();
  give_python_lock();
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
