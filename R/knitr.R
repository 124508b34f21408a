#' A knitr engine for Python chunks
#'
#' With Vantorq loaded, R Markdown documents can hold chunks of Python code
#' run by Vantorq's interpreter: write them as ```` ```{vantorq} ```` chunks.
#' The chunks of one document share one Python session (the globals of
#' `__main__`) with each other and with the R chunks' calls to Vantorq.  As
#' in Python's interactive interpreter, the value of an expression
#' statement is shown; what Python prints appears as the chunk's output,
#' after the statement that printed it.
#'
#' The engine is registered as `"vantorq"` when knitr is loaded (at once if
#' it already is).  To run ```` ```{python} ```` chunks through Vantorq as
#' well, call `vq_knitr_register(python = TRUE)`, or set
#' `options(vantorq.knitr_python = TRUE)` before loading the package.
#'
#' The chunk options `eval`, `echo`, `results`, `include`, `error` and
#' `comment` have their usual meaning; with `error = TRUE` a Python
#' exception's traceback is shown as output and the chunk goes on.
#'
#' @param options The chunk options knitr hands to an engine.
#' @param python Whether `python` chunks also run through Vantorq.
#' @return `vq_knitr_engine()`: the chunk's output text.
#'   `vq_knitr_register()`: `NULL`, invisibly.
#' @examples
#' \donttest{
#' if (requireNamespace("knitr", quietly = TRUE)) {
#'   rmd <- tempfile(fileext = ".Rmd")
#'   writeLines(c("```{vantorq}", "x = [i * i for i in range(4)]", "x", "```"), rmd)
#'   md <- knitr::knit(rmd, output = tempfile(fileext = ".md"), quiet = TRUE)
#'   writeLines(readLines(md))
#' }
#' }
#' @export
vq_knitr_engine <- function(options) {
  code <- options$code
  if (!isTRUE(options$eval)) return(knitr::engine_output(options, code, character(0)))
  text <- paste(code, collapse = "\n")
  pieces <- vq_helper_call("run_chunk", text, isTRUE(options$error))
  # Statements without output share one block of source with the next.
  out <- list()
  src <- character(0)
  for (p in pieces) {
    src <- c(src, p[[1L]])
    if (nzchar(p[[2L]])) {
      out[[length(out) + 1L]] <- structure(list(src = paste(src, collapse = "\n")), class = "source")
      out[[length(out) + 1L]] <- sub("\n$", "", p[[2L]])
      src <- character(0)
    }
  }
  if (length(src))
    out[[length(out) + 1L]] <- structure(list(src = paste(src, collapse = "\n")), class = "source")
  knitr::engine_output(options, out = out)
}

#' @rdname vq_knitr_engine
#' @export
vq_knitr_register <- function(python = FALSE) {
  if (!requireNamespace("knitr", quietly = TRUE))
    stop("the knitr engine needs the package knitr", call. = FALSE)
  engines <- list(vantorq = vq_knitr_engine)
  if (isTRUE(python)) engines$python <- vq_knitr_engine
  do.call(knitr::knit_engines$set, engines)
  invisible(NULL)
}
