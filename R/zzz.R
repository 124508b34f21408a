.onLoad <- function(libname, pkgname) {
  .Call(C_vq_set_handle_wrapper, vq_wrap_handle)
  # At R's exit Python ends as it does by itself: threads joined, then its
  # exit handlers run, once.  Registered once per process, on an object
  # the library keeps, so unloading the namespace does not run them early.
  .Call(C_vq_register_exit)
  # Loaded again in the same process (unloadNamespace(), then library()):
  # the connection state of the earlier load carries on, so the running
  # interpreter and the objects made before stay usable.
  vq_reattach(.Call(C_vq_keep_state, .vq), environment(.onLoad))
  # The steps the library runs itself for the R interface: the last step of
  # a call, when its flags in .vq say it has work, the mark of a value read
  # from an object that keeps its results in Python, and connecting on
  # first use.
  .Call(C_vq_set_interface_steps, vq_result, .vq, vq_held, vq_ensure_connected)
  # The knitr engine, once knitr is loaded (loading it here would cost
  # every session that never knits).
  register <- function(...) {
    try(vq_knitr_register(python = isTRUE(getOption("vantorq.knitr_python"))), silent = TRUE)
  }
  if (isNamespaceLoaded("knitr")) register()
  else setHook(packageEvent("knitr", "onLoad"), register)
  # The peer embeds Python too, and expects R's main thread to hold the
  # interpreter's lock: when its namespace loads after Vantorq started
  # Python, the lock stays with R's main thread from then on.  (The hook
  # reaches the namespace loaded when it runs.)
  event <- packageEvent("reticulate", "onLoad")
  if (!any(vapply(getHook(event), function(h) isTRUE(attr(h, "vantorq")), NA)))
    setHook(event, structure(function(...) {
      if (isNamespaceLoaded("Vantorq"))
        try(getNamespace("Vantorq")$vq_other_embedder_joined(), silent = TRUE)
    }, vantorq = TRUE))
  invisible(NULL)
}

# Takes over the state of an earlier load of the namespace `ns`: fields
# this load set up and the earlier one lacks are added, then the earlier
# state replaces this load's (before the namespace is sealed), so old and
# new functions share it.
vq_reattach <- function(previous, ns) {
  if (!is.environment(previous)) return(invisible(FALSE))
  for (name in ls(.vq, all.names = TRUE))
    if (!exists(name, envir = previous, inherits = FALSE))
      assign(name, get(name, envir = .vq, inherits = FALSE), envir = previous)
  assign(".vq", previous, envir = ns)
  .Call(C_vq_keep_state, previous)
  invisible(TRUE)
}
