# Walking Python iterables and running context managers from R.

# A held Python object, or the Python form of an R value, for the helpers
# below.
vq_as_object <- function(x) {
  if (inherits(x, "Vantorq_Object")) return(x)
  vq_py(x)
}

#' Walk a Python iterable
#'
#' `vq_iterate()` walks any Python iterable (a list, a dict's keys, a
#' generator, a file, ...) as a `for` loop does and returns its elements,
#' each converted to R as [vq_eval()] converts values, in an R list; with
#' `f`, the list of `f(element)` instead, `f` being called on each element
#' as the iterable yields it.  `vq_next()` returns the next element of an
#' iterator (as Python's `next()`), or `completed` when it is exhausted.
#'
#' A generator runs as far as it is walked: an infinite one never ends
#' `vq_iterate()`, but `vq_next()` reads it step by step.  An exception
#' raised by the iterable becomes an R error of class
#' [vantorq_python_error].
#'
#' @param x A Python iterable (a [Vantorq_Object], or an R value, which is
#'   converted to Python first).
#' @param f `NULL`, or a function of one argument applied to each element.
#' @param it A Python iterator, such as `vq_call("iter", x, convert =
#'   FALSE)` or a generator.
#' @param completed What `vq_next()` returns when the iterator is
#'   exhausted.
#' @return `vq_iterate()`: a list with one element for each element of
#'   `x`.  `vq_next()`: the next element converted to R, or `completed`.
#' @examplesIf vq_module_available("sys")
#' \donttest{
#' vq_iterate(vq_eval("range(3)", convert = FALSE))
#' vq_run("def squares(n):\n    for i in range(n):\n        yield i * i")
#' vq_iterate(vq_eval("squares(4)", convert = FALSE), function(v) v + 1)
#' it <- vq_eval("squares(2)", convert = FALSE)
#' vq_next(it)
#' vq_next(it)
#' vq_next(it, completed = "done")
#' }
#' @export
vq_iterate <- function(x, f = NULL) {
  if (!is.null(f)) f <- match.fun(f)
  if (!isTRUE(.vq$connected)) vq_ensure_connected()
  it <- vq_helper_call("iterate", vq_as_object(x), convert = FALSE)
  done <- new.env(parent = emptyenv())
  out <- vector("list", 16L)
  n <- 0L
  repeat {
    value <- vq_next(it, completed = done)
    if (identical(value, done)) break
    n <- n + 1L
    if (n > length(out)) length(out) <- 2L * length(out)
    # A NULL element (None) stays in the list.
    out[n] <- list(if (is.null(f)) value else f(value))
  }
  length(out) <- n
  out
}

#' @rdname vq_iterate
#' @export
vq_next <- function(it, completed = NULL) {
  if (!inherits(it, "Vantorq_Object")) stop("'it' must be a Python iterator", call. = FALSE)
  value <- vq_helper_call("step", it)
  if (inherits(value, "Vantorq_Object") && identical(vq_type(value), "Vantorq.exhausted"))
    return(completed)
  value
}

#' Run R code inside a Python context manager
#'
#' Does in R what Python's `with cm as value:` does: enters `cm` (calls its
#' `__enter__()`), calls `f` with what `__enter__()` returned (converted to
#' R as [vq_eval()] converts values), and always exits `cm` (calls its
#' `__exit__()`), whether `f` returns, fails or is interrupted.
#'
#' When `f` fails, `__exit__()` receives the error's details: for a Python
#' error an exception of the same class and message (see
#' [vantorq_python_error]; where one cannot be made again from its class
#' and message, a `vantorq.RError` with the error's message), for an R
#' error a `vantorq.RError` carrying the R error's message, for an interrupt `KeyboardInterrupt` (the interrupt
#' always goes on).  The R error is then raised again, unless `__exit__()` returns a true value, which
#' suppresses it as in Python; `vq_with()` then returns `NULL`.
#'
#' @param cm A Python context manager (a [Vantorq_Object]), e.g. an open
#'   file, a lock or `decimal.localcontext()`.
#' @param f A function of one argument: what `__enter__()` returned.
#' @return What `f` returned (`NULL` when an error was suppressed).
#' @examplesIf vq_module_available("sys")
#' \donttest{
#' path <- tempfile()
#' vq_with(vq_call("open", path, "w", convert = FALSE), function(fh) fh$write("hello"))
#' vq_with(vq_call("open", path, convert = FALSE), function(fh) fh$read())
#' }
#' @export
vq_with <- function(cm, f) {
  f <- match.fun(f)
  if (!inherits(cm, "Vantorq_Object")) stop("'cm' must be a Python context manager", call. = FALSE)
  exit <- vq_helper_call("cm_exit", cm, convert = FALSE)
  value <- vq_helper_call("cm_enter", cm)
  exited <- FALSE
  # Any other way out of f (a restart, a return from an enclosing function)
  # exits as a block that ended without an error.
  on.exit(if (!exited) {
    exited <- TRUE
    vq_helper_call("cm_exit_ok", exit)
  })
  failed <- function(cond, python_type, python_value) {
    exited <<- TRUE
    vq_helper_call("cm_exit_failed", exit, conditionMessage(cond), python_type, python_value)
  }
  result <- withCallingHandlers(
    tryCatch(f(value),
             error = function(e) {
               python <- inherits(e, "vantorq_python_error")
               type <- if (python && is.character(e$type)) e$type else ""
               val <- if (python && is.character(e$value)) e$value else ""
               if (isTRUE(failed(e, type, val))) return(NULL)
               stop(e)
             }),
    # An interrupt is shown to __exit__ as KeyboardInterrupt and goes on.
    interrupt = function(e) if (!exited) failed(e, "KeyboardInterrupt", ""))
  if (!exited) {
    exited <- TRUE
    vq_helper_call("cm_exit_ok", exit)
  }
  result
}
