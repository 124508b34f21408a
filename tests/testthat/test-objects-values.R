# Held Python objects as R values: the mapping rule of $ and [[, and the
# as.*() and dim() methods that convert the object first.

test_that("$ and [[ on a mapping read the item when the key exists, else the attribute", {
  connect_python()
  d <- vq_eval("{'a': 1, 'keys': 'an item', 'nested': {'b': [1, 2]}}", convert = FALSE)
  expect_identical(d$a, 1L)
  expect_identical(d[["a"]], 1L)
  expect_identical(d$keys, "an item")          # the item shadows the method
  expect_identical(d$nested, list(b = 1:2))
  plain <- vq_eval("{'a': 1}", convert = FALSE)
  expect_s3_class(plain$keys, "Vantorq_Object")  # no item "keys": the method
  expect_identical(vq_iterate(plain$keys()), list("a"))
  expect_error(plain$missing_name, "AttributeError", class = "vantorq_python_error")
  # Other mappings than dict follow the same rule.
  od <- vq_eval("__import__('collections').OrderedDict(x=5)", convert = FALSE)
  expect_identical(od$x, 5L)
  proxy <- vq_eval("__import__('types').MappingProxyType({'y': 6})", convert = FALSE)
  expect_identical(proxy$y, 6L)
  expect_identical(proxy[["y"]], 6L)
  # Asking does not make items: a defaultdict stays empty.
  dd <- vq_eval("__import__('collections').defaultdict(list)", convert = FALSE)
  expect_error(dd$absent, "AttributeError", class = "vantorq_python_error")
  expect_identical(length(dd), 0L)
  # A mapping class of the user's own.
  vq_run(c("import collections.abc",
           "class ValuesOwnMapping(collections.abc.Mapping):",
           "    label = 'attribute'",
           "    def __getitem__(self, k):",
           "        if k == 'label':",
           "            return 'item'",
           "        raise KeyError(k)",
           "    def __iter__(self):",
           "        return iter(['label'])",
           "    def __len__(self):",
           "        return 1"))
  own <- vq_eval("ValuesOwnMapping()", convert = FALSE)
  expect_identical(own$label, "item")
  expect_identical(own$get("label"), "item")
  # Objects that are not mappings: attributes only.
  vq_run("class ValuesNotMapping:\n    a = 'attribute'\n    def __getitem__(self, k):\n        return 'item'")
  nm <- vq_eval("ValuesNotMapping()", convert = FALSE)
  expect_identical(nm$a, "attribute")
  expect_identical(nm[["a"]], "attribute")
})

test_that("$<- and [[<- on a mapping assign items; on other objects attributes", {
  connect_python()
  d <- vq_eval("{}", convert = FALSE)
  d$x <- 1L
  d[["y"]] <- "two"
  expect_identical(vq_to_r(d), list(x = 1L, y = "two"))
  expect_false(vq_call("hasattr", d, "x"))
  vq_run("class ValuesPlain:\n    pass")
  p <- vq_eval("ValuesPlain()", convert = FALSE)
  p$x <- 3L
  p[["y"]] <- 4L
  expect_identical(vq_call("vars", p), list(x = 3L, y = 4L))
  # A read-only mapping refuses, as in Python.
  proxy <- vq_eval("__import__('types').MappingProxyType({})", convert = FALSE)
  expect_error(proxy$z <- 1, "TypeError", class = "vantorq_python_error")
})

test_that("as.*() convert the held object and apply to its R value", {
  connect_python()
  skip_without_python_modules(c("numpy", "pandas"))
  obj <- function(expr) vq_eval(expr, convert = FALSE)
  np2x3 <- "__import__('numpy').arange(6).reshape(2, 3)"
  cases <- list(
    list(f = as.list, expr = "{'a': 1, 'b': 'x'}", want = list(a = 1L, b = "x")),
    list(f = as.list, expr = "[1, 2]", want = list(1L, 2L)),
    list(f = as.list, expr = "__import__('numpy').array([1.5, 2.5])", want = list(1.5, 2.5)),
    list(f = as.vector, expr = "(1, 2, 3)", want = 1:3),
    list(f = as.numeric, expr = "[1, 2]", want = c(1, 2)),
    list(f = as.double, expr = "__import__('numpy').array([1, 2], dtype='int32')", want = c(1, 2)),
    list(f = as.integer, expr = "[1.0, 2.9]", want = 1:2),
    list(f = as.logical, expr = "[1, 0]", want = c(TRUE, FALSE)),
    list(f = as.matrix, expr = np2x3, want = matrix(0:5, 2, 3, byrow = TRUE)),
    list(f = function(x) as.vector(x, "character"), expr = "[1, 2]", want = c("1", "2")),
    list(f = as.data.frame, expr = "{'a': [1, 2], 'b': ['x', 'y']}",
         want = data.frame(a = 1:2, b = c("x", "y"))),
    list(f = as.data.frame, expr = "__import__('pandas').DataFrame({'v': [1.5, 2.5]})",
         want = data.frame(v = c(1.5, 2.5)))
  )
  for (case in cases) {
    got <- case$f(obj(case$expr))
    if (is.double(case$want) && is.integer(got)) got <- as.double(got)
    expect_equal(got, case$want, info = case$expr, ignore_attr = is.data.frame(case$want))
  }
  # Iterables without an R form are walked by as.list(); lapply() too.
  vq_run("def values_gen():\n    yield 'p'\n    yield 'q'")
  expect_identical(as.list(obj("values_gen()")), list("p", "q"))
  expect_identical(lapply(obj("range(3)"), function(v) v * 2L), list(0L, 2L, 4L))
})

test_that("as.character() stays str() and length() stays len()", {
  connect_python()
  x <- vq_eval("[1, 2, 3]", convert = FALSE)
  expect_identical(as.character(x), "[1, 2, 3]")
  expect_identical(length(x), 3L)
  expect_identical(length(vq_eval("{'a': 1, 'b': 2}", convert = FALSE)), 2L)
})

test_that("dim() gives the R form's dimensions, from the shape where there is one", {
  connect_python()
  skip_without_python_modules(c("numpy", "pandas"))
  cases <- list(
    list(expr = "__import__('numpy').zeros((2, 3))", want = c(2L, 3L)),
    list(expr = "__import__('numpy').zeros((2, 3, 4))", want = c(2L, 3L, 4L)),
    list(expr = "__import__('numpy').zeros(5)", want = NULL),
    list(expr = "__import__('pandas').DataFrame({'a': [1, 2, 3], 'b': [4, 5, 6]})", want = c(3L, 2L)),
    list(expr = "__import__('pandas').Series([1, 2])", want = NULL),
    list(expr = "__import__('numpy').array([(1, 2.0)], dtype=[('i', 'i4'), ('f', 'f8')])",
         want = c(1L, 2L)),
    list(expr = "[1, 2]", want = NULL),
    list(expr = "__import__('math')", want = NULL)
  )
  for (case in cases)
    expect_identical(dim(vq_eval(case$expr, convert = FALSE)), case$want, info = case$expr)
  # Objects of other types are converted to find out: the Python form of
  # an R matrix is a matrix again.
  expect_identical(dim(vq_py(matrix(1:6, 2))), c(2L, 3L))
  m <- vq_eval("__import__('numpy').zeros((4, 2))", convert = FALSE)
  expect_identical(c(nrow(m), ncol(m)), c(4L, 2L))
})

test_that("objects without an R form are an error for the as.*() methods", {
  connect_python()
  math <- vq_import("math")
  for (f in list(as.numeric, as.integer, as.vector, as.matrix, as.data.frame))
    expect_error(f(math), "type 'module' has no R form", class = "vantorq_conversion_error")
  # as.logical() is Python's truth for such an object.
  expect_true(as.logical(math))
  expect_error(as.list(math), "not iterable", class = "vantorq_python_error")
})
