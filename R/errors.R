#' Python errors in R
#'
#' A Python exception raised while R runs Python code, reads or assigns a
#' value or calls a function becomes an R error condition of class
#' `c("vantorq_python_error", "error", "condition")`.  Its message is
#' `"<Type>: <message>"` followed by the last frames of the traceback, so
#' the console shows where the error happened; for code given as text, the
#' line of that code is shown under its frame.  The condition carries the
#' exception's parts:
#'
#' * `message`: the message shown;
#' * `type`: the exception's class name, e.g. `"ZeroDivisionError"`;
#' * `value`: `str()` of the exception, e.g. `"division by zero"`;
#' * `traceback`: the whole formatted traceback, as Python prints it.
#'
#' Catch it with `tryCatch(..., vantorq_python_error = function(e) ...)`.
#' `vq_last_error()` returns the last one again; `print()` shows its
#' headline and whole traceback.  Ctrl-C while Python runs is not an error:
#' Python sees `KeyboardInterrupt`, R an interrupt.
#'
#' @param x A condition of class "vantorq_python_error".
#' @param ... Ignored.
#' @return `vq_last_error()`: the condition of the last Python error, or
#'   `NULL` when there was none.  `format()`: a character vector of lines.
#' @name vantorq_python_error
#' @examples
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
  raw <- .Call(C_vq_last_python_error)
  if (is.null(raw)) return(NULL)
  kept <- .vq$last_error
  if (!is.null(kept) && identical(kept$raw_traceback, raw$traceback)) return(kept$condition)
  vq_python_condition(raw$type, raw$message, raw$traceback)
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

# The condition the library raises, built in R: the message is the
# headline and the traceback's last six lines.
vq_python_condition <- function(type, value, traceback) {
  headline <- vq_headline(type, value)
  lines <- strsplit(sub("\n+$", "", traceback), "\n", fixed = TRUE)[[1L]]
  tail <- vq_strip_headline(paste(utils::tail(lines, 6L), collapse = "\n"), headline)
  structure(class = c("vantorq_python_error", "error", "condition"),
            list(message = if (nzchar(tail)) paste0(headline, "\n", tail) else headline,
                 call = NULL, type = type, value = value, traceback = traceback))
}

# Evaluates `expr`, which runs `code`; a Python error raised in it is
# raised again with the line of `code` shown under the frame of the code
# itself: Python cannot show it, the code having no file.
vq_with_source <- function(expr, code) {
  withCallingHandlers(expr, vantorq_python_error = function(e) stop(vq_add_source(e, code)))
}

# The first frame after each "Traceback (most recent call last):" line is
# the code's own when it reads File "<string>", line N, in <module>.
vq_add_source <- function(e, code) {
  raw <- e$traceback
  add <- function(text) {
    lines <- strsplit(text, "\n", fixed = TRUE)[[1L]]
    src <- strsplit(code, "\n", fixed = TRUE)[[1L]]
    at <- which(lines == "Traceback (most recent call last):") + 1L
    at <- at[at <= length(lines)]
    at <- at[grepl('^  File "<string>", line [0-9]+, in <module>$', lines[at])]
    if (!length(at)) return(text)
    n <- as.integer(sub('^  File "<string>", line ([0-9]+),.*$', "\\1", lines[at]))
    ok <- n >= 1L & n <= length(src)
    # Python 3.11 and later show a source line with four spaces.
    for (k in rev(which(ok))) {
      shown <- trimws(src[[n[[k]]]])
      if (nzchar(shown) && !identical(lines[at[[k]] + 1L], paste0("    ", shown)))
        lines <- append(lines, paste0("    ", shown), after = at[[k]])
    }
    out <- paste(lines, collapse = "\n")
    if (endsWith(text, "\n")) paste0(out, "\n") else out
  }
  tb <- add(raw)
  if (identical(tb, raw)) return(e)
  cond <- vq_python_condition(e$type, e$value, tb)
  # The message keeps the frames the library chose, now with their lines.
  cond$message <- add(e$message)
  .vq$last_error <- list(raw_traceback = raw, condition = cond)
  cond
}
