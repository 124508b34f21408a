# Modules imported on first use (vq_import(delay_load = TRUE)) and objects
# that keep what is read from them in Python (vq_import(convert = FALSE)).
#
# A delayed module is a "Vantorq_Object" whose environment names the module
# but holds no registry entry yet.  Its field ".session", which every use
# reads first (vq_id() in R, the library when the object is handed to
# Python), is an active binding that imports the module on first reading
# and then answers the session of the interpreter it was imported into.
# The registry entry of the import becomes the delayed object's own: it is
# released when that object is collected.

vq_delayed_module <- function(module, convert) {
  env <- new.env(parent = emptyenv())
  assign(".delayed", module, envir = env)
  assign(".type", "module", envir = env)
  if (!isTRUE(convert)) assign(".convert", FALSE, envir = env)
  makeActiveBinding(".session", function() vq_resolve_delayed(env), env)
  class(env) <- c("Vantorq_Object", "vq_object")
  env
}

# The session of a delayed module's environment, once its module is
# imported (imported now when it was not); an error names the module.
# (assign() and get0(): `$` on these objects reaches Python.)
vq_resolve_delayed <- function(env) {
  session <- get0(".imported_into", envir = env, inherits = FALSE)
  if (!is.null(session)) return(session)
  module <- get0(".delayed", envir = env, inherits = FALSE)
  if (!isTRUE(.vq$connected)) vq_ensure_connected()
  m <- tryCatch(vq_import_now(module), error = function(e) {
    e$message <- sprintf("the delayed import of the Python module '%s' failed: %s", module,
                         conditionMessage(e))
    e$call <- NULL
    stop(e)
  })
  target <- vq_env(m)
  for (field in c(".name", ".id", ".type"))
    assign(field, .subset2(target, field), envir = env)
  # The entry is env's from now on: m's finalizer finds no id to release.
  rm(list = ".id", envir = target)
  reg.finalizer(env, vq_release_entry, onexit = FALSE)
  session <- .subset2(target, ".session")
  assign(".imported_into", session, envir = env)
  session
}

vq_import_now <- function(module) {
  importer <- vq_get("__import__('importlib').import_module", convert = FALSE)
  vq_call_id(vq_id(importer), list(module), convert = FALSE)
}

# Whether what is read from x stays in Python (objects of a module imported
# with convert = FALSE, and everything read from them).
vq_holds <- function(x) {
  env <- vq_env(x)
  is.environment(env) && identical(get0(".convert", envir = env, inherits = FALSE), FALSE)
}

# Marks a value read from such an object: it keeps what is read from it in
# Python too.
vq_held <- function(value) {
  env <- if (inherits(value, "Vantorq_Object")) vq_env(value)
  if (is.environment(env)) assign(".convert", FALSE, envir = env)
  value
}
