/* What the interpreter's lock costs an entry point called from R's top
   level, where R's main thread does not hold it: taking it and giving it
   up again, n times.  PyGILState_Ensure and PyGILState_Release find the
   main thread's state and do what the library does (PyEval_RestoreThread,
   PyEval_SaveThread), plus a lookup of that state.  The Python library is
   loaded with RTLD_GLOBAL, so its symbols are found by name. */
#include <dlfcn.h>
#include <R.h>
#include <Rinternals.h>

SEXP bench_lock_cycle(SEXP n) {
  int (*ensure)(void) = (int (*)(void))dlsym(RTLD_DEFAULT, "PyGILState_Ensure");
  void (*release)(int) = (void (*)(int))dlsym(RTLD_DEFAULT, "PyGILState_Release");
  if (!ensure || !release) Rf_error("the Python library's symbols are not loaded");
  int times = Rf_asInteger(n);
  for (int i = 0; i < times; ++i) release(ensure());
  return R_NilValue;
}
