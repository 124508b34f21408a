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

vq_at_exit <- function(e) {
  if (isTRUE(.vq$connected) && !isTRUE(.vq$exited)) {
    .vq$exited <- TRUE
    try(.Call(C_py_run_simple_string,
              "import atexit as _vq_atexit\n_vq_atexit._run_exitfuncs()\ndel _vq_atexit"),
        silent = TRUE)
  }
  invisible(NULL)
}
