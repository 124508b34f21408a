.onLoad <- function(libname, pkgname) {
  .Call(C_vq_set_handle_wrapper, vq_wrap_handle)
  # At R's exit Python's own exit handlers run once.
  reg.finalizer(.vq, vq_at_exit, onexit = TRUE)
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
