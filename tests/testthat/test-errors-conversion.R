# At the R interface no failure comes back as a value: a conversion that
# fails is an R error of class "vantorq_conversion_error", and the errors
# the library catches in R print nothing when the caller handles them.

# Every test here needs the test Python.
skip_if_no_python()

conversion_class <- c("vantorq_conversion_error", "vantorq_error", "error", "condition")

# The condition `f()` raises, with what went to the console meanwhile.
caught <- function(f) {
  cond <- NULL
  messages <- character(0)
  out <- utils::capture.output(
    messages <- utils::capture.output(cond <- tryCatch(f(), error = identity), type = "message"))
  list(cond = cond, printed = c(out, messages))
}

with_r_to_py_hooks <- function(hooks, code) {
  ns <- asNamespace("Vantorq")
  saved <- get("r_to_py_preprocessing", envir = ns)
  utils::assignInNamespace("r_to_py_preprocessing", c(saved, hooks), "Vantorq")
  on.exit(utils::assignInNamespace("r_to_py_preprocessing", saved, "Vantorq"))
  force(code)
}

test_that("error objects met by a conversion are errors in every function of the R interface", {
  connect_python()
  vq_run(paste(
    "errconv_err = lambda: __R__.Vantorq_Error('it broke', 'PyCall;python_call', 'LookupError')",
    "class ErrconvHolder:",
    "    def method(self):\n        return errconv_err()",
    "    def __getitem__(self, k):\n        return errconv_err()",
    "    @property\n    def attr(self):\n        return errconv_err()",
    "errconv_holder = ErrconvHolder()",
    sep = "\n"))
  holder <- vq_get("errconv_holder", convert = FALSE)
  handle <- vq_eval("errconv_err()", convert = FALSE)
  cases <- list(
    vq_eval = function() vq_eval("errconv_err()"),
    nested = function() vq_eval("[1, {'a': errconv_err()}]"),
    vq_get = function() vq_get("errconv_err()"),
    vq_exec = function() vq_exec("errconv_e = errconv_err()", merge = FALSE),
    vq_call = function() vq_call("errconv_err"),
    method = function() holder$method(),
    attribute = function() holder$attr,
    item = function() holder["k"],
    vq_to_r = function() vq_to_r(handle))
  for (name in names(cases)) {
    r <- caught(cases[[name]])
    expect_identical(class(r$cond), conversion_class, label = name)
    expect_identical(r$cond$type, "LookupError", label = name)
    expect_identical(r$cond$domain, "PyCall;python_call", label = name)
    expect_match(conditionMessage(r$cond), "PyCall;python_call: LookupError: it broke$", label = name)
    expect_identical(r$printed, character(0), label = name)
  }
  # The low-level entry points still hand the record back.
  rec <- call_entry("Test_py_to_r", "errconv_err()", TRUE, TRUE)
  expect_s3_class(rec, "ERROR_MESSAGE")
  expect_identical(rec$message, "it broke")
})

test_that("a failed R step of a conversion says what failed and why, printing nothing", {
  connect_python()
  vq_run(paste(
    "M = type(__R__.matrix_int([1], (1, 1)))",
    "class ErrconvMatrix(M):",
    "    def to_r(self):",
    "        return {'data': [1, 2], 'nrow': 'x', 'ncol': 1, 'dimnames': None}",
    "ErrconvMatrix.__name__ = ErrconvMatrix.__qualname__ = 'Vantorq.matrix'",
    "errconv_matrix = ErrconvMatrix([1], 1, 1)",
    "errconv_array = __R__.new_array([1, 2, 3, 4, 5, 6], (2, 3), None, 13)",
    sep = "\n"))
  failing <- get("py_to_r_postprocessing", asNamespace("Vantorq"))
  failing$array <- function(x) stop("errconv hook broke")
  cases <- list(
    list(function() vq_eval("errconv_matrix"), "R_Run_Fun;R_eval_1_arg",
         "could not build an R matrix from a Python matrix: .*non-numeric matrix extent"),
    list(function() with_py_hooks(failing, vq_eval("errconv_array")),
         "R_Run_Fun;py_to_r_postprocessing",
         "the R hook 'array' that finishes the conversion failed: errconv hook broke"),
    list(function() with_r_to_py_hooks(list(errconv_cls = function(x) stop("errconv no way")),
                                       vq_py(structure(1, class = "errconv_cls"))),
         "R_Run_Fun;r_to_py_preprocessing",
         "the conversion hook for class 'errconv_cls' failed: errconv no way"))
  for (case in cases) {
    r <- caught(case[[1]])
    expect_identical(class(r$cond), conversion_class, info = case[[3]])
    expect_identical(r$cond$type, "RError", info = case[[3]])
    expect_identical(r$cond$domain, case[[2]], info = case[[3]])
    expect_match(conditionMessage(r$cond), case[[3]], info = case[[3]])
    # Neither R's "Error in ..." nor the library's own notices.
    expect_identical(r$printed, character(0), info = case[[3]])
  }
  # The same values through the low-level entry points: records and notices.
  low <- caught(function() with_py_hooks(failing, call_entry("Test_py_to_r", "errconv_array", TRUE, TRUE)))
  expect_true(is.list(low$cond) && !inherits(low$cond, "error"))
  expect_true("an error occurred in py_to_r_postprocessing" %in% low$printed)
  printed <- console_of(rec <- call_entry("Test_py_to_r", "errconv_matrix", TRUE, TRUE))
  expect_s3_class(rec, "ERROR_MESSAGE")
  expect_true(any(grepl("non-numeric matrix extent", printed, fixed = TRUE)))
  # The session goes on.
  expect_identical(vq_eval("errconv_array", simplify = TRUE), matrix(1:6, 2, byrow = TRUE))
})

test_that("a hook that calls the R interface itself still fails at the right level", {
  connect_python()
  skip_without_test_entries()
  vq_run("errconv_array2 = __R__.new_array([1, 2, 3, 4], (2, 2), None, 13)")
  # The hook's own call of a low-level entry point gets a record, not an
  # error; the outer call of the R interface then fails on what the hook
  # did with it.
  hooks <- get("py_to_r_postprocessing", asNamespace("Vantorq"))
  hooks$array <- function(x) {
    rec <- call_entry("Test_py_to_r", "__R__.Vantorq_Error('inner', 'd', 'T')", TRUE, TRUE,
                 PACKAGE = "Vantorq")
    if (inherits(rec, "ERROR_MESSAGE")) stop("errconv inner record seen")
    x
  }
  r <- caught(function() with_py_hooks(hooks, vq_eval("errconv_array2")))
  expect_identical(class(r$cond), conversion_class)
  expect_match(conditionMessage(r$cond), "errconv inner record seen", fixed = TRUE)
  expect_identical(r$printed, character(0))
})

test_that("a failed to_r() of a Python shape is an error at the R interface, NULL below it", {
  connect_python()
  vq_run(paste(
    "A = type(__R__.new_array([1], (1,), None, 13))",
    "class ErrconvArray(A):",
    "    def to_r(self):\n        raise ValueError('errconv to_r broke')",
    "ErrconvArray.__name__ = ErrconvArray.__qualname__ = 'Vantorq.array'",
    "errconv_broken = ErrconvArray([1], (1,))",
    sep = "\n"))
  r <- caught(function() vq_eval("[1, errconv_broken]"))
  expect_s3_class(r$cond, "vantorq_python_error")
  expect_identical(r$cond$type, "ValueError")
  expect_match(conditionMessage(r$cond), "^Vantorq.array.to_r\\(\\) failed: ValueError: errconv to_r broke")
  expect_identical(r$printed, character(0))
  low <- caught(function() call_entry("Test_py_to_r", "errconv_broken", TRUE, TRUE))
  expect_null(low$cond)
  expect_identical(low$printed, "py_array_to_r_array is NULL!")
})

test_that("a jump out of a conversion hook (a restart) leaves the library cleanly", {
  skip_without_test_entries()
  res <- run_child({
    vq_connect(python = python)
    vq_run("arr = __R__.new_array([1, 2, 3, 4], (2, 2), None, 13)")
    ns <- asNamespace("Vantorq")
    saved <- get("py_to_r_postprocessing", envir = ns)
    hooks <- saved
    hooks$array <- function(x) invokeRestart("errconv_out", "left by a restart")
    utils::assignInNamespace("py_to_r_postprocessing", hooks, "Vantorq")
    got <- withRestarts(vq_eval("[arr, arr]"), errconv_out = function(why) why)
    utils::assignInNamespace("py_to_r_postprocessing", saved, "Vantorq")
    checks <- if (is.loaded("vq_internal_checks", PACKAGE = "Vantorq")) vq_call("vq_internal_checks")
    list(got = got, after = vq_eval("arr"), checks = checks)
  }, python = test_python())
  expect_identical(res$status, 0L)
  expect_identical(res$result$got, "left by a restart")
  expect_identical(res$result$after, matrix(1:4, 2, byrow = TRUE))
  expect_identical(res$result$checks[["pending_exceptions"]], 0L)
  expect_identical(res$result$checks[["protect_imbalances"]], 0L)
})
