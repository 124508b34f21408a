# vq_py_iterator() and vq_class(): Python objects made of R functions.

test_that("vq_py_iterator is walked by Python's for loops and list(), and stays exhausted", {
  connect_python()
  counter <- function(n, completed = NULL) {
    calls <- 0L
    f <- function() {
      calls <<- calls + 1L
      if (calls > n) completed else calls
    }
    list(it = vq_py_iterator(f, completed), calls = function() calls)
  }
  k <- counter(3L)
  expect_identical(vq_call("list", k$it), 1:3)
  expect_identical(vq_call("list", k$it), list())
  expect_identical(k$calls(), 4L)                # never called after the end
  k <- counter(4L)
  expect_identical(vq_call("lambda it: sum(x for x in it)", k$it), 10L)
  # Another end marker; NULL is then an element (None).
  k <- counter(2L, completed = "done")
  expect_identical(vq_call("lambda it: [x for x in it]", k$it), 1:2)
  it <- vq_py_iterator(function() NULL, completed = FALSE)
  expect_identical(vq_call("lambda it: [next(it), next(it)]", it, simplify = FALSE), list(NULL, NULL))
  expect_identical(vq_call("lambda it: iter(it) is it", it), TRUE)
})

test_that("an R error in the iterator's function is a Python exception", {
  connect_python()
  it <- vq_py_iterator(function() stop("no more data"))
  err <- tryCatch(vq_call("list", it), error = function(e) e)
  expect_s3_class(err, "vantorq_python_error")
  expect_match(conditionMessage(err), "no more data")
  expect_error(vq_py_iterator(42), "function")
})

test_that("vq_class makes a class whose methods are R functions called with self held", {
  connect_python()
  Counter <- vq_class("Counter", list(
    `__init__` = function(self, n) { self$n <- n; NULL },
    inc = function(self, by = 1L) { self$n <- self$n + by; self$n },
    `__len__` = function(self) self$n,
    kind = "counter"))
  expect_true(is.function(Counter))
  k <- Counter(5L)
  expect_identical(k$inc(), 6L)
  expect_identical(k$inc(by = 4L), 10L)
  expect_identical(length(k), 10L)
  expect_identical(k$kind, "counter")
  info <- vq_call("lambda c: [c.__name__, c.__qualname__, c.__module__, c.inc.__qualname__]", Counter)
  expect_identical(info, c("Counter", "Counter", "__main__", "Counter.inc"))
  expect_false(vq_eval("'Counter' in globals()"))
  # Python code calls the methods, as a library calling back would.
  expect_identical(vq_call("lambda k: [k.inc(), k.inc(2), len(k)]", k), c(11L, 13L, 13L))
})

test_that("vq_class passes self unconverted where it has an R form, and derives from bases", {
  connect_python()
  Bag <- vq_class("Bag", list(
    add = function(self, key, value) { self[key] <- value; class(self)[[1]] },
    size = function(self) length(self)), bases = list(vq_eval("dict")))
  # An instance of a dict subclass converts to a list: it is kept in Python.
  expect_identical(Bag(), setNames(list(), character(0)))
  b <- vq_call(Bag, convert = FALSE)
  expect_identical(b$add("x", 1L), "Vantorq_Object")
  expect_identical(vq_call("lambda b: (isinstance(b, dict), dict(b), b.size())", b),
                   list(TRUE, list(x = 1L), 1L))
  Base <- vq_class("Base", list(hello = function(self) "from the base"))
  Child <- vq_class("Child", list(), bases = list(Base))
  expect_identical(Child()$hello(), "from the base")
})

test_that("vq_class refuses what it cannot make a class of", {
  connect_python()
  expect_error(vq_class("A", list(function(self) 1)), "distinct names")
  expect_error(vq_class("A", list(f = function(self) 1, f = function(self) 2)), "distinct names")
  expect_error(vq_class("A", list(), bases = list("dict")), "Python classes")
  expect_error(vq_class(c("A", "B"), list()), "single string")
  boom <- vq_class("Boom", list(go = function(self) stop("R said no")))
  err <- tryCatch(boom()$go(), error = function(e) e)
  expect_s3_class(err, "vantorq_python_error")
  expect_match(conditionMessage(err), "R said no")
})
