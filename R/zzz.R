.onLoad <- function(libname, pkgname) {
  .Call(C_vq_set_handle_wrapper, vq_wrap_handle)
  # At R's exit Python's own exit handlers run once.
  reg.finalizer(.vq, vq_at_exit, onexit = TRUE)
  # The knitr engine, once knitr is loaded (loading it here would cost
  # every session that never knits).
  register <- function(...) {
    try(vq_knitr_register(python = isTRUE(getOption("vantorq.knitr_python"))), silent = TRUE)
  }
  if (isNamespaceLoaded("knitr")) register()
  else setHook(packageEvent("knitr", "onLoad"), register)
  invisible(NULL)
}

# In the order Python's own exit uses: first threading's shutdown (it runs
# the callbacks registered with threading, by which process pools such as
# concurrent.futures' and joblib's stop their workers, and joins the
# non-daemon threads), then the atexit functions (multiprocessing's joins
# the child processes, which would wait for ever on workers nobody stopped).
vq_at_exit <- function(e) {
  if (isTRUE(.vq$connected) && !isTRUE(.vq$exited)) {
    .vq$exited <- TRUE
    try(.Call(C_py_run_simple_string, paste(
      "def _vq_exit():",
      "    import atexit, sys",
      "    threading = sys.modules.get('threading')",
      "    if threading is not None and hasattr(threading, '_shutdown'):",
      "        threading._shutdown()",
      "    atexit._run_exitfuncs()",
      "_vq_exit()",
      "del _vq_exit",
      sep = "\n")), silent = TRUE)
  }
  invisible(NULL)
}
