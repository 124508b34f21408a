# Evaluating Python source with its value, its assigned variables or an
# error record.

run_string <- function(code, start = 257L, convert = TRUE, merge = FALSE, override = FALSE,
                       mode = 1L, simplify = TRUE) {
  .Call("Vantorq_Run_String", code, start, convert, merge, override, mode, simplify,
        PACKAGE = "Vantorq")
}
py_true <- function(expr) isTRUE(vq_eval(expr))

test_that("each start symbol with each return mode", {
  connect_python()
  cases <- list(
    list(start = 258L, mode = 1L, code = "6 * 7", expect = 42L),
    list(start = 258L, mode = 0L, code = "6 * 7", expect = NULL),
    list(start = 257L, mode = 1L, code = "q1 = 1", expect = NULL),   # run result is None
    list(start = 256L, mode = 1L, code = "q2 = 2", expect = NULL),
    list(start = 257L, mode = 2L, code = "q3 = 3\nq4 = 'x'", expect = list(q3 = 3L, q4 = "x")),
    list(start = 256L, mode = 2L, code = "q5 = 5", expect = list(q5 = 5L)),
    list(start = 257L, mode = 2L, code = "pass", expect = NULL),   # assigns nothing
    list(start = 258L, mode = 3L, code = "1 + 1", expect = NULL),  # expression assigns nothing
    list(start = 258L, mode = -1L, code = "[1, 2]", expect = c(1L, 2L))
  )
  for (case in cases) {
    got <- run_string(case$code, case$start, mode = case$mode)
    expect_identical(got, case$expect, info = paste(case$start, case$mode, case$code))
  }
  # Without the merge, none of the assignments reached __main__.
  for (v in c("q1", "q2", "q3", "q4", "q5"))
    expect_false(py_true(sprintf("'%s' in globals()", v)), info = v)
})

test_that("merging the assigned variables into __main__", {
  connect_python()
  vq_run("m_old = 'old'")
  code <- "m_old = 'new'\nm_fresh = 1"
  # merge off: the list, __main__ unchanged
  expect_identical(run_string(code, mode = 2L, merge = FALSE),
                   list(m_old = "new", m_fresh = 1L))
  expect_identical(vq_get("m_old"), "old")
  expect_false(py_true("'m_fresh' in globals()"))
  # merge on, override off: __main__ keeps its own value of a clashing name
  expect_identical(run_string(code, mode = 2L, merge = TRUE, override = FALSE),
                   list(m_old = "new", m_fresh = 1L))
  expect_identical(vq_get("m_old"), "old")
  expect_identical(vq_get("m_fresh"), 1L)
  # merge on, override on: replaced
  run_string(code, mode = 2L, merge = TRUE, override = TRUE)
  expect_identical(vq_get("m_old"), "new")
  # return mode 0 or 1 never merges
  run_string("m_never = 1", mode = 0L, merge = TRUE)
  expect_false(py_true("'m_never' in globals()"))
})

test_that("convert off gives handles", {
  connect_python()
  h <- run_string("[1, 2]", start = 258L, convert = FALSE)
  expect_s3_class(h, "PythonObject")
  expect_identical(h$type, "list")
  expect_true(py_true(sprintf("__R__.namespace[%d] == [1, 2]", h$id)))
  vars <- run_string("hv = {'a': 1}", mode = 2L, convert = FALSE)
  expect_s3_class(vars, "PythonObject")
  expect_identical(vars$type, "dict")
  expect_true(py_true(sprintf("__R__.namespace[%d] == {'hv': {'a': 1}}", vars$id)))
})

test_that("failures give error records naming the exception, and Python keeps working", {
  connect_python()
  vq_run("class MyProblem(Exception):\n    pass")
  cases <- list(
    list(code = "x = (", type = "SyntaxError", msg = "never closed|invalid syntax"),
    list(code = "1/0", type = "ZeroDivisionError", msg = "division by zero"),
    list(code = "raise MyProblem('custom text')", type = "MyProblem", msg = "custom text"),
    list(code = "undefined_name_zz", type = "NameError", msg = "undefined_name_zz")
  )
  for (case in cases) {
    for (mode in c(0L, 1L, 2L)) {
      rec <- run_string(case$code, 257L, mode = mode)
      expect_s3_class(rec, "ERROR_MESSAGE")
      expect_identical(names(rec), c("message", "domain", "error_type"))
      expect_identical(rec$domain, "PyRunString;Vantorq_Run_String")
      expect_identical(rec$error_type, case$type, info = case$code)
      expect_match(rec$message, case$msg, info = case$code)
      err <- vq_last_error()
      expect_identical(err$type, case$type)
      expect_match(err$traceback, case$type)
      expect_identical(vq_eval("1 + 1"), 2L)
    }
  }
})

test_that("the start symbol and flags are checked before anything runs", {
  connect_python()
  expect_error(run_string("bad_start = 1", start = 300L), "start symbol")
  expect_false(py_true("'bad_start' in globals()"))
  bad <- list(NA, logical(0), "yes", NULL)
  for (b in bad) {
    expect_error(run_string("1", 258L, convert = b))
    expect_error(run_string("1", 258L, simplify = b))
    expect_error(run_string("1", 258L, merge = b))
  }
  expect_error(run_string("1", NA_integer_))
  expect_error(run_string(NA_character_, 258L))
  expect_error(run_string(character(0), 258L))
})

test_that("Test_Python_error converts an error object through the error rule", {
  connect_python()
  rec <- .Call("Test_Python_error", "went wrong", PACKAGE = "Vantorq")
  expect_s3_class(rec, "ERROR_MESSAGE")
  expect_identical(rec$message, "went wrong")
  expect_identical(rec$domain, "domain")
  expect_identical(rec$error_type, "error_tyoe")
})

test_that("a named list set as x, then x['a'] + 1, gives 2", {
  connect_python()
  expect_identical(.Call("r_set_py", "__main__", "x", list(a = 1, b = "s"), PACKAGE = "Vantorq"), 0L)
  expect_identical(run_string("x['a'] + 1", 258L), 2)
})
