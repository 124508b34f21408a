#' Run Python statements
#'
#' Runs `code` as a block of statements in Python's `__main__`.  What it
#' prints appears on the R console: `sys.stdout` on R's output stream,
#' `sys.stderr` (tracebacks, warnings, logging) on R's message stream, so
#' `capture.output(type = "message")` and `Rscript x.R 2>err` see them
#' apart.  A Python exception becomes an R error of class
#' [vantorq_python_error].  A condition R raises while Python prints (an
#' error from a `sink()` that cannot encode the text, a `tryCatch()`
#' handler) reaches R once Python has unwound, its `finally:` blocks run.
#' Press Ctrl-C (Esc in some GUIs) to interrupt long-running code: Python
#' sees `KeyboardInterrupt` and R an interrupt, and the session stays
#' usable.
#'
#' @param code Python source text (a character vector; its elements are
#'   joined by newlines).
#' @return `NULL`, invisibly.
#' @examplesIf vq_module_available("sys")
#' \donttest{
#' vq_run("x = 40 + 2\nprint(x)")
#' vq_run(c("def greet(name):", "    return 'Hello, ' + name"))
#' vq_eval("greet('R')")
#' }
#' @export
vq_run <- function(code) {
  if (!.vq$connected) vq_ensure_connected()
  if (!is.character(code)) stop("'code' must be a character vector", call. = FALSE)
  # One string goes as it is; the library compiles each text once.
  if (length(code) != 1L || is.na(code)) code <- paste(code, collapse = "\n")
  invisible(vq_done(.Call(C_vq_run_statements, code)))
}
