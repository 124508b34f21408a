#include "fork_handlers.h"

#include <pthread.h>

#include <atomic>

#include "api_table.h"
#include "lifecycle.h"
#include "py_callback.h"
#include "py_error.h"
#include "py_ref.h"
#include "python_lock.h"

namespace vq {

namespace {

// Set by the hook that os.register_at_fork() calls before a fork Python
// makes itself (os.fork(), subprocess), cleared after it.
std::atomic<bool> g_python_forking{false};

// What the prepare handler did, for the handlers after the fork.
enum class fork_steps { none, ran, ran_with_lock };
fork_steps g_steps = fork_steps::none;

extern "C" void before_fork() {
  g_steps = fork_steps::none;
  if (!interpreter_running() || !PyOS_BeforeFork || !PyOS_AfterFork_Parent ||
      !PyOS_AfterFork_Child || !PyGILState_Check)
    return;
  if (PyGILState_Check()) {
    // Python's own fork has run its steps already.  Otherwise the thread
    // holds the lock for a call of the library (an R function called from
    // Python forks): the steps run without taking it again.
    if (g_python_forking.load()) return;
    PyOS_BeforeFork();
    g_steps = fork_steps::ran;
    return;
  }
  // Only R's main thread takes the lock here; R forks from nowhere else.
  if (!on_r_main_thread()) return;
  take_python_lock();
  PyOS_BeforeFork();
  g_steps = fork_steps::ran_with_lock;
}

void after_fork(void (*step)()) {
  fork_steps steps = g_steps;
  g_steps = fork_steps::none;
  if (steps == fork_steps::none) return;
  step();
  if (steps == fork_steps::ran_with_lock) give_python_lock();
}

extern "C" void after_fork_parent() { after_fork(PyOS_AfterFork_Parent); }
extern "C" void after_fork_child() { after_fork(PyOS_AfterFork_Child); }

// The hook's module: before() and after(), called by Python around the
// forks it makes.
extern "C" PyObject* hook_before(PyObject*, PyObject*) {
  g_python_forking.store(true);
  return Py_BuildValue("");
}

extern "C" PyObject* hook_after(PyObject*, PyObject*) {
  g_python_forking.store(false);
  return Py_BuildValue("");
}

PyMethodDef g_hook_methods[] = {
    {"before", hook_before, METH_NOARGS, "Python is about to fork"},
    {"after", hook_after, METH_NOARGS, "Python forked"},
    {nullptr, nullptr, 0, nullptr},
};

PyModuleDef g_hook_module = native_module_def("_vantorq_fork_hook", g_hook_methods);

const char k_hook_code[] =
    "import os as _os\n"
    "if hasattr(_os, 'register_at_fork'):\n"
    "    _os.register_at_fork(before=before, after_in_parent=after, after_in_child=after)\n";

bool g_registered = false;

}  // namespace

void register_fork_handlers() {
  // Each interpreter gets the hook (the library starts one per process).
  run_in_native_module(&g_hook_module, k_hook_code);
  if (g_registered) return;
  g_registered = pthread_atfork(before_fork, after_fork_parent, after_fork_child) == 0;
}

}  // namespace vq
