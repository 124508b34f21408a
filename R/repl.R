#' A Python prompt at the R console
#'
#' Starts Python's interactive prompt in the R console, running in
#' `__main__` (the globals that [vq_run()] and [vq_eval()] see): `>>> `
#' asks for a statement, `... ` for the next line of one that goes on (a
#' statement is complete when Python's own interactive console would run
#' it, so a block ends with an empty line).  The value of an expression
#' statement is printed, as Python does; an error prints its traceback and
#' the prompt goes on.  `exit`, `quit`, `exit()` and `quit()` (and any code
#' raising `SystemExit`) return to R.  Ctrl-C while a statement runs stops
#' it and returns to the prompt; Ctrl-C at an empty prompt returns to R, at
#' a `... ` prompt it drops the statement being typed.
#'
#' Without `input`, an interactive R session reads the lines with
#' [readline()]; a non-interactive one (`Rscript`) reads them from standard
#' input, and the end of input returns to R.  With `input`, those lines are
#' read instead, each shown after its prompt (a transcript, for scripts and
#' documents); at their end a statement still open is completed as by an
#' empty line.  While knitr runs, `vq_repl()` without `input` is refused
#' (with a message): write a Python chunk instead.
#'
#' @param input `NULL`, or a character vector of lines to run (elements
#'   holding newlines are split into lines).
#' @return `NULL`, invisibly.
#' @examplesIf vq_module_available("sys")
#' \donttest{
#' vq_repl(c("x = [1, 2, 3]",
#'           "for v in x:",
#'           "    print(v * 2)",
#'           "",
#'           "sum(x)",
#'           "1 / 0",
#'           "exit()"))
#' vq_get("x")
#' }
#' @export
vq_repl <- function(input = NULL) {
  if (!is.null(input) && (!is.character(input) || anyNA(input)))
    stop("'input' must be NULL or a character vector of lines", call. = FALSE)
  if (is.null(input) && isTRUE(getOption("knitr.in.progress"))) {
    message("vq_repl() cannot read lines while knitr runs: give them as 'input', ",
            "or write a Python chunk")
    return(invisible(NULL))
  }
  if (!isTRUE(.vq$connected)) vq_ensure_connected()
  con <- NULL
  if (is.null(input) && !interactive()) {
    con <- file("stdin")
    open(con)
    on.exit(close(con), add = TRUE)
  }
  read <- vq_repl_reader(input, con)
  console <- vq_helper_call("new_console", convert = FALSE)
  feed <- console$feed
  reset <- function() console$reset()
  more <- FALSE
  repeat {
    prompt <- if (more) "... " else ">>> "
    line <- tryCatch(read(prompt), interrupt = function(e) NA_character_)
    if (identical(line, NA_character_)) {
      cat("\n")
      if (!more) break
      cat("KeyboardInterrupt\n")
      reset()
      more <- FALSE
      next
    }
    if (is.null(line)) {
      # End of input: a statement still open ends as with an empty line.
      if (more) {
        cat(if (!is.null(input)) "... \n")
        vq_repl_feed(feed, "", reset)
      }
      break
    }
    status <- vq_repl_feed(feed, line, reset)
    if (identical(status, "exit")) break
    more <- identical(status, "more")
  }
  invisible(NULL)
}

# Feeds one line to the console: "more", "done" or "exit"; a Ctrl-C while
# the statement runs drops it ("done").
vq_repl_feed <- function(feed, line, reset) {
  interrupted <- function(e) {
    cat("KeyboardInterrupt\n")
    reset()
    "done"
  }
  tryCatch(feed(line),
           interrupt = interrupted,
           vantorq_python_error = function(e) {
             if (identical(e$type, "KeyboardInterrupt")) interrupted(e) else stop(e)
           })
}

# A function of the prompt that returns the next line, or NULL at the end
# of input: from `input`, else from `con` (standard input), else from
# readline().
vq_repl_reader <- function(input, con) {
  if (!is.null(input)) {
    lines <- unlist(lapply(input, function(s) if (nzchar(s)) strsplit(s, "\n", fixed = TRUE)[[1L]] else ""),
                    use.names = FALSE)
    pos <- 0L
    return(function(prompt) {
      if (pos >= length(lines)) return(NULL)
      pos <<- pos + 1L
      cat(prompt, lines[[pos]], "\n", sep = "")
      lines[[pos]]
    })
  }
  if (is.null(con)) return(function(prompt) readline(prompt))
  function(prompt) {
    cat(prompt)
    line <- readLines(con, n = 1L, warn = FALSE)
    if (!length(line)) {
      # A Ctrl-C cuts the read short as the end of input does; its
      # interrupt is signalled at R's next check, made here.
      Sys.sleep(0.05)
      cat("\n")
      return(NULL)
    }
    cat(line, "\n", sep = "")
    line
  }
}
