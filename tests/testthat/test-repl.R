# vq_repl(): a Python prompt at the R console.  Each case runs in an R
# process of its own.

repl_transcript <- function(lines, before = character(0)) {
  run_script(c("library(Vantorq)", before,
               sprintf("vq_repl(%s)", paste(deparse(lines), collapse = "")),
               "cat('back in R\\n')"))
}

test_that("vq_repl runs statements as Python's prompt does, and goes on after an error", {
  skip_if_no_python()
  res <- repl_transcript(c("x = [1, 2, 3]", "for v in x:", "    print(v * 2)", "", "sum(x)",
                           "1 / 0", "print('still here')", "if x:", "    y = 7", "", "y", ""))
  expect_identical(res$status, 0L)
  out <- res$out
  expect_identical(out[1:5], c(">>> x = [1, 2, 3]", ">>> for v in x:", "...     print(v * 2)",
                               "... ", "2"))
  expect_true(all(c("4", "6", ">>> sum(x)", "6", "ZeroDivisionError: division by zero",
                    ">>> print('still here')", "still here", ">>> y", "7", "back in R") %in% out))
  expect_true(any(grepl("File \"<stdin>\", line 1", out)))
})

test_that("exit, quit, exit(), quit() and SystemExit return to R", {
  skip_if_no_python()
  leaving <- c("exit", "quit", "exit()", "quit()", "import sys; sys.exit(3)", "raise SystemExit",
               "def f():\n    exit()\n\nf()")
  script <- unlist(lapply(leaving, function(l) c(
    sprintf("vq_repl(c(%s, \"print('not run')\"))", deparse(l)), "cat('after', '\\n')")))
  res <- run_script(c("library(Vantorq)", script,
                      "cat(vq_eval('not __import__(\"sys\").stdin.closed'), '\\n')"))
  expect_identical(res$status, 0L)
  expect_false(any(grepl("^not run", res$out)))
  expect_identical(sum(grepl("^after", res$out)), length(leaving))
  expect_identical(utils::tail(res$out, 1), "TRUE ")
})

test_that("the end of input completes an open statement; Ctrl-C stops a statement and the prompt goes on", {
  skip_if_no_python()
  res <- repl_transcript(c("for i in range(2):", "    print('loop', i)"))
  expect_true(all(c("loop 0", "loop 1", "back in R") %in% res$out))
  res <- repl_transcript(c(
    "import os, signal, time",
    "os.kill(os.getpid(), signal.SIGINT); time.sleep(5); print('not reached')",
    "print('after the interrupt')"))
  expect_identical(res$status, 0L)
  expect_true(all(c("KeyboardInterrupt", "after the interrupt", "back in R") %in% res$out))
  expect_false("not reached" %in% res$out)
})

test_that("without input vq_repl reads standard input, and knitr refuses it", {
  skip_if_no_python()
  dir <- withr::local_tempdir("repl-")
  script <- file.path(dir, "repl.R")
  input <- file.path(dir, "input.txt")
  writeLines(c("library(Vantorq)", "vq_repl()", "cat('back in R\\n')"), script)
  writeLines(c("print(6 * 7)", "def g():", "    return 'g'", "", "g()"), input)
  out <- suppressWarnings(system2(file.path(R.home("bin"), "Rscript"), shQuote(script),
                                  stdin = input, stdout = TRUE, stderr = TRUE,
                                  env = c(paste0("R_LIBS=", paste(.libPaths(), collapse = ":")),
                                          paste0("VANTORQ_PYTHON=", test_python()))))
  expect_null(attr(out, "status"))
  expect_true(all(c("42", "'g'", "back in R") %in% trimws(sub("^(>>>|\\.\\.\\.) ", "", out))))
  res <- run_script(c("library(Vantorq)", "options(knitr.in.progress = TRUE)",
                      "vq_repl()", "cat('back in R\\n')"))
  expect_true(any(grepl("knitr", res$out)))
  expect_true("back in R" %in% res$out)
})

test_that("vq_repl refuses input that is not lines", {
  expect_error(vq_repl(1), "character vector")
  expect_error(vq_repl(NA_character_), "character vector")
})

test_that("Ctrl-C at an empty prompt returns to R, at a '... ' prompt it drops the statement", {
  skip_if_no_python()
  skip_if_not_installed("callr")
  p <- callr::r_bg(function(python) {
    Sys.setenv(VANTORQ_PYTHON = python)
    library(Vantorq)
    vq_repl()
    cat("back in R\n")
    "done"
  }, args = list(python = test_python()), stdin = "|", stdout = "|", stderr = "2>&1")
  on.exit(p$kill())
  out <- ""
  # Reads the child's output until `pattern` shows up in what came after `from`.
  wait_for <- function(pattern, from = nchar(out)) {
    force(from)
    deadline <- Sys.time() + 30
    while (Sys.time() < deadline) {
      p$poll_io(200)
      out <<- paste0(out, p$read_output())
      if (grepl(pattern, substring(out, from + 1L))) return(TRUE)
    }
    FALSE
  }
  expect_true(wait_for(">>> $"))
  p$write_input("if True:\n")
  expect_true(wait_for("\\.\\.\\. $"))
  mark <- nchar(out)
  p$interrupt()
  expect_true(wait_for("KeyboardInterrupt\n>>> $", mark))
  p$write_input("print('still reading')\n")
  expect_true(wait_for("still reading\n>>> $"))
  mark <- nchar(out)
  p$interrupt()
  expect_true(wait_for("back in R", mark))
  p$wait(10000)
  expect_identical(p$get_result(), "done")
})
