# R objects standing for Python objects.  A Python object without an R form
# lives in the registry __R__.namespace under an id; R holds an object of
# class "Vantorq_Object" whose location text names that entry.  Callables
# come back as R functions.  When the R object is garbage-collected, its
# registry entry is removed.

# Builds the R object for a handle (class "PythonObject") made by the library.
vq_wrap_handle <- function(handle) {
  id <- handle$id
  env <- new.env(parent = emptyenv())
  env$.name <- sprintf("__R__.namespace[%d]", id)
  env$.id <- id
  env$.type <- handle$type
  reg.finalizer(env, vq_release_entry, onexit = FALSE)
  if (identical(handle$isCallable, 1L)) {
    f <- vq_make_callable(env)
    attr(f, "name") <- env$.name
    attr(f, "vq_id") <- id
    class(f) <- c("Vantorq_Object", "vq_callable", "function")
    return(f)
  }
  class(env) <- c("Vantorq_Object", "vq_object")
  env
}

# A call is one .Call: the arguments go as one list, split into positional
# and keyword arguments by the library.
vq_make_callable <- function(env) {
  force(env)
  id <- env$.id
  function(...) .Call(C_vq_obj_call_list, id, list(...), TRUE, TRUE)
}

# The objects' own fields are read without dispatch: `$` on a
# "Vantorq_Object" reads a Python attribute.
vq_field <- function(env, name) get0(name, envir = env, inherits = FALSE)

vq_release_entry <- function(env) {
  id <- vq_field(env, ".id")
  if (!is.null(id)) .Call(C_vq_registry_drop, id)
  invisible(NULL)
}

vq_env <- function(x) if (is.function(x)) get0("env", envir = environment(x), inherits = FALSE) else x
vq_id <- function(x) vq_field(vq_env(x), ".id")
vq_type <- function(x) vq_field(vq_env(x), ".type")

#' Python objects in R
#'
#' Objects of class "Vantorq_Object" stand for Python objects.  `$` and
#' `[[` read attributes, `[` reads items, `$<-`, `[[<-` and `[<-` assign
#' them; `names()` lists what `dir()` lists; `length()` is `len()`;
#' `print()` shows the Python `repr()` and `as.character()` gives `str()`.
#'
#' @param x A "Vantorq_Object".
#' @param name,i An attribute name or an item key.
#' @param value The value to assign (converted to Python).
#' @param ... Ignored.
#' @name Vantorq_Object
#' @examples
#' \donttest{
#' d <- vq_eval("{'a': 1}", convert = FALSE)
#' d["a"]
#' d["b"] <- 2
#' length(d)
#' }
NULL

#' @rdname Vantorq_Object
#' @export
`$.Vantorq_Object` <- function(x, name) .Call(C_vq_obj_getattr, vq_id(x), name, TRUE, TRUE)

#' @rdname Vantorq_Object
#' @export
`[[.Vantorq_Object` <- function(x, i, ...) .Call(C_vq_obj_getattr, vq_id(x), i, TRUE, TRUE)

#' @rdname Vantorq_Object
#' @export
`[.Vantorq_Object` <- function(x, i, ...) .Call(C_vq_obj_getitem, vq_id(x), i, TRUE, TRUE)

#' @rdname Vantorq_Object
#' @export
`$<-.Vantorq_Object` <- function(x, name, value) {
  .Call(C_vq_obj_setattr, vq_id(x), name, value)
  x
}

#' @rdname Vantorq_Object
#' @export
`[[<-.Vantorq_Object` <- function(x, i, value) {
  .Call(C_vq_obj_setattr, vq_id(x), i, value)
  x
}

#' @rdname Vantorq_Object
#' @export
`[<-.Vantorq_Object` <- function(x, i, value) {
  .Call(C_vq_obj_setitem, vq_id(x), i, value)
  x
}

#' @rdname Vantorq_Object
#' @export
names.Vantorq_Object <- function(x) .Call(C_vq_obj_dir, vq_id(x))

#' @rdname Vantorq_Object
#' @export
length.Vantorq_Object <- function(x) {
  # Objects without a length count as one object, as R sees other scalars.
  tryCatch(.Call(C_vq_obj_len, vq_id(x)), vantorq_python_error = function(e) 1L)
}

#' @rdname Vantorq_Object
#' @export
format.Vantorq_Object <- function(x, ...) .Call(C_vq_obj_repr, vq_id(x))

#' @rdname Vantorq_Object
#' @export
print.Vantorq_Object <- function(x, ...) {
  cat(format(x), "\n", sep = "")
  invisible(x)
}

#' @rdname Vantorq_Object
#' @export
as.character.Vantorq_Object <- function(x, ...) .Call(C_vq_obj_str, vq_id(x))

#' @rdname Vantorq_Object
#' @param pattern A regular expression the names must match.
#' @export
.DollarNames.Vantorq_Object <- function(x, pattern = "") {
  n <- tryCatch(names(x), error = function(e) character(0))
  n <- n[!startsWith(n, "_")]
  if (nzchar(pattern)) n <- grep(pattern, n, value = TRUE)
  n
}
