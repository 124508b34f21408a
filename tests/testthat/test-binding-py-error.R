# Python exceptions as the library takes them: kept as the exception object,
# formatted only where they are shown, named as Python names them, holding
# none of the failed call's values.

formats <- function() .Call("Test_traceback_format_count", PACKAGE = "Vantorq")
skip_unless_counting <- function() {
  skip_if_not(is.loaded("Test_traceback_format_count", PACKAGE = "Vantorq"),
              "the traceback counter is in the checking build only")
}

test_that("failures that are handled cost no formatting; shown ones are formatted once", {
  skip_without_test_entries()
  connect_python()
  skip_unless_counting()
  vq_run("class PyErrNoLen:\n    pass")
  obj <- vq_eval("PyErrNoLen()", convert = FALSE)
  before <- formats()
  # A probe: no len() is an answer, not an error.
  expect_identical(length(obj), 1L)
  expect_equal(length(vq_eval("[1, 2, 3]", convert = FALSE)), 3)
  # Error records of the low-level entry carry type and message only.
  rec <- .Call("Vantorq_Run_String", "1/0", 258L, TRUE, FALSE, FALSE, 1L, TRUE, PACKAGE = "Vantorq")
  expect_identical(rec$error_type, "ZeroDivisionError")
  # A failed call inside the library's own code paths (a missing callee).
  .Call("Test_python_call", "pyerr_no_such_callee", "()", NULL, PACKAGE = "Vantorq")
  expect_identical(formats(), before)

  # The last error (the failed lookup) is formatted when asked for, once.
  expect_identical(vq_last_error()$type, "NameError")
  expect_identical(formats(), before + 1)
  expect_identical(vq_last_error()$type, "NameError")
  expect_identical(formats(), before + 1)
  # One shown as a condition is formatted for it, and not again.
  e <- tryCatch(vq_eval("1/0"), vantorq_python_error = identity)
  expect_identical(formats(), before + 2)
  expect_identical(vq_last_error()$traceback, e$traceback)
  expect_identical(vq_last_error()$message, conditionMessage(e))
  expect_identical(formats(), before + 2)
})

test_that("an exception not shown at once is formatted later, with its frames and source line", {
  connect_python()
  vq_run("def pyerr_inner(x):\n    return x[5]\ndef pyerr_outer(x):\n    return pyerr_inner(x)")
  rec <- .Call("Vantorq_Run_String", "pyerr_outer([1])", 258L, TRUE, FALSE, FALSE, 1L, TRUE,
               PACKAGE = "Vantorq")
  expect_identical(rec$error_type, "IndexError")
  # Other calls in between do not lose it.
  expect_identical(vq_eval("2 + 2"), 4L)
  last <- vq_last_error()
  expect_identical(last$type, "IndexError")
  expect_match(last$traceback, "in pyerr_outer\n.*in pyerr_inner\n", perl = TRUE)
  expect_match(last$traceback, "IndexError: list index out of range\n$")
  expect_match(conditionMessage(last), "^IndexError: list index out of range\n")
})

test_that("headlines name the class with its module; builtins and __main__ stay bare", {
  connect_python()
  vq_run(paste(
    "import types, sys",
    "pyerr_mod = types.ModuleType('pyerr_pkg.errors')",
    "exec('class Broken(Exception):\\n    pass', pyerr_mod.__dict__)",
    "sys.modules['pyerr_pkg.errors'] = pyerr_mod",
    "class PyErrOuter:\n    class Inner(Exception):\n        pass",
    "class PyErrPlain(Exception):\n    pass",
    sep = "\n"))
  cases <- list(
    list("1/0", "ZeroDivisionError", "ZeroDivisionError: division by zero"),
    list("(_ for _ in ()).throw(PyErrPlain('plain'))", "PyErrPlain", "PyErrPlain: plain"),
    list("(_ for _ in ()).throw(PyErrOuter.Inner('nested'))", "PyErrOuter.Inner",
         "PyErrOuter.Inner: nested"),
    list("(_ for _ in ()).throw(pyerr_mod.Broken('in a module'))", "pyerr_pkg.errors.Broken",
         "pyerr_pkg.errors.Broken: in a module"),
    # An empty message leaves nothing dangling.
    list("(_ for _ in ()).throw(ValueError())", "ValueError", "ValueError"))
  for (case in cases) {
    e <- tryCatch(vq_eval(case[[1]]), vantorq_python_error = identity)
    expect_identical(e$type, case[[2]], info = case[[1]])
    first <- strsplit(conditionMessage(e), "\n", fixed = TRUE)[[1]][[1]]
    expect_identical(first, case[[3]], info = case[[1]])
    # Python's own traceback ends with the same headline.
    expect_true(endsWith(e$traceback, paste0(case[[3]], "\n")), info = case[[1]])
  }
})

test_that("numpy's errors are named as numpy names them", {
  use_py_fixture("numpy")
  # A shape check rather than a singular matrix: the same under valgrind,
  # whose floating point can make a singular matrix look invertible.
  e <- tryCatch(vq_eval("np.linalg.inv(np.zeros((2, 3)))"), vantorq_python_error = identity)
  expect_identical(e$type, "numpy.linalg.LinAlgError")
  headline <- "numpy.linalg.LinAlgError: Last 2 dimensions of the array must be square"
  expect_identical(strsplit(conditionMessage(e), "\n", fixed = TRUE)[[1]][[1]], headline)
  expect_identical(format(e)[[1]], paste("Python error:", headline))
})

test_that("a missing module says which Python is in use and how to choose another", {
  connect_python()
  for (f in list(function() vq_run("import pyerr_no_such_module"),
                 function() vq_import("pyerr_no_such_module"))) {
    e <- tryCatch(f(), vantorq_python_error = identity)
    expect_identical(e$type, "ModuleNotFoundError")
    msg <- conditionMessage(e)
    expect_match(msg, "^ModuleNotFoundError: No module named 'pyerr_no_such_module'")
    expect_match(msg, vq_info()$executable, fixed = TRUE)
    expect_match(msg, "VANTORQ_PYTHON", fixed = TRUE)
    expect_match(msg, "vq_connect(python = ", fixed = TRUE)
    expect_identical(conditionMessage(vq_last_error()), msg)
  }
  # Other errors carry no such advice.
  e <- tryCatch(vq_eval("1/0"), vantorq_python_error = identity)
  expect_false(grepl("VANTORQ_PYTHON", conditionMessage(e), fixed = TRUE))
})

test_that("the last error keeps none of the failed call's values alive", {
  connect_python()
  vq_run(paste(
    "import sys",
    "pyerr_arg = object()",
    "def pyerr_fails(x):\n    y = [x, x]\n    raise ValueError('failed with its argument')",
    "def pyerr_fails_with(x):\n    raise KeyError(x)",
    sep = "\n"))
  refs <- function() vq_eval("sys.getrefcount(pyerr_arg)")
  before <- refs()
  f <- vq_get("pyerr_fails", convert = FALSE)
  arg <- vq_get("pyerr_arg", convert = FALSE)
  held <- refs()
  expect_error(f(arg), class = "vantorq_python_error")
  # The condition holds the exception (and its frames) until R collects it.
  gc()
  expect_identical(refs(), held)
  # Not shown at all: the low-level call keeps it as the last error only.
  rec <- .Call("Vantorq_Run_String", "pyerr_fails(pyerr_arg)", 258L, TRUE, FALSE, FALSE, 1L,
               TRUE, PACKAGE = "Vantorq")
  expect_s3_class(rec, "ERROR_MESSAGE")
  expect_identical(refs(), held)
  expect_match(vq_last_error()$traceback, "in pyerr_fails\n")
  # An exception made from the value itself (a KeyError of that object).
  rec <- .Call("Vantorq_Run_String", "pyerr_fails_with(pyerr_arg)", 258L, TRUE, FALSE, FALSE,
               1L, TRUE, PACKAGE = "Vantorq")
  expect_identical(rec$error_type, "KeyError")
  rm(f, arg)
  gc()
  expect_identical(refs(), before)
})

test_that("closing the interpreter drops the last error; asking for it afterwards is safe", {
  skip_if_no_python()
  res <- run_child({
    vq_connect(python = python)
    try(vq_eval("1/0"), silent = TRUE)
    rec <- .Call("Vantorq_Run_String", "[][1]", 258L, TRUE, FALSE, FALSE, 1L, TRUE,
                 PACKAGE = "Vantorq")
    vq_close()
    list(rec = rec$error_type, last = vq_last_error())
  }, python = test_python())
  expect_identical(res$status, 0L)
  expect_identical(res$result$rec, "IndexError")
  expect_null(res$result$last)
})
