// The interpreter's lock on R's main thread.  While control is in R (R idle
// at its prompt, or busy in R code) the main thread does not hold it, so
// Python threads keep running; the library takes it back whenever it is
// entered: every entry point, and so every call made for the user and every
// finalizer that releases a Python object.
//
// Entry points nest (R code that a Python call runs calls the library
// again) and the lock is not re-entrant, so only the outermost holder takes
// and gives it: a depth counter, touched on R's main thread only.
#pragma once

namespace vq {

// Takes the lock unless the main thread holds it already.
void take_python_lock() noexcept;
// Undoes one take_python_lock(); the outermost gives the lock up, as long
// as an interpreter is running (after it stopped there is nothing to give).
void give_python_lock() noexcept;

// Holds the lock for its lifetime.
class python_lock {
 public:
  python_lock() noexcept { take_python_lock(); }
  ~python_lock() { give_python_lock(); }
  python_lock(const python_lock&) = delete;
  python_lock& operator=(const python_lock&) = delete;
};

// How deeply the main thread holds the lock now (0: R alone runs).
int python_lock_depth() noexcept;

// The interpreter is shared with another embedder that started it (this
// library attached to it): from now on the outermost take and give are
// PyGILState_Ensure and PyGILState_Release, so control returns to R with
// the lock as the other embedder left it.  Called inside an entry point
// (depth > 0): the lock is ensured at once for the current hold.
void share_python_lock() noexcept;
// Another embedder uses the interpreter this library started, and expects
// R's main thread to hold the lock: from now on the main thread keeps it
// while R runs.
void keep_python_lock() noexcept;

// Whether the calling thread is R's main thread (the one that loaded the
// library).  Python threads run while R does: code that Python calls must
// ask this before it touches R.
bool on_r_main_thread() noexcept;

}  // namespace vq
