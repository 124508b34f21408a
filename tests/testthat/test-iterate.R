# Walking Python iterables (vq_iterate(), vq_next()) and running context
# managers (vq_with()).

test_that("vq_iterate walks iterables of every kind into a list of converted elements", {
  connect_python()
  vq_run(c("def it_squares(n):",
           "    for i in range(n):",
           "        yield i * i"))
  cases <- list(
    list(expr = "it_squares(4)", want = list(0L, 1L, 4L, 9L)),
    list(expr = "range(0)", want = list()),
    list(expr = "iter(['a', None, 2.5])", want = list("a", NULL, 2.5)),
    list(expr = "{'k1': 1, 'k2': 2}.keys()", want = list("k1", "k2")),
    list(expr = "[[1, 2], {'a': True}]", want = list(1:2, list(a = TRUE))),
    list(expr = "(c for c in 'xy')", want = list("x", "y")),
    # More elements than the list starts with.
    list(expr = "range(40)", want = as.list(0:39))
  )
  for (case in cases) {
    expect_identical(vq_iterate(vq_eval(case$expr, convert = FALSE)), case$want, info = case$expr)
  }
  # An R value is walked as its Python form.
  expect_identical(vq_iterate(c(3L, 4L)), list(3L, 4L))
})

test_that("vq_iterate applies f to each element as the iterable yields it", {
  connect_python()
  vq_run(c("it_log = []",
           "def it_logged(n):",
           "    for i in range(n):",
           "        it_log.append(i)",
           "        yield i"))
  seen <- integer(0)
  got <- vq_iterate(vq_eval("it_logged(3)", convert = FALSE), function(v) {
    # The generator has produced exactly this element when f sees it.
    seen <<- c(seen, length(vq_get("it_log", simplify = FALSE)))
    v * 10L
  })
  expect_identical(got, list(0L, 10L, 20L))
  expect_identical(seen, 1:3)
  expect_identical(vq_iterate(vq_eval("range(2)", convert = FALSE), function(v) NULL), list(NULL, NULL))
})

test_that("vq_next steps through an iterator and returns completed at its end", {
  connect_python()
  it <- vq_eval("iter([1, None])", convert = FALSE)
  expect_identical(vq_next(it), 1L)
  expect_null(vq_next(it, completed = "end"))  # the element None, not the end
  expect_identical(vq_next(it, completed = "end"), "end")
  expect_null(vq_next(it))
  expect_identical(vq_next(it, completed = FALSE), FALSE)
})

test_that("errors of iterables reach R as Python errors", {
  connect_python()
  expect_error(vq_iterate(vq_eval("42", convert = FALSE)), "not iterable",
               class = "vantorq_python_error")
  vq_run(c("def it_fails():",
           "    yield 1",
           "    raise ValueError('it broke')"))
  expect_error(vq_iterate(vq_eval("it_fails()", convert = FALSE)), "ValueError: it broke",
               class = "vantorq_python_error")
  expect_error(vq_next(vq_eval("[1]", convert = FALSE)), "TypeError",
               class = "vantorq_python_error")
  expect_error(vq_next(1:3), "Python iterator")
})

# A context manager that records what __enter__ and __exit__ were given.
define_py_fixture("recording_cm", c(
  "class WithRecorder:",
  "    def __init__(self, suppress=False):",
  "        self.suppress = suppress",
  "        self.events = []",
  "    def __enter__(self):",
  "        self.events.append('enter')",
  "        return 'entered'",
  "    def __exit__(self, kind, value, tb):",
  "        self.events.append('exit ' + ('-' if kind is None else kind.__name__ + ': ' + str(value)))",
  "        return self.suppress"))

test_that("vq_with enters, passes what __enter__ gave, exits, and returns f's value", {
  use_py_fixture("recording_cm")
  cm <- vq_eval("WithRecorder()", convert = FALSE)
  expect_identical(vq_with(cm, function(v) paste(v, "and used")), "entered and used")
  expect_identical(vq_to_r(cm$events), c("enter", "exit -"))

  path <- tempfile(fileext = ".txt")
  on.exit(unlink(path))
  vq_with(vq_call("open", path, "w", convert = FALSE), function(fh) fh$write("written in R"))
  expect_identical(readLines(path, warn = FALSE), "written in R")
  fh <- vq_call("open", path, convert = FALSE)
  expect_identical(vq_with(fh, function(f) f$read()), "written in R")
  expect_true(fh$closed)
})

test_that("vq_with shows f's error to __exit__ and raises it again unless suppressed", {
  use_py_fixture("recording_cm")
  cases <- list(
    list(f = function(v) stop("an R failure"), exit = "exit RError: an R failure",
         class = "simpleError"),
    list(f = function(v) vq_eval("1 / 0"), exit = "exit ZeroDivisionError: division by zero",
         class = "vantorq_python_error"),
    list(f = function(v) vq_eval("{}['missing']"), exit = "exit KeyError: 'missing'",
         class = "vantorq_python_error")
  )
  for (case in cases) {
    cm <- vq_eval("WithRecorder()", convert = FALSE)
    err <- tryCatch(vq_with(cm, case$f), error = function(e) e)
    expect_s3_class(err, case$class)
    expect_identical(vq_to_r(cm$events), c("enter", case$exit))

    quiet <- vq_eval("WithRecorder(suppress=True)", convert = FALSE)
    expect_null(vq_with(quiet, case$f))
    expect_identical(vq_to_r(quiet$events), c("enter", case$exit))
  }
})

test_that("vq_with hands __exit__ an R error as vantorq.RError, the class R functions called from Python raise", {
  connect_python()
  vq_run(c("import vantorq",
           "class WithOnlyRErrors:",
           "    def __enter__(self):",
           "        return self",
           "    def __exit__(self, kind, value, tb):",
           "        self.seen = isinstance(value, vantorq.RError)",
           "        return self.seen"))
  cm <- vq_eval("WithOnlyRErrors()", convert = FALSE)
  expect_null(vq_with(cm, function(v) stop("an R failure")))
  expect_true(vq_to_r(cm$seen))
  cm <- vq_eval("WithOnlyRErrors()", convert = FALSE)
  expect_error(vq_with(cm, function(v) vq_eval("1 / 0")), "ZeroDivisionError",
               class = "vantorq_python_error")
  expect_false(vq_to_r(cm$seen))
  # An R function called from Python fails with the same class.
  fails <- vq_eval("lambda f: f()", convert = FALSE)
  cm <- vq_eval("WithOnlyRErrors()", convert = FALSE)
  expect_null(vq_with(cm, function(v) fails(function() stop("inside a call from Python"))))
  expect_true(vq_to_r(cm$seen))
})

test_that("vq_with exits when f leaves by a jump other than an error", {
  use_py_fixture("recording_cm")
  cm <- vq_eval("WithRecorder()", convert = FALSE)
  got <- withRestarts(vq_with(cm, function(v) invokeRestart("jump", "jumped")),
                      jump = function(x) x)
  expect_identical(got, "jumped")
  expect_identical(vq_to_r(cm$events), c("enter", "exit -"))
})

test_that("vq_with refuses objects that are not context managers, without entering", {
  connect_python()
  expect_error(vq_with(vq_eval("[1]", convert = FALSE), identity),
               "does not support the context manager protocol", class = "vantorq_python_error")
  expect_error(vq_with(1, identity), "context manager")
  vq_run(c("class WithBadEnter:",
           "    exited = False",
           "    def __enter__(self):",
           "        raise RuntimeError('no entry')",
           "    def __exit__(self, *a):",
           "        WithBadEnter.exited = True"))
  expect_error(vq_with(vq_eval("WithBadEnter()", convert = FALSE), identity), "no entry")
  expect_false(vq_eval("WithBadEnter.exited"))
})
