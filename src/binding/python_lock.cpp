#include "python_lock.h"

#include <pthread.h>

#include "api_table.h"
#include "lifecycle.h"

namespace vq {

namespace {
int g_depth = 0;
// The main thread's state while it does not hold the lock.
PyThreadState* g_saved = nullptr;
// How the outermost hold takes the lock: given up while R runs (the
// interpreter is this library's alone), ensured per hold (shared with the
// embedder that started it) or kept for good (another embedder joined).
enum class lock_mode { own, shared, kept };
lock_mode g_mode = lock_mode::own;
// The state PyGILState_Ensure gave the current outermost hold.
int g_gil_state = 0;
bool g_ensured = false;

void ensure_shared() noexcept {
  if (g_ensured || !PyGILState_Ensure || !interpreter_running()) return;
  g_gil_state = PyGILState_Ensure();
  g_ensured = true;
}
}  // namespace

void share_python_lock() noexcept {
  g_mode = lock_mode::shared;
  if (g_depth > 0) ensure_shared();
}

void keep_python_lock() noexcept {
  if (g_mode == lock_mode::shared) return;
  g_mode = lock_mode::kept;
  if (g_saved && PyEval_RestoreThread) {
    PyThreadState* state = g_saved;
    g_saved = nullptr;
    PyEval_RestoreThread(state);
  }
}

void take_python_lock() noexcept {
  if (g_mode == lock_mode::shared) {
    if (g_depth++ == 0) ensure_shared();
    return;
  }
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
  if (g_mode == lock_mode::shared) {
    if (g_ensured && PyGILState_Release && interpreter_running()) PyGILState_Release(g_gil_state);
    g_ensured = false;
    return;
  }
  if (g_mode == lock_mode::kept) return;
  // Interpreter started meanwhile (py_initialize): the main thread holds
  // the lock from then on, and gives it up here.  Stopped meanwhile
  // (py_close): there is nothing to give.
  if (PyEval_SaveThread && interpreter_running() && !interpreter_attached())
    g_saved = PyEval_SaveThread();
}

int python_lock_depth() noexcept { return g_depth; }

namespace {
// The library is loaded by R on its main thread.
const pthread_t g_main_thread = pthread_self();
}  // namespace

bool on_r_main_thread() noexcept { return pthread_equal(pthread_self(), g_main_thread) != 0; }

}  // namespace vq
