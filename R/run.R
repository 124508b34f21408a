#' Run Python statements
#'
#' Runs `code` as a block of statements in Python's `__main__`.  What it
#' prints appears on the R console; a Python exception becomes an R error
#' of class "vantorq_python_error".
#'
#' @param code Python source text (a character vector; its elements are
#'   joined by newlines).
#' @return `NULL`, invisibly.
#' @examples
#' \donttest{
#' vq_run("x = 40 + 2\nprint(x)")
#' }
#' @export
vq_run <- function(code) {
  if (!isTRUE(.vq$connected)) vq_ensure_connected()
  invisible(.Call(C_vq_run_statements, code))
}
