#' Evaluate a Python expression
#'
#' @param expr Python expression (a string).
#' @param simplify When `TRUE`, lists and tuples whose elements share one
#'   type become R vectors.
#' @param convert When `FALSE`, the result is not converted but returned as
#'   a Python object (class "Vantorq_Object").
#' @return The value converted to R; Python objects without an R form come
#'   back as "Vantorq_Object" objects.
#' @examples
#' \donttest{
#' vq_eval("1 + 1")
#' vq_eval("[1, 2, 3]")
#' vq_eval("{'a': 1, 'b': [1, 2]}")
#' }
#' @export
vq_eval <- function(expr, simplify = TRUE, convert = TRUE) {
  if (!isTRUE(.vq$connected)) vq_ensure_connected()
  .Call(C_vq_exec, expr, 258L, 1L, FALSE, FALSE, simplify, convert)
}

#' Run a block of Python statements and get the variables it assigned
#'
#' The block runs with the globals of `__main__` and its own locals; the
#' variables it assigns come back as a named list.
#'
#' @param code Python statements.
#' @param merge When `TRUE`, the assigned variables also become globals of
#'   `__main__`.
#' @param override When merging, whether an assigned variable replaces a
#'   global of the same name (`TRUE`) or the global is kept (`FALSE`).
#' @inheritParams vq_eval
#' @return A named list of the assigned variables, or `NULL` when the block
#'   assigned none.
#' @examples
#' \donttest{
#' vq_exec("a = 1\nb = a + 1")
#' }
#' @export
vq_exec <- function(code, merge = TRUE, override = TRUE, simplify = TRUE, convert = TRUE) {
  if (!isTRUE(.vq$connected)) vq_ensure_connected()
  .Call(C_vq_exec, code, 257L, 2L, merge, override, simplify, convert)
}

#' Read a Python value
#'
#' @param name A Python expression naming the value, e.g. `"x"`,
#'   `"os.sep"` or `"d['key']"`.
#' @inheritParams vq_eval
#' @return The value converted to R.
#' @examples
#' \donttest{
#' vq_run("x = [1, 2, 3]")
#' vq_get("x")
#' }
#' @export
vq_get <- function(name, simplify = TRUE, convert = TRUE) {
  if (!isTRUE(.vq$connected)) vq_ensure_connected()
  .Call(C_vq_exec, name, 258L, 1L, FALSE, FALSE, simplify, convert)
}

#' Assign an R value in Python
#'
#' @param name The name to assign: a global of `__main__`, or, with
#'   `target`, an attribute (or, for a dictionary, an item) of that object.
#' @param value Any R value; it is converted to Python.
#' @param target `NULL`, a Python expression naming an object, or a
#'   "Vantorq_Object".
#' @return `value`, invisibly.
#' @examples
#' \donttest{
#' vq_set("x", list(a = 1, b = "s"))
#' vq_eval("x['a'] + 1")
#' }
#' @export
vq_set <- function(name, value, target = NULL) {
  vq_ensure_connected()
  if (!is.character(name) || length(name) != 1L || is.na(name))
    stop("'name' must be a single string", call. = FALSE)
  if (is.null(target)) {
    rc <- .Call(C_r_set_py, "__main__", name, value)
    if (rc != 0L) stop(sprintf("could not assign the Python global '%s'", name), call. = FALSE)
    return(invisible(value))
  }
  obj <- if (is.character(target)) vq_get(target, convert = FALSE) else target
  if (!inherits(obj, "Vantorq_Object")) stop("'target' must name a Python object", call. = FALSE)
  if (identical(vq_type(obj), "dict")) .Call(C_vq_obj_setitem, vq_id(obj), name, value)
  else .Call(C_vq_obj_setattr, vq_id(obj), name, value)
  invisible(value)
}

#' Call a Python callable
#'
#' Unnamed arguments are passed by position, named ones as keywords.
#'
#' @param fun A Python expression naming a callable (e.g. `"len"`,
#'   `"math.sqrt"`), or a callable "Vantorq_Object".
#' @param ... Arguments, converted to Python.
#' @inheritParams vq_eval
#' @return The result converted to R.
#' @examples
#' \donttest{
#' vq_call("max", 3, 7, 5)
#' vq_call("sorted", list(3, 1, 2), reverse = TRUE)
#' }
#' @export
vq_call <- function(fun, ..., simplify = TRUE, convert = TRUE) {
  # A held callable carries its registry id: one .Call, no lookups.
  id <- attr(fun, "vq_id", exact = TRUE)
  if (is.null(id)) {
    vq_ensure_connected()
    obj <- if (is.character(fun)) vq_get(fun, convert = FALSE) else fun
    if (!inherits(obj, "Vantorq_Object")) stop("'fun' must name a Python callable", call. = FALSE)
    id <- vq_id(obj)
  }
  .Call(C_vq_obj_call_list, id, list(...), simplify, convert)
}

vq_call_id <- function(id, args, simplify = TRUE, convert = TRUE) {
  nm <- names(args)
  if (is.null(nm)) return(.Call(C_vq_obj_call, id, args, NULL, simplify, convert))
  kw <- nzchar(nm)
  .Call(C_vq_obj_call, id, unname(args[!kw]), args[kw], simplify, convert)
}

#' Import a Python module
#'
#' @param module The module's name, e.g. `"math"` or `"numpy"`.
#' @return The module as a "Vantorq_Object"; its attributes are reached
#'   with `$`.
#' @examples
#' \donttest{
#' math <- vq_import("math")
#' math$sqrt(2)
#' }
#' @export
vq_import <- function(module) {
  if (!is.character(module) || length(module) != 1L || is.na(module))
    stop("'module' must be a single string", call. = FALSE)
  vq_ensure_connected()
  importer <- vq_get("__import__('importlib').import_module", convert = FALSE)
  vq_call_id(vq_id(importer), list(module), convert = FALSE)
}

#' The Python object for an R value
#'
#' Converts an R value to Python and keeps the result in Python, without
#' converting it back.
#' @param x Any R value.
#' @return A "Vantorq_Object".
#' @examples
#' \donttest{
#' p <- vq_py(1:3)
#' p
#' }
#' @export
vq_py <- function(x) {
  vq_ensure_connected()
  .Call(C_vq_py_register, x)
}

#' Convert a Python object to R
#'
#' @param x A "Vantorq_Object".
#' @inheritParams vq_eval
#' @export
vq_to_r <- function(x, simplify = TRUE) {
  if (!inherits(x, "Vantorq_Object")) return(x)
  .Call(C_vq_obj_to_r, vq_id(x), simplify)
}

#' The last Python error
#'
#' @return `NULL`, or a list with the exception's `type`, `message` and
#'   formatted `traceback`.
#' @export
vq_last_error <- function() .Call(C_vq_last_python_error)

vq_code <- function(code) {
  if (!is.character(code) || !length(code) || anyNA(code))
    stop("Python code must be given as a character vector", call. = FALSE)
  paste(code, collapse = "\n")
}
