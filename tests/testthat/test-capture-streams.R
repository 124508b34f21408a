# Python's two streams stay two streams: sys.stdout on R's output stream,
# sys.stderr (tracebacks, logging, warnings of threads other than R's) on
# R's message stream, from every thread.  Warnings shown on R's thread are
# R warnings (test-errors-warnings.R).

# What `code` printed on each of R's streams.
py_streams <- function(code, run = vq_run) {
  msg <- character(0)
  out <- capture.output(msg <- capture.output(run(code), type = "message"))
  list(out = out, msg = msg)
}

test_that("logging and tracebacks reach R's message stream", {
  connect_python()
  cases <- list(
    list(code = "import logging\nlogging.getLogger('vq.test').warning('vq logged')", msg = "^vq logged$"),
    list(code = "import traceback\ntry:\n    1/0\nexcept ZeroDivisionError:\n    traceback.print_exc()",
         msg = "^ZeroDivisionError: division by zero$"),
    list(code = "print('to out')\nimport sys\nprint('to err', file = sys.stderr)", out = "to out",
         msg = "^to err$")
  )
  for (case in cases) {
    label <- encodeString(case$code, quote = "'")
    got <- py_streams(case$code)
    expect_identical(got$out, if (is.null(case$out)) character(0) else case$out, label = label)
    expect_true(any(grepl(case$msg, got$msg)), label = label)
  }
  # A failed run prints its traceback where Python does: on the message stream.
  got <- py_streams("1/0", function(code)
    invisible(.Call("py_run_simple_string", code, PACKAGE = "Vantorq")))
  expect_identical(got$out, character(0))
  expect_identical(utils::tail(got$msg, 1), "ZeroDivisionError: division by zero")
})

test_that("output of other threads keeps its stream", {
  connect_python()
  got <- py_streams(paste(
    "import sys, threading",
    "def vq_both():",
    "    for i in range(20):",
    "        print('out %d' % i)",
    "        print('err %d' % i, file = sys.stderr)",
    "t = threading.Thread(target = vq_both)",
    "t.start()",
    "t.join()",
    sep = "\n"))
  expect_identical(got$out, sprintf("out %d", 0:19))
  expect_identical(got$msg, sprintf("err %d", 0:19))
})

test_that("a script's standard output and standard error keep Python's streams apart", {
  skip_if_no_python()
  child <- run_child({
    vq_connect()
    vq_run(paste(
      "import sys, warnings, threading",
      "print('vq plain output')",
      "print('vq error output', file = sys.stderr)",
      "warnings.warn('vq warned')",
      "t = threading.Thread(target = lambda: print('vq thread error', file = sys.stderr))",
      "t.start()",
      "t.join()",
      sep = "\n"))
    .Call("py_run_simple_string", "raise KeyError('vq key')", PACKAGE = "Vantorq")
    "done"
  })
  expect_identical(expect_child_ok(child), "done")
  expect_identical(grep("^vq ", child$stdout, value = TRUE), "vq plain output")
  for (line in c("vq error output", "UserWarning: vq warned", "vq thread error", "KeyError: 'vq key'"))
    expect_true(any(grepl(line, child$stderr, fixed = TRUE)), label = line)
  expect_false(any(grepl("vq (error|warned|thread|key)", child$stdout)))
})
