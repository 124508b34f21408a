# The Python session as a whole: random seeds, warnings, the last error.

#' Seed Python's random generators
#'
#' Seeds Python's `random` module and, where numpy imports, numpy's legacy
#' global generator (`numpy.random.seed()`, which `numpy.random.rand()` and
#' the other module-level functions use; generators made with
#' `numpy.random.default_rng()` have seeds of their own).  It also sets the
#' environment variable `PYTHONHASHSEED`, in R (`Sys.setenv()`) and in
#' Python's `os.environ`, so that Python processes started afterwards hash
#' strings the same way each run.  The running interpreter's own hash seed
#' is fixed when it starts and cannot be changed: `vq_set_seed()` called
#' before Python was started in the R session starts it with this hash
#' seed; called later, it leaves the running interpreter's hash seed as it
#' is.
#'
#' @param seed A whole number from 0 to 2147483647.
#' @return `TRUE` when numpy's generator was seeded too, `FALSE` when this
#'   Python has no numpy, invisibly.
#' @examplesIf vq_module_available("sys")
#' \donttest{
#' vq_set_seed(42)
#' a <- vq_eval("__import__('random').random()")
#' vq_set_seed(42)
#' identical(a, vq_eval("__import__('random').random()"))
#' }
#' @export
vq_set_seed <- function(seed) {
  if (!is.numeric(seed) || length(seed) != 1L || is.na(seed) || seed != trunc(seed) ||
      seed < 0 || seed > .Machine$integer.max)
    stop("'seed' must be a whole number from 0 to 2147483647", call. = FALSE)
  seed <- as.integer(seed)
  # Set first: an interpreter started now starts with this hash seed.
  Sys.setenv(PYTHONHASHSEED = seed)
  if (!isTRUE(.vq$connected)) vq_ensure_connected()
  invisible(isTRUE(vq_helper_call("set_seed", seed)))
}

#' Silence Python's warnings
#'
#' Evaluates `expr` with Python's warning filters set to `"ignore"`, so
#' that the Python warnings raised while it runs are not shown (and make no
#' R warning either); the filters are put back afterwards, also when `expr`
#' fails.  R's own warnings are left alone.
#'
#' @param expr An R expression, such as a call into Python.
#' @return The value of `expr`.
#' @examplesIf vq_module_available("sys")
#' \donttest{
#' vq_run("import warnings")
#' vq_suppress_warnings(vq_run("warnings.warn('not shown')"))
#' }
#' @export
vq_suppress_warnings <- function(expr) {
  if (!isTRUE(.vq$connected)) vq_ensure_connected()
  saved <- vq_helper_call("warnings_off", convert = FALSE)
  on.exit(vq_helper_call("warnings_restore", saved), add = TRUE)
  expr
}

#' Forget the last Python error
#'
#' After `vq_clear_last_error()`, [vq_last_error()] returns `NULL` until
#' the next Python error.
#'
#' @return `NULL`, invisibly.
#' @examplesIf vq_module_available("sys")
#' \donttest{
#' try(vq_eval("1 / 0"), silent = TRUE)
#' vq_last_error()$type
#' vq_clear_last_error()
#' vq_last_error()
#' }
#' @export
vq_clear_last_error <- function() {
  if (isTRUE(.vq$connected)) .Call(C_vq_forget_last_python_error)
  invisible(NULL)
}
