#include "python_lock.h"

#include <pthread.h>

#include "api_table.h"
#include "lifecycle.h"

namespace vq {

namespace {
int g_depth = 0;
// The main thread's state while it does not hold the lock.
PyThreadState* g_saved = nullptr;
}  // namespace

void take_python_lock() noexcept {
  if (g_depth++ > 0 || !g_saved) return;
  PyThreadState* state = g_saved;
  g_saved = nullptr;
  // The table is empty once the library was unloaded: the state went with
  // the interpreter.
  if (PyEval_RestoreThread) PyEval_RestoreThread(state);
}

void give_python_lock() noexcept {
  if (g_depth > 0) --g_depth;
  if (g_depth > 0) return;
  // Interpreter started meanwhile (py_initialize): the main thread holds
  // the lock from then on, and gives it up here.  Stopped meanwhile
  // (py_close): there is nothing to give.
  if (PyEval_SaveThread && interpreter_running()) g_saved = PyEval_SaveThread();
}

python_lock_released::python_lock_released() noexcept : depth_(-1) {
  if (g_depth == 0 || g_saved || !PyEval_SaveThread || !interpreter_running()) return;
  depth_ = g_depth;
  g_depth = 0;
  g_saved = PyEval_SaveThread();
}

python_lock_released::~python_lock_released() {
  if (depth_ < 0) return;
  PyThreadState* state = g_saved;
  g_saved = nullptr;
  if (state && PyEval_RestoreThread) PyEval_RestoreThread(state);
  g_depth = depth_;
}

int python_lock_depth() noexcept { return g_depth; }

namespace {
// The library is loaded by R on its main thread.
const pthread_t g_main_thread = pthread_self();
}  // namespace

bool on_r_main_thread() noexcept { return pthread_equal(pthread_self(), g_main_thread) != 0; }

}  // namespace vq
