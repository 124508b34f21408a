# R objects standing for Python objects.  A Python object without an R form
# lives in the registry __R__.namespace under an id; R holds an object of
# class "Vantorq_Object" whose location text names that entry.  Callables
# come back as R functions.  When the R object is garbage-collected, its
# registry entry is removed.
#
# Each such object also carries the session pointer of its interpreter (an
# external pointer, in ".session" or the attribute "session").  R never
# saves the address of an external pointer, so an object restored with
# readRDS() or load(), or copied from another process, carries a null one
# and is refused with an error instead of reaching whatever object now has
# its id.

# Builds the R object for a handle (class "PythonObject") made by the library.
# Python objects of a type in py_to_r_types (dates, date-times) are converted
# instead, unless the caller asked for objects (convert = FALSE).  (A user's
# vq_to_r() method for the type came first: the library calls it.)
vq_wrap_handle <- function(handle, convert = TRUE, classes = NULL) {
  id <- handle$id
  if (isTRUE(convert)) {
    conv <- py_to_r_types[[handle$type]]
    if (!is.null(conv)) {
      value <- tryCatch(conv(vq_entry_ref(id)), error = function(e) NULL)
      if (!is.null(value)) {
        .Call(C_vq_registry_drop, id)
        .vq$made_times <- TRUE
        return(value)
      }
    }
  }
  env <- new.env(parent = emptyenv())
  env$.name <- sprintf("__R__.namespace[%d]", id)
  env$.id <- id
  env$.type <- handle$type
  env$.session <- .vq$session
  reg.finalizer(env, vq_release_entry, onexit = FALSE)
  if (identical(handle$isCallable, 1L)) {
    f <- vq_make_callable(env)
    attr(f, "name") <- env$.name
    attr(f, "vq_id") <- id
    attr(f, "session") <- env$.session
    class(f) <- c("Vantorq_Object", classes, "vq_callable", "function")
    return(f)
  }
  # "Vantorq_Object" first: the package's methods apply before any other
  # package's methods for classes named as Python types are (another bridge
  # in the same session names its objects' classes so too).
  class(env) <- c("Vantorq_Object", classes, "vq_object")
  env
}

vq_make_callable <- function(env) {
  force(env)
  # One .Call, which reads the object's fields from env, checks the
  # session, splits the arguments into positional and keyword, and passes
  # the value through vq_result() when that has work (set in .onLoad); a
  # callable read from a module imported with convert = FALSE keeps its
  # results in Python (R/imports.R), read there too.  Calls made for their
  # effect (None) print nothing, as in Python.  (This body runs on every
  # call: primitives only.)
  list <- base::list  # found at once, not in the namespace's enclosures
  function(...) if (is.null(value <- .Call(C_vq_obj_call_env, env, list(...)))) invisible() else value
}

# An item key as Python expects it: whole numbers as integers (R's 0 is a
# double, and a list index must be an int), several keys as a tuple.
vq_key <- function(i, more = list()) {
  whole <- function(k) {
    if (is.double(k) && length(k) == 1L && is.null(attributes(k)) && !is.na(k) &&
        k == trunc(k) && abs(k) <= .Machine$integer.max) as.integer(k) else k
  }
  if (!length(more)) return(whole(i))
  as_tuple(lapply(c(list(i), more), whole))
}

# The objects' own fields are read without dispatch: `$` on a
# "Vantorq_Object" reads a Python attribute.
vq_field <- function(env, name) get0(name, envir = env, inherits = FALSE)

vq_release_entry <- function(env) {
  id <- vq_field(env, ".id")
  # Only the interpreter that made the entry holds it.
  if (!is.null(id) && identical(vq_field(env, ".session"), .vq$session))
    .Call(C_vq_registry_drop, id)
  invisible(NULL)
}

vq_env <- function(x) {
  if (!is.function(x)) return(x)
  env <- environment(x)
  if (is.null(env)) NULL else get0("env", envir = env, inherits = FALSE)
}

# The registry id of x, once x is known to belong to the running
# interpreter.
vq_id <- function(x) {
  env <- if (is.environment(x)) x else vq_env(x)
  if (!is.environment(env) || !identical(.subset2(env, ".session"), .vq$session)) vq_stale(x)
  .subset2(env, ".id")
}

# Raises the error that says why x cannot be used (another session, a
# closed interpreter).
vq_stale <- function(x) {
  .Call(C_vq_check_session, x)
  stop("this R object does not stand for a Python object of this session", call. = FALSE)
}
vq_type <- function(x) vq_field(vq_env(x), ".type")

#' Python objects in R
#'
#' A Python object without an R form comes back as an R object of class
#' "Vantorq_Object" that stands for it; a callable comes back as an R
#' function of that class.  Such objects work much like R values:
#'
#' * `x$name` and `x[["name"]]` read an attribute; what has an R form
#'   converts to R, anything else is again a "Vantorq_Object".
#'   `x$name <- value` and `x[["name"]] <- value` assign one.  On a
#'   mapping (a dict, or any `collections.abc.Mapping`) they read the
#'   item `x["name"]` when the key exists, else the attribute (so
#'   `d$keys()` still calls the method when there is no item "keys"), and
#'   assign the item.
#' * `x[key]` reads an item (`x[key] <- value` assigns one) with Python's
#'   own keys: indices count from 0, and a whole number is passed as an
#'   integer.  Several keys, `x[i, j]`, are passed as one tuple, as numpy
#'   expects.
#' * `f(...)` calls a callable: unnamed arguments are positional, named
#'   ones keywords (see [vq_call()] to keep the result in Python).
#' * `names(x)` is Python's `dir(x)`; `$` completes those names (with
#'   Tab in the console); `length(x)` is `len(x)` (1 for objects without a
#'   length); `print(x)` and `format(x)` show `repr(x)`, `as.character(x)`
#'   gives `str(x)`.
#' * R's operators apply Python's: `+ - * / == != < <= > >= & |` and
#'   unary `+ -` are Python's own, `^` is `**`, `%%` is `%` and `%/%` is
#'   `//`; `!x` is `numpy.logical_not(x)` for numpy and pandas objects and
#'   `not x` otherwise.  A plain R operand converts as [vq_set()] converts
#'   it, and the result converts to R (`np$arange(3L, convert = FALSE) * 2`
#'   is `c(0, 2, 4)`).
#' * `summary(x)` summarises the R form of x; for an object without one it
#'   is one line with its type and `len()`.  `str(x)` shows its type and a
#'   one-line repr.
#' * `vq_has(x, name)` and `vq_del(x, name)` test for and delete what
#'   `x$name` reads (on a mapping the item when the key exists, else the
#'   attribute); a `name` that is not a string is an item key.
#' * `as.logical(x)` of an object without an R form is Python's `bool(x)`.
#' * `as.list()`, `as.vector()`, `as.numeric()`, `as.integer()`,
#'   `as.logical()`, `as.matrix()`, `as.data.frame()` and `dim()` convert
#'   the object to R first (as [vq_to_r()]; a numpy array, a pandas frame,
#'   a list, a dict) and apply to the R value.  `as.list()` of an iterable
#'   without an R form (a generator, a set view...) is the list of its
#'   elements ([vq_iterate()]); other objects without an R form are an
#'   error.  `dim()` of a numpy array or a pandas frame is read from its
#'   shape without converting it; an object without an R form has no
#'   `dim()` (`NULL`).
#'
#' When the R object is garbage-collected, the Python object is released.
#'
#' Such an object works only in the R session that made it, while its
#' interpreter runs: restored with `readRDS()` or `load()` (in any session),
#' copied to another R process, or used after [vq_close()], it is an R error
#' that says so, never another Python object.  To keep a value, save its R
#' form, `vq_to_r(x)`.
#' [vq_to_r()] converts an object to R; [vq_py()] makes the Python object
#' for an R value.
#'
#' @param x A "Vantorq_Object".
#' @param name,i An attribute name, or an item key (see Details).
#' @param value The value to assign (converted to Python).
#' @param ... For `[` and `[<-`: further keys, passed with `i` as a tuple.
#'   Otherwise ignored.
#' @return `$`, `[[` and `[` give the attribute or item, converted to R
#'   where it has an R form; the assignments give `x`; `names()` a character
#'   vector; `length()` a number; `format()` and `as.character()` a string.
#' @name Vantorq_Object
#' @aliases Vantorq_Object-class
#' @examplesIf vq_module_available("sys")
#' \donttest{
#' d <- vq_eval("{'a': 1}", convert = FALSE)
#' d                        # the repr
#' d["a"]                   # an item
#' d["b"] <- 2              # assign an item
#' d$a                      # a mapping: the item "a"
#' d$c <- 3                 # assigns the item "c"
#' as.list(d)
#' length(d)
#'
#' # numpy, where this Python has it
#' if (vq_eval("__import__('importlib.util').util.find_spec('numpy') is not None")) {
#'   np <- vq_import("numpy")
#'   np$pi                  # an attribute with an R form
#'   np$array(1:3)          # calling a function: an R vector back
#'   a <- vq_call(np$arange, 6L, convert = FALSE)  # kept in Python
#'   a
#'   a[0]                   # items are Python's: the first is 0
#'   m <- vq_call(a$reshape, 2L, 3L, convert = FALSE)
#'   m[1, 2]                # several keys: m[(1, 2)]
#'   m$shape
#'   head(names(m))
#' }
#' }
NULL

#' @rdname Vantorq_Object
#' @export
`$.Vantorq_Object` <- function(x, name) {
  if (vq_holds(x)) return(vq_held(.Call(C_vq_obj_getname, vq_id(x), name, TRUE, FALSE)))
  value <- .Call(C_vq_obj_getname, vq_id(x), name, TRUE, TRUE)
  vq_result(value)
}

#' @rdname Vantorq_Object
#' @export
`[[.Vantorq_Object` <- function(x, i, ...) {
  if (vq_holds(x)) {
    held <- if (is.character(i)) .Call(C_vq_obj_getname, vq_id(x), i, TRUE, FALSE)
            else .Call(C_vq_obj_getattr, vq_id(x), i, TRUE, FALSE)
    return(vq_held(held))
  }
  value <- if (is.character(i)) .Call(C_vq_obj_getname, vq_id(x), i, TRUE, TRUE)
           else .Call(C_vq_obj_getattr, vq_id(x), i, TRUE, TRUE)
  vq_result(value)
}

#' @rdname Vantorq_Object
#' @export
`[.Vantorq_Object` <- function(x, i, ...) {
  key <- vq_key(i, list(...))
  if (vq_holds(x)) return(vq_held(.Call(C_vq_obj_getitem, vq_id(x), key, TRUE, FALSE)))
  value <- .Call(C_vq_obj_getitem, vq_id(x), key, TRUE, TRUE)
  vq_result(value)
}

#' @rdname Vantorq_Object
#' @export
`$<-.Vantorq_Object` <- function(x, name, value) {
  .Call(C_vq_obj_setname, vq_id(x), name, value)
  vq_done(x)
}

#' @rdname Vantorq_Object
#' @export
`[[<-.Vantorq_Object` <- function(x, i, value) {
  if (is.character(i)) .Call(C_vq_obj_setname, vq_id(x), i, value)
  else .Call(C_vq_obj_setattr, vq_id(x), i, value)
  vq_done(x)
}

#' @rdname Vantorq_Object
#' @export
`[<-.Vantorq_Object` <- function(x, i, ..., value) {
  .Call(C_vq_obj_setitem, vq_id(x), vq_key(i, list(...)), value)
  vq_done(x)
}

#' @rdname Vantorq_Object
#' @export
names.Vantorq_Object <- function(x) vq_done(.Call(C_vq_obj_dir, vq_id(x)))

#' @rdname Vantorq_Object
#' @export
length.Vantorq_Object <- function(x) {
  # Objects without a length count as one object, as R sees other scalars
  # (the library answers -1 for them, without raising).
  n <- tryCatch(.Call(C_vq_obj_len, vq_id(x)), vantorq_python_error = function(e) -1)
  vq_done(if (n < 0) 1L else n)
}

#' @rdname Vantorq_Object
#' @export
format.Vantorq_Object <- function(x, ...) vq_done(.Call(C_vq_obj_repr, vq_id(x)))

#' @rdname Vantorq_Object
#' @export
print.Vantorq_Object <- function(x, ...) {
  cat(format(x), "\n", sep = "")
  invisible(x)
}

#' @rdname Vantorq_Object
#' @export
as.character.Vantorq_Object <- function(x, ...) vq_done(.Call(C_vq_obj_str, vq_id(x)))

#' @rdname Vantorq_Object
#' @param pattern A regular expression the names must match.
#' @export
.DollarNames.Vantorq_Object <- function(x, pattern = "") {
  n <- tryCatch(names(x), error = function(e) character(0))
  n <- n[!startsWith(n, "_")]
  if (nzchar(pattern)) n <- grep(pattern, n, value = TRUE)
  n
}

# The R value of x for the as.*() methods: an error for objects without an
# R form (converting gives such an object back).
vq_r_value <- function(x, what) {
  value <- vq_to_r(x)
  if (inherits(value, "Vantorq_Object"))
    vq_conversion_stop(sprintf("the Python object of type '%s' has no R form for %s()",
                               vq_type(x), what), domain = what)
  value
}

#' @rdname Vantorq_Object
#' @export
as.list.Vantorq_Object <- function(x, ...) {
  value <- vq_to_r(x)
  if (!inherits(value, "Vantorq_Object")) return(as.list(value, ...))
  # No R form: the elements of an iterable, or an error for other objects.
  vq_iterate(x)
}

#' @rdname Vantorq_Object
#' @param mode The mode of vector wanted, as for [as.vector()].
#' @export
as.vector.Vantorq_Object <- function(x, mode = "any") as.vector(vq_r_value(x, "as.vector"), mode)

#' @rdname Vantorq_Object
#' @export
as.double.Vantorq_Object <- function(x, ...) as.double(vq_r_value(x, "as.numeric"), ...)

#' @rdname Vantorq_Object
#' @export
as.integer.Vantorq_Object <- function(x, ...) as.integer(vq_r_value(x, "as.integer"), ...)

#' @rdname Vantorq_Object
#' @export
as.logical.Vantorq_Object <- function(x, ...) {
  value <- vq_to_r(x)
  if (inherits(value, "Vantorq_Object")) return(isTRUE(vq_helper_call("r_truth", x)))
  as.logical(value, ...)
}

#' @rdname Vantorq_Object
#' @export
as.matrix.Vantorq_Object <- function(x, ...) as.matrix(vq_r_value(x, "as.matrix"), ...)

#' @rdname Vantorq_Object
#' @param row.names,optional As for [as.data.frame()].
#' @export
as.data.frame.Vantorq_Object <- function(x, row.names = NULL, optional = FALSE, ...) {
  as.data.frame(vq_r_value(x, "as.data.frame"), row.names = row.names, optional = optional, ...)
}

#' @rdname Vantorq_Object
#' @export
dim.Vantorq_Object <- function(x) {
  shape <- vq_helper_call("r_dim", x)
  if (is.numeric(shape)) return(if (identical(shape, -1L)) NULL else as.integer(shape))
  value <- vq_to_r(x)
  if (inherits(value, "Vantorq_Object")) NULL else dim(value)
}

#' @rdname Vantorq_Object
#' @param e1,e2 The operands of an operator.
#' @export
Ops.Vantorq_Object <- function(e1, e2) {
  # Operands of a module imported with convert = FALSE keep the result in
  # Python (R/imports.R).
  unary <- nargs() == 1L
  held <- (inherits(e1, "Vantorq_Object") && vq_holds(e1)) ||
    (!unary && inherits(e2, "Vantorq_Object") && vq_holds(e2))
  value <- if (unary) vq_helper_call("r_unary", .Generic, e1, convert = !held)
           else vq_helper_call("r_binary", .Generic, e1, e2, convert = !held)
  if (held) vq_held(value) else value
}

#' @rdname Vantorq_Object
#' @param object A "Vantorq_Object".
#' @export
summary.Vantorq_Object <- function(object, ...) {
  value <- vq_to_r(object)
  if (!inherits(value, "Vantorq_Object")) return(summary(value, ...))
  n <- tryCatch(.Call(C_vq_obj_len, vq_id(object)), vantorq_python_error = function(e) -1)
  noquote(sprintf("Python object of type '%s', %s", vq_type(object),
                  if (n < 0) "without len()" else sprintf("len() %d", as.integer(n))))
}

#' @rdname Vantorq_Object
#' @export
str.Vantorq_Object <- function(object, ...) {
  text <- gsub("\\s*\n\\s*", " ", format(object))
  width <- max(getOption("width", 80L) - nchar(vq_type(object)) - 12L, 20L)
  if (nchar(text) > width) text <- paste0(substr(text, 1L, width - 3L), "...")
  cat(sprintf("<Python %s> %s\n", vq_type(object), text))
  invisible(NULL)
}

# The key for vq_has() and vq_del(): a string is a name as $ reads it,
# anything else an item key.
vq_name_key <- function(x, name) {
  if (!inherits(x, "Vantorq_Object")) stop("'x' must be a Python object", call. = FALSE)
  if (is.character(name) && length(name) == 1L && !is.na(name)) return(list(name, FALSE))
  list(vq_key(name), TRUE)
}

#' Test for or delete a Python attribute or item
#'
#' `vq_has(x, name)` tells whether `x$name` would find something, and
#' `vq_del(x, name)` deletes it, by the rule of `$`: on a mapping (a dict,
#' or any `collections.abc.Mapping`) the item when the key exists, else the
#' attribute.  A `name` that is not a string is an item key (a whole number
#' an index, counting from 0).
#'
#' @param x A [Vantorq_Object].
#' @param name A string, or an item key.
#' @return `vq_has()`: `TRUE` or `FALSE`.  `vq_del()`: `x`, invisibly.
#' @examplesIf vq_module_available("sys")
#' \donttest{
#' d <- vq_eval("{'a': 1}", convert = FALSE)
#' vq_has(d, "a")
#' vq_del(d, "a")
#' vq_has(d, "a")
#' l <- vq_eval("[1, 2]", convert = FALSE)
#' vq_has(l, 1)    # an index
#' }
#' @export
vq_has <- function(x, name) {
  k <- vq_name_key(x, name)
  isTRUE(vq_helper_call("r_has", x, k[[1L]], k[[2L]]))
}

#' @rdname vq_has
#' @export
vq_del <- function(x, name) {
  k <- vq_name_key(x, name)
  vq_helper_call("r_del", x, k[[1L]], k[[2L]])
  invisible(x)
}
