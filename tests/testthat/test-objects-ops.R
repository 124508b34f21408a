# Python objects behave like R values: R's operators apply Python's,
# summary(), str(), as.logical(), vq_has() and vq_del().

test_that("every member of R's Ops group applies Python's operator", {
  connect_python()
  seven <- vq_eval("7", convert = FALSE)
  cases <- list(
    list(function(x) x + 2L, 9L), list(function(x) x - 2L, 5L), list(function(x) x * 2L, 14L),
    list(function(x) x / 2L, 3.5), list(function(x) x^2L, 49L), list(function(x) x %% 3L, 1L),
    list(function(x) x %/% 2L, 3L), list(function(x) x == 7L, TRUE), list(function(x) x != 7L, FALSE),
    list(function(x) x < 8L, TRUE), list(function(x) x <= 6L, FALSE), list(function(x) x > 8L, FALSE),
    list(function(x) x >= 7L, TRUE), list(function(x) x & 3L, 3L), list(function(x) x | 8L, 15L),
    list(function(x) !x, FALSE), list(function(x) -x, -7L), list(function(x) +x, 7L),
    # The R value on the left, and a plain double (Python's float).
    list(function(x) 10L - x, 3L), list(function(x) 2^x, 128), list(function(x) -15L %/% x, -3L),
    list(function(x) -15L %% x, 6L))
  for (case in cases)
    expect_identical(case[[1]](seven), case[[2]], info = deparse(body(case[[1]])))
  # Both operands Python objects; strings and lists use Python's meaning.
  expect_identical(seven * vq_eval("3", convert = FALSE), 21L)
  expect_identical(vq_eval("'ab'", convert = FALSE) * 2L, "abab")
  expect_identical(vq_eval("[1]", convert = FALSE) + list(2L), c(1L, 2L))
  expect_error(vq_eval("object()", convert = FALSE) + 1, class = "builtins.TypeError")
})

test_that("numpy and pandas objects operate element-wise; ! is logical_not", {
  connect_python()
  skip_without_python_modules(c("numpy", "pandas"))
  np <- vq_import("numpy")
  pd <- vq_import("pandas")
  a <- vq_call(np$arange, 3L, convert = FALSE)
  expect_identical(a * 2, c(0, 2, 4))
  expect_identical(a^2L, c(0L, 1L, 4L))
  expect_identical(!a, c(TRUE, FALSE, FALSE))
  expect_identical(a == 1L, c(FALSE, TRUE, FALSE))
  expect_identical((a > 0L) & (a < 2L), c(FALSE, TRUE, FALSE))
  expect_identical(a + c(10L, 20L, 30L), c(10L, 21L, 32L))
  s <- vq_call(pd$Series, c(TRUE, FALSE), convert = FALSE)
  expect_identical(unname(!s), c(FALSE, TRUE))
})

test_that("as.logical(), summary() and str() of objects with and without an R form", {
  connect_python()
  obj <- vq_eval("object()", convert = FALSE)
  empty <- vq_eval("set()", convert = FALSE)
  d <- vq_eval("{'a': 1, 'b': [1.5, 2.5]}", convert = FALSE)
  expect_true(as.logical(obj))
  expect_false(as.logical(empty))
  expect_identical(as.logical(vq_eval("[1, 0]", convert = FALSE)), c(TRUE, FALSE))
  expect_identical(summary(d), summary(list(a = 1L, b = c(1.5, 2.5))))
  expect_identical(summary(vq_eval("[1.5, 2.5]", convert = FALSE)), summary(c(1.5, 2.5)))
  expect_identical(as.character(summary(empty)), "Python object of type 'set', len() 0")
  expect_identical(as.character(summary(obj)), "Python object of type 'object', without len()")
  expect_identical(capture.output(str(d)), "<Python dict> {'a': 1, 'b': [1.5, 2.5]}")
  vq_run("class OpsMultiline:\n    def __repr__(self):\n        return 'first\\n   second'")
  expect_identical(capture.output(str(vq_eval("OpsMultiline()", convert = FALSE))),
                   "<Python OpsMultiline> first second")
})

test_that("vq_has() and vq_del() follow the rule of $; other keys are items", {
  connect_python()
  vq_run(paste("class OpsMap(dict):\n    tag = 'attr'",
               "class OpsObj:\n    def __init__(self):\n        self.field = 1", sep = "\n"))
  m <- vq_eval("OpsMap(a=1, keys=2)", convert = FALSE)
  o <- vq_eval("OpsObj()", convert = FALSE)
  l <- vq_eval("[10, 20]", convert = FALSE)
  cases <- list(list(m, "a", TRUE), list(m, "tag", TRUE), list(m, "values", TRUE),
                list(m, "zz", FALSE), list(o, "field", TRUE), list(o, "nothing", FALSE),
                list(l, 1, TRUE), list(l, 2, FALSE), list(l, "append", TRUE),
                list(vq_eval("{1: 'x'}", convert = FALSE), 1, TRUE))
  for (case in cases)
    expect_identical(vq_has(case[[1]], case[[2]]), case[[3]], info = format(case[[2]]))
  # On a mapping with the key, the item goes; its attribute stays.
  vq_del(m, "keys")
  expect_identical(vq_eval("OpsMap.keys is dict.keys"), TRUE)
  expect_false(vq_has(vq_eval("OpsMap(a=1)", convert = FALSE), "zz"))
  expect_identical(vq_to_r(m), list(a = 1L))
  vq_del(o, "field")
  expect_false(vq_has(o, "field"))
  vq_del(l, 0)
  expect_identical(vq_to_r(l), 20L)
  expect_error(vq_del(o, "nothing"), class = "builtins.AttributeError")
  expect_error(vq_has(1, "a"), "must be a Python object")
})
