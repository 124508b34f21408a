#' Python errors in R
#'
#' A Python exception raised while R runs Python code, reads or assigns a
#' value or calls a function becomes an R error condition whose classes are
#' those of the exception type's MRO as qualified names, then
#' `"vantorq_python_error"`, `"error"` and `"condition"`: a `ValueError` is
#' of class `c("builtins.ValueError", "builtins.Exception",
#' "builtins.BaseException", "vantorq_python_error", "error", "condition")`,
#' so `tryCatch(expr, builtins.ValueError = function(e) ...)` catches it by
#' its Python class (and its subclasses).  Its message is
#' `"<Type>: <message>"` followed by the last frames of the traceback (whole
#' frames, the last one always), so the console shows where the error
#' happened; for code given as text, the line of that code is shown under
#' its frame.  An exception raised from another (`raise ... from e`) ends
#' with the line `"caused by: <Type>: <message>"`, one raised while another
#' was handled with `"during handling of: <Type>: <message>"`.  The
#' condition carries the exception's parts:
#'
#' * `message`: the message shown;
#' * `type`: the exception's class with its module, as Python shows it,
#'   e.g. `"numpy.linalg.LinAlgError"`; built-in exceptions and classes
#'   defined in `__main__` have no module, e.g. `"ZeroDivisionError"`;
#' * `value`: `str()` of the exception, e.g. `"division by zero"`;
#' * `traceback`: the whole formatted traceback, as Python prints it
#'   (chained exceptions included);
#' * `exception`: the exception object itself, a [Vantorq_Object]
#'   (`e$exception$args`).
#'
#' A `ModuleNotFoundError` also says which Python is in use and how to
#' choose another: the environment variable `VANTORQ_PYTHON` or
#' `vq_connect(python = ...)`, in a new R session.
#'
#' Catch it with `tryCatch(..., vantorq_python_error = function(e) ...)`.
#' `vq_last_error()` returns the last one again; `print()` shows its
#' headline and whole traceback.  Ctrl-C while Python runs is not an error:
#' Python sees `KeyboardInterrupt`, R an interrupt.
#'
#' A value that cannot be converted is an R error of class
#' `c("vantorq_conversion_error", "vantorq_error", "error", "condition")`
#' (never a value standing for the failure): its message says what could
#' not be converted and why, `type` names the kind of failure (for a failed
#' R step of a conversion, `"RError"`) and `domain` where it arose.
#'
#' @param x A condition of class "vantorq_python_error".
#' @param ... Ignored.
#' @return `vq_last_error()`: the condition of the last Python error, or
#'   `NULL` when there was none.  `format()`: a character vector of lines.
#' @name vantorq_python_error
#' @aliases vantorq_conversion_error
#' @examplesIf vq_module_available("sys")
#' \donttest{
#' e <- tryCatch(vq_run("x = 1\ny = x / 0"),
#'               vantorq_python_error = function(e) e)
#' e$type
#' e$value
#' e
#' identical(vq_last_error()$type, "ZeroDivisionError")
#' }
NULL

#' @rdname vantorq_python_error
#' @export
vq_last_error <- function() {
  cond <- .Call(C_vq_last_python_error)
  if (is.null(cond)) NULL else vq_complete_condition(cond)
}

#' Python warnings in R
#'
#' A warning that Python shows (its warning filters decide which: by
#' default once per code location) while R runs Python code or calls a
#' Python function becomes an R warning of class
#' `c("vantorq_python_warning", "warning", "condition")` when that call
#' ends, so [suppressWarnings()], [withCallingHandlers()] and
#' `options(warn = 2)` work on it.  Its message is
#' `"<Category>: <message>"`; it carries `category`, the category's
#' qualified name (e.g. `"builtins.UserWarning"`), `filename` and `lineno`.
#' Warnings raised on other Python threads are shown on R's message stream,
#' as Python shows them.
#'
#' @name vantorq_python_warning
#' @examplesIf vq_module_available("sys")
#' \donttest{
#' w <- tryCatch(vq_run("import warnings\nwarnings.warn('careful')"),
#'               vantorq_python_warning = function(w) w)
#' w$category
#' suppressWarnings(vq_run("warnings.warn('not shown', UserWarning)"))
#' }
NULL

# Called from Python (vantorq.python_warnings) for each warning shown on
# R's thread: kept until the call of the R interface that runs ends.  Below
# the low-level entry points, called without one, it refuses, and Python
# shows the warning on the message stream as before.
vq_note_python_warning <- function(category, name, message, filename, lineno) {
  ns <- topenv(environment(vq_note_python_warning))
  callers <- seq_len(max(sys.nframe() - 1L, 0L))
  if (!any(vapply(callers, function(i) identical(topenv(environment(sys.function(i))), ns), NA)))
    stop("no call of the R interface runs")
  w <- structure(class = c("vantorq_python_warning", "warning", "condition"),
                 list(message = if (nzchar(message)) paste0(name, ": ", message) else name,
                      call = NULL, category = category, filename = filename, lineno = lineno))
  .vq$python_warnings[[length(.vq$python_warnings) + 1L]] <- w
  invisible(NULL)
}

# `value`, once the Python warnings of the call that made it are given.
vq_done <- function(value) {
  force(value)  # the call itself: its warnings are noted while it runs
  if (length(.vq$python_warnings)) vq_flush_warnings()
  value
}

# Gives the Python warnings kept so far as R warnings, in order.
vq_flush_warnings <- function() {
  pending <- .vq$python_warnings
  .vq$python_warnings <- list()
  for (w in pending) warning(w)
}

# A conversion failure found by the R interface's own R code, of the class
# the library's conversion failures have.
vq_conversion_stop <- function(message, type = "TypeError", domain = "R") {
  stop(structure(class = c("vantorq_conversion_error", "vantorq_error", "error", "condition"),
                 list(message = message, call = NULL, type = type, domain = domain)))
}

# The library raises a Python exception through this function: the
# condition it built, completed, with the exception itself as `exception`.
vq_stop_python <- function(cond) {
  cond$exception <- tryCatch(.Call(C_vq_condition_exception), error = function(e) NULL)
  if (length(.vq$python_warnings)) vq_flush_warnings()
  stop(vq_complete_condition(cond))
}

# A ModuleNotFoundError says which Python is in use and how to choose
# another.
vq_complete_condition <- function(cond) {
  if (identical(cond$type, "ModuleNotFoundError"))
    cond$message <- paste0(cond$message, "\n", vq_python_hint())
  cond
}

vq_python_hint <- function() {
  py <- .vq$python
  used <- if (is.null(py)) "unknown" else sprintf("%s (Python %s)", py$executable, py$version)
  paste0("The Python in use is ", used, ". To use another Python, start a new R session and ",
         "set the environment variable VANTORQ_PYTHON to its path, or call ",
         "vq_connect(python = \"/path/to/python3\") before anything else.")
}

#' @rdname vantorq_python_error
#' @export
format.vantorq_python_error <- function(x, ...) {
  headline <- vq_headline(x$type, x$value)
  frames <- vq_strip_headline(sub("\n+$", "", x$traceback), headline)
  c(paste("Python error:", headline), if (nzchar(frames)) strsplit(frames, "\n", fixed = TRUE)[[1L]])
}

#' @rdname vantorq_python_error
#' @export
print.vantorq_python_error <- function(x, ...) {
  writeLines(format(x))
  invisible(x)
}

vq_headline <- function(type, value) if (nzchar(value)) paste0(type, ": ", value) else type

# The traceback text without the headline it ends with.
vq_strip_headline <- function(text, headline) {
  if (endsWith(text, headline)) text <- sub("\n+$", "", substr(text, 1L, nchar(text) - nchar(headline)))
  text
}
