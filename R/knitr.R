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
#' exception's traceback is shown as output and the chunk goes on.  Source
#' blocks are marked as Python code (class "python", or the chunk option
#' `lang`), so that pandoc highlights them.
#'
#' No value is shown for an expression statement that ends with `;` (its
#' last token, comments aside), nor for a value that is a matplotlib artist
#' or a list or tuple of artists (what `plt.plot()` returns): the figure
#' shows those.
#'
#' While a Python chunk runs, `r` stands for the R session: `r.x` reads the
#' R variable `x` of the document (converted to Python as [vq_set()]
#' converts), `r.x = value` assigns it (converted to R as [vq_eval()]
#' converts); `r["x"]` does the same for any name.  `r` is a builtin, bound
#' only while the chunk runs, so a global `r` of your own takes precedence
#' and is left alone.  R chunks reach Python's globals through [vq_main]:
#' `vq_main$x` and `vq_main$x <- value`.
#'
#' Figures drawn with matplotlib appear in the document as R chunks' plots
#' do: pyplot draws with the Agg backend (no window opens), and each
#' `plt.show()` puts the open figures into the document after the
#' statement's output; figures still open when the chunk ends follow its
#' last output.  They are saved as PNG files under the chunk's `fig.path`
#' at its `dpi`; `fig.show = "hide"` leaves them out of the document.
#'
#' @param options The chunk options knitr hands to an engine.
#' @param python Whether `python` chunks also run through Vantorq.
#' @return `vq_knitr_engine()`: the chunk's output text.
#'   `vq_knitr_register()`: `NULL`, invisibly.
#' @examplesIf vq_module_available("sys")
#' \donttest{
#' if (requireNamespace("knitr", quietly = TRUE)) {
#'   rmd <- tempfile(fileext = ".Rmd")
#'   writeLines(c("```{r}", "n <- 4", "```",
#'                "```{vantorq}", "x = [i * i for i in range(int(r.n))]", "r.total = sum(x)",
#'                "x", "```",
#'                "```{r}", "total", "```"), rmd)
#'   md <- knitr::knit(rmd, output = tempfile(fileext = ".md"), quiet = TRUE)
#'   writeLines(readLines(md))
#' }
#' }
#' @export
vq_knitr_engine <- function(options) {
  code <- options$code
  # Source blocks are marked as Python, so that pandoc highlights them.
  if (is.null(options$lang)) options$lang <- "python"
  if (!isTRUE(options$eval)) return(knitr::engine_output(options, code, character(0)))
  text <- paste(code, collapse = "\n")
  vq_ensure_connected()
  vq_r_access_install()
  saved <- .vq$r_scope
  .vq$r_scope <- knitr::knit_global()
  on.exit(.vq$r_scope <- saved, add = TRUE)
  prefix <- knitr::fig_path("", options, number = NULL)
  dpi <- if (is.numeric(options$dpi) && length(options$dpi) == 1L) as.double(options$dpi) else NULL
  pieces <- vq_helper_call("run_chunk", text, isTRUE(options$error), enc2utf8(prefix), dpi)
  keep_figures <- !identical(options$fig.show, "hide")
  # Statements without output share one block of source with the next.
  out <- list()
  src <- character(0)
  add <- function(x) out[[length(out) + 1L]] <<- x
  for (p in pieces) {
    src <- c(src, p[[1L]])
    figures <- unlist(p[[3L]])
    if (nzchar(p[[2L]]) || length(figures)) {
      add(structure(list(src = paste(src, collapse = "\n")), class = "source"))
      if (nzchar(p[[2L]])) add(sub("\n$", "", p[[2L]]))
      if (keep_figures && length(figures)) add(knitr::include_graphics(figures))
      src <- character(0)
    }
  }
  if (length(src))
    add(structure(list(src = paste(src, collapse = "\n")), class = "source"))
  knitr::engine_output(options, out = out)
}

# Lets Python reach R variables (the `r` of Python chunks): the library
# calls these two functions with the variable's name as a string.  They
# read and assign in the environment of the chunk being knitted, else the
# global environment.
vq_r_access_install <- function() {
  if (isTRUE(.vq$r_access)) return(invisible(NULL))
  missing <- new.env(parent = emptyenv())
  scope <- function() if (is.null(.vq$r_scope)) globalenv() else .vq$r_scope
  getter <- function(name) get0(name, envir = scope(), inherits = TRUE, ifnotfound = missing)
  setter <- function(name, value) {
    value <- vq_result(value)
    assign(name, value, envir = scope())
    invisible(NULL)
  }
  .Call(C_vq_r_access_install, getter, setter, missing)
  .vq$r_access <- TRUE
  invisible(NULL)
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

#' Python's globals from R
#'
#' `vq_main` stands for the globals of Python's `__main__`, the namespace
#' that [vq_run()] and the Python chunks of a knitted document share:
#' `vq_main$x` (or `vq_main[["x"]]`) reads the global `x`, converted to R
#' as [vq_eval()] converts values, and `vq_main$x <- value` assigns it, as
#' [vq_set()] does.  `names(vq_main)` lists the globals.  Reading a global
#' that does not exist is an error.
#'
#' @format An object of class "vq_main".
#' @param x `vq_main`.
#' @param name,i The global's name.
#' @param value The value to assign (converted to Python).
#' @param ... Ignored.
#' @examplesIf vq_module_available("sys")
#' \donttest{
#' vq_main$greeting <- "hello"
#' vq_eval("greeting.upper()")
#' vq_run("answer = 6 * 7")
#' vq_main$answer
#' }
#' @export
vq_main <- structure(list(), class = "vq_main")

#' @rdname vq_main
#' @export
`$.vq_main` <- function(x, name) vq_main_get(name)

#' @rdname vq_main
#' @export
`[[.vq_main` <- function(x, i, ...) vq_main_get(i)

#' @rdname vq_main
#' @export
`$<-.vq_main` <- function(x, name, value) {
  vq_set(name, value)
  x
}

#' @rdname vq_main
#' @export
`[[<-.vq_main` <- function(x, i, value) {
  vq_set(i, value)
  x
}

#' @rdname vq_main
#' @export
names.vq_main <- function(x) {
  if (!isTRUE(.vq$connected)) vq_ensure_connected()
  vq_helper_call("main_names")
}

#' @rdname vq_main
#' @export
print.vq_main <- function(x, ...) {
  cat("<the globals of Python's __main__: vq_main$name reads one, vq_main$name <- value assigns>\n")
  invisible(x)
}

vq_main_get <- function(name) {
  if (!is.character(name) || length(name) != 1L || is.na(name))
    stop("the name of a Python global must be a single string", call. = FALSE)
  if (!isTRUE(.vq$connected)) vq_ensure_connected()
  vq_helper_call("main_global", name)
}
