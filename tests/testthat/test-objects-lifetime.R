# The lifetime of Python objects held by R, closing, and R's exit.

registry_size <- function() call_entry("vq_registry_size", PACKAGE = "Vantorq")

test_that("collecting the R object removes its registry entry, for objects and callables", {
  connect_python()
  # The package's own helpers, loaded on the first date, stay registered.
  invisible(vq_eval("__import__('datetime').date(2001, 2, 3)"))
  settle_garbage()  # earlier tests' garbage may take several collections
  before <- registry_size()
  local({
    x <- vq_eval("[1]", convert = FALSE)
    f <- vq_eval("len")
    y <- vq_py(list(1, 2))
    expect_identical(registry_size(), before + 3L)
    expect_identical(vq_eval("len(__R__.namespace)"), before + 3L)
  })
  invisible(gc())
  expect_identical(registry_size(), before)
  # Converted values hold no entry.
  invisible(vq_eval("[1, 2]"))
  invisible(vq_eval("__import__('datetime').date(2001, 2, 3)"))
  invisible(gc())
  expect_identical(registry_size(), before)
})

# R code registering a Python exit handler that appends a line to `marker`.
at_exit_handler <- function(marker) {
  sprintf("vq_run(\"import atexit; atexit.register(lambda: print('ran', file=open('%s', 'a')))\")",
          marker)
}

test_that("R exits cleanly with Python objects held, and Python's exit handlers run once", {
  skip_if_no_python()
  marker <- tempfile("atexit-")
  on.exit(unlink(marker))
  handler <- at_exit_handler(marker)
  cases <- list(
    object = 'x <- vq_eval("[1]", convert = FALSE)',
    numpy = paste('np <- vq_import("numpy")', 'a <- vq_call(np$arange, 10L, convert = FALSE)',
                  'b <- np$ones(c(3L, 3L))', 'f <- np$zeros', sep = "; "),
    collected = 'x <- vq_eval("[1]", convert = FALSE); rm(x); invisible(gc())'
  )
  has_numpy <- python_has_module("numpy")
  if (!has_numpy) cases$numpy <- NULL
  for (name in names(cases)) {
    unlink(marker)
    res <- run_script(paste("library(Vantorq)", handler, cases[[name]], 'quit("no")', sep = "; "))
    expect_identical(res$status, 0L, label = paste(name, paste(res$out, collapse = "\n")))
    expect_identical(readLines(marker), "ran", label = name)
  }
  if (!has_numpy) skip("the test Python has no numpy module (the case holding numpy objects)")
})

test_that("after vq_close() finalizers leave the closed interpreter alone", {
  skip_if_no_python()
  marker <- tempfile("atexit-")
  on.exit(unlink(marker))
  code <- paste(
    "library(Vantorq)",
    at_exit_handler(marker),
    'x <- vq_eval("[1]", convert = FALSE); f <- vq_eval("len")',
    "stopifnot(isTRUE(vq_close()))",
    "rm(x, f); invisible(gc())",
    'r <- tryCatch(vq_eval("1"), error = conditionMessage)',
    'cat("after:", r, "\\n")',
    'quit("no")', sep = "; ")
  res <- run_script(code)
  expect_identical(res$status, 0L, label = paste(res$out, collapse = "\n"))
  expect_true(any(grepl("after: .*closed with vq_close", res$out)))
  # vq_close() ran the handlers; R's exit does not run them again.
  expect_identical(readLines(marker), "ran")
})
