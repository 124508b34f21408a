# The statement runners: py_run_simple_string and py_run_string_single_input
# report success as 0 / -1 and print what fails; vq_run raises an R
# condition.  After every failure the interpreter must go on as before.

expect_python_healthy <- function(label) {
  expect_identical(.Call("py_run_simple_string", "vq_health = 2 + 2", PACKAGE = "Vantorq"), 0L,
                   label = paste("assignment after", label))
  printed <- run_captured("py_run_simple_string", "assert vq_health == 4\nprint(vq_health)")
  expect_identical(printed, list(rc = 0L, out = "4"), label = paste("a run after", label))
}

test_that("py_run_simple_string returns 0 on success and -1 with a traceback on failure", {
  connect_python()
  # out: the lines printed (NULL: only the last line is checked, in `last`).
  cases <- list(
    list(code = "vq_assigned = 7", rc = 0L, out = character(0)),
    list(code = "", rc = 0L, out = character(0)),
    list(code = "for i in range(2):\n    print(i)", rc = 0L, out = c("0", "1")),
    list(code = "1/0", rc = -1L, first = "Traceback (most recent call last):",
         last = "ZeroDivisionError: division by zero"),
    list(code = "raise KeyError('k')", rc = -1L, last = "KeyError: 'k'"),
    list(code = "vq_never_defined", rc = -1L,
         last = "NameError: name 'vq_never_defined' is not defined"),
    list(code = "def (", rc = -1L, last = "^SyntaxError: ")
  )
  for (case in cases) {
    label <- encodeString(case$code, quote = "'")
    got <- run_captured("py_run_simple_string", case$code)
    expect_identical(got$rc, case$rc, label = label)
    if (!is.null(case$out)) expect_identical(got$out, case$out, label = label)
    if (!is.null(case$first)) expect_identical(got$out[1], case$first, label = label)
    if (!is.null(case$last)) expect_match(utils::tail(got$out, 1), case$last, label = label)
    expect_python_healthy(label)
  }
  # The assignment above left its variable in __main__.
  expect_identical(run_captured("py_run_simple_string", "assert vq_assigned == 7")$rc, 0L)
  expect_identical(run_captured("py_run_simple_string", "vq_assigned_nowhere")$rc, -1L)
})

test_that("py_run_string_single_input shows values as the interactive prompt does", {
  connect_python()
  cases <- list(
    list(code = "1+41", rc = 0L, out = "42"),
    list(code = "'text'", rc = 0L, out = "'text'"),
    list(code = "None", rc = 0L, out = character(0)),
    list(code = "vq_single = 5", rc = 0L, out = character(0)),
    list(code = "vq_single * 2", rc = 0L, out = "10"),
    list(code = "1 +* 2", rc = -1L, last = "^SyntaxError: ", has = "1 +* 2"),
    list(code = "1/0", rc = -1L, first = "Traceback (most recent call last):",
         last = "ZeroDivisionError: division by zero")
  )
  for (case in cases) {
    label <- encodeString(case$code, quote = "'")
    got <- run_captured("py_run_string_single_input", case$code)
    expect_identical(got$rc, case$rc, label = label)
    if (!is.null(case$out)) expect_identical(got$out, case$out, label = label)
    if (!is.null(case$first)) expect_identical(got$out[1], case$first, label = label)
    if (!is.null(case$last)) expect_match(utils::tail(got$out, 1), case$last, label = label)
    if (!is.null(case$has)) expect_true(any(grepl(case$has, got$out, fixed = TRUE)), label = label)
    expect_python_healthy(label)
  }
})

test_that("vq_run raises a Python exception as a vantorq_python_error condition", {
  connect_python()
  cases <- list(
    list(code = "1/0", type = "ZeroDivisionError", message = "division by zero"),
    list(code = "raise ValueError('bad value')", type = "ValueError", message = "bad value"),
    list(code = "vq_not_there + 1", type = "NameError",
         message = "name 'vq_not_there' is not defined"),
    list(code = "import vq_no_such_module", type = "ModuleNotFoundError",
         message = "No module named 'vq_no_such_module'"),
    list(code = "def (", type = "SyntaxError")
  )
  for (case in cases) {
    label <- encodeString(case$code, quote = "'")
    err <- tryCatch(vq_run(case$code), error = identity)
    expect_s3_class(err, "vantorq_python_error")
    expect_identical(err$type, case$type, label = label)
    headline <- if (is.null(case$message)) case$type else paste0(case$type, ": ", case$message)
    expect_true(startsWith(conditionMessage(err), headline), label = label)
    expect_python_healthy(label)
  }
})

test_that("vq_run shows what ran before the exception and keeps its effects", {
  connect_python()
  out <- capture.output(
    err <- tryCatch(vq_run("vq_partial = 1\nprint('before')\n1/0\nvq_partial = 2"),
                    error = identity))
  expect_identical(out, "before")
  expect_match(conditionMessage(err), "^ZeroDivisionError: division by zero")
  expect_match(err$traceback, "ZeroDivisionError")
  vq_run("assert vq_partial == 1")
})

test_that("vq_run joins a character vector into lines and returns NULL invisibly", {
  connect_python()
  res <- withVisible(vq_run(c("vq_lines = []", "for i in range(3):", "    vq_lines.append(i)")))
  expect_null(res$value)
  expect_false(res$visible)
  vq_run("assert vq_lines == [0, 1, 2]")
  expect_error(vq_run(1), "'code' must be a character vector")
})
