# Python iterators and classes made of R functions.

#' A Python iterator that calls an R function
#'
#' Makes a Python iterator whose `next()` calls `f()` in R: each value `f`
#' returns (converted to Python as [vq_set()] converts values) is the next
#' element, until `f` returns `completed` (compared with [identical()]),
#' which ends the iteration; from then on the iterator stays exhausted
#' without calling `f` again.  Python code walks it as any iterator: in
#' `for` loops, `list()`, `sum()`, ...
#'
#' @param f A function of no arguments.
#' @param completed The value by which `f` says that there are no more
#'   elements.
#' @return A [Vantorq_Object] standing for the iterator.
#' @examplesIf vq_module_available("sys")
#' \donttest{
#' i <- 0L
#' it <- vq_py_iterator(function() {
#'   i <<- i + 1L
#'   if (i > 3L) NULL else i * 10L
#' })
#' vq_call("list", it)
#' }
#' @export
vq_py_iterator <- function(f, completed = NULL) {
  f <- match.fun(f)
  force(completed)
  if (!isTRUE(.vq$connected)) vq_ensure_connected()
  end <- vq_helper_call("iterator_end", convert = FALSE)
  step <- function() {
    value <- f()
    if (identical(value, completed)) end else value
  }
  vq_helper_call("r_iterator", step, convert = FALSE)
}

#' A Python class whose methods are R functions
#'
#' Makes a Python class named `name` whose methods are the R functions in
#' `methods`: each is called with the instance first (`self`, always a
#' [Vantorq_Object], never converted, so `self$n <- value` assigns an
#' attribute of the instance) and then the call's arguments, converted to R
#' as for any R function called from Python (see [vq_r_functions]); its
#' value is converted back to Python.  Special methods (`__init__`,
#' `__len__`, `__call__`, ...) work as in Python.  Elements of `methods`
#' that are not functions become class attributes.  The class's
#' `__module__` is `"__main__"` and its `__qualname__` is `name`; no name is
#' bound in `__main__` (assign it with [vq_set()] to reach it from Python
#' code by name).  Instances can be handed to Python libraries that expect
#' an object with methods.
#'
#' @param name The class's name.
#' @param methods A named list of R functions (and class attributes).
#' @param bases A list of Python classes (as [Vantorq_Object]s) to derive
#'   from; by default `object`.
#' @return The class, a callable [Vantorq_Object]: calling it makes an
#'   instance.
#' @examplesIf vq_module_available("sys")
#' \donttest{
#' Counter <- vq_class("Counter", list(
#'   `__init__` = function(self, n) { self$n <- n; NULL },
#'   inc = function(self) { self$n <- self$n + 1L; self$n }
#' ))
#' k <- Counter(5L)
#' k$inc()
#' k$inc()
#' vq_set("k", k)
#' vq_eval("type(k).__qualname__, k.n")
#' }
#' @export
vq_class <- function(name, methods, bases = list()) {
  name <- vq_string_arg(name, "name")
  if (!is.list(methods) || (length(methods) &&
      (is.null(names(methods)) || !all(nzchar(names(methods))) || anyDuplicated(names(methods)))))
    stop("'methods' must be a list of R functions with distinct names", call. = FALSE)
  if (!is.list(bases) || !all(vapply(bases, inherits, NA, "Vantorq_Object")))
    stop("'bases' must be a list of Python classes", call. = FALSE)
  if (!isTRUE(.vq$connected)) vq_ensure_connected()
  is_fun <- vapply(methods, is.function, NA)
  # A method receives the instance boxed, so that it is never converted.
  wrapped <- lapply(methods[is_fun], function(fn) {
    force(fn)
    function(self, ...) fn(vq_unbox_self(self), ...)
  })
  vq_helper_call("make_class", name, vq_dict_of(wrapped), vq_dict_of(methods[!is_fun]),
                 unname(bases), convert = FALSE)
}

# The instance a method of vq_class() was called on, held.
vq_unbox_self <- function(box) .Call(C_vq_obj_getattr, vq_id(box), "obj", TRUE, FALSE)

# A named list as a Python dict, also when it is empty.
vq_dict_of <- function(x) vq_dict(keys = as.list(names(x)), values = unname(x))
