# R jumps raised while Python writes to the console (a sink() that cannot
# encode the text, options(warn = 2), exiting handlers, restarts): Python
# unwinds normally (its `finally:` runs), R gets its condition back with its
# class, and the session goes on.  In children: a jump that crossed the
# interpreter's frames would crash the process.

test_that("jumps out of a write reach their R target after Python unwound", {
  skip_without_test_entries()
  skip_if_no_python()
  child <- run_child({
    vq_connect()
    con <- file(tempfile(), open = "w", encoding = "latin1")
    sink(con)
    # The check mark cannot be written in latin1: R warns while printing.
    code <- "try:\n    print('\\u2713')\nfinally:\n    vq_fin += 1"
    vq_run("vq_fin = 0")
    ways <- list(
      exiting_warning = function() tryCatch(vq_run(code), warning = function(w) class(w)[1]),
      warning_as_error = function() {
        op <- options(warn = 2)
        on.exit(options(op))
        tryCatch(vq_run(code), error = function(e) conditionMessage(e))
      },
      muffled = function() {
        withCallingHandlers(vq_run(code), warning = function(w) invokeRestart("muffleWarning"))
        "muffled"
      },
      handler_stops = function()
        tryCatch(withCallingHandlers(vq_run(code), warning = function(w) stop("from the handler")),
                 error = function(e) conditionMessage(e)),
      # The handler runs Python that fails the same way: the inner jump is
      # stopped too, then the outer one.
      nested = function()
        tryCatch(withCallingHandlers(vq_run(code), warning = function(w) vq_run(code)),
                 warning = function(w) "outer"),
      # Python swallows the exception: R still gets its condition when the
      # call returns.
      swallowed = function()
        tryCatch(vq_run("try:\n    print('\\u2713')\nexcept BaseException:\n    pass\nvq_fin += 1"),
                 warning = function(w) "after swallow"),
      # A value call and a handle's text go through the same write.
      eval_print = function() tryCatch(vq_eval("print('\\u2713') or 1"), warning = function(w) "eval")
    )
    results <- list()
    for (round in 1:25)
      for (way in names(ways)) results[[way]] <- c(results[[way]], ways[[way]]())
    sink()
    close(con)
    list(results = lapply(results, unique), fin = vq_eval("vq_fin"), after = vq_eval("6 * 7"),
         checks = vq_call("vq_internal_checks"))
  })
  res <- expect_child_ok(child)
  expect_identical(res$results, list(
    exiting_warning = "simpleWarning",
    warning_as_error = "(converted from warning) invalid char string in output conversion",
    muffled = "muffled",
    handler_stops = "from the handler",
    nested = "outer",
    swallowed = "after swallow",
    eval_print = "eval"
  ))
  # Every `finally:` ran: 25 rounds of five runs that use it, plus the
  # nested run inside each of the 25 handlers, plus the swallowed runs.
  expect_identical(res$fin, 25L * 7L)
  expect_identical(res$after, 42L)
  expect_identical(res$checks[["jumps_across_python"]], 0L)
})

test_that("an error while writing at R's top level ends the script after Python unwound", {
  skip_if_no_python()
  marker <- tempfile()
  child <- run_child({
    vq_connect()
    con <- file(tempfile(), open = "w", encoding = "latin1")
    sink(con)
    options(warn = 2)
    vq_run(sprintf(paste("try:", "    print('\\u2713')", "finally:",
                         "    open(%s, 'w').write('finally ran')", sep = "\n"),
                   deparse(marker)))
    "not reached"
  }, marker = marker)
  expect_identical(child$status, 1L)
  expect_null(child$result)
  expect_true(any(grepl("(converted from warning) invalid char string", child$stderr, fixed = TRUE)))
  expect_false(any(grepl("segfault|irrecoverable", child$stderr)))
  expect_identical(readLines(marker, warn = FALSE), "finally ran")
})

test_that("texts with NUL are printed with the NUL shown as \\0", {
  connect_python()
  cases <- list(
    list(code = "print('a\\x00b')", out = "a\\0b"),
    list(code = "print('\\x00')", out = "\\0"),
    list(code = "print('x\\x00\\x00y', 'z')", out = "x\\0\\0y z"),
    list(code = "import sys\nsys.stdout.write('tail\\x00\\n')", out = "tail\\0")
  )
  for (case in cases)
    expect_identical(capture.output(vq_run(case$code)), case$out,
                     label = encodeString(case$code, quote = "'"))
  expect_identical(capture.output(vq_run("import sys\nprint('e\\x00r', file = sys.stderr)"),
                                  type = "message"), "e\\0r")
})
