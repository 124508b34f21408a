# Running statements, evaluating expressions, the variables a block assigns,
# reading and assigning variables and calling callables.

test_that("vq_run() runs statements in __main__, shows their output and returns NULL", {
  connect_python()
  out <- capture.output(res <- withVisible(vq_run(c("api_a = 6", "print(api_a * 7)"))))
  expect_identical(out, "42")
  expect_false(res$visible)
  expect_null(res$value)
  expect_identical(vq_get("api_a"), 6L)
  expect_error(vq_run(1), "character")
})

test_that("vq_eval() converts, simplifies and keeps objects as asked", {
  connect_python()
  cases <- list(
    list("1 + 1", TRUE, 2L),
    list("[1, 2, 3]", TRUE, 1:3),
    list("[1, 2, 3]", FALSE, list(1L, 2L, 3L)),
    list("(1.5, None)", TRUE, c(1.5, NA)),
    list("{'a': 1, 'b': 'x'}", TRUE, list(a = 1L, b = "x")),
    list("None", TRUE, NULL)
  )
  for (case in cases)
    expect_identical(vq_eval(case[[1]], simplify = case[[2]]), case[[3]], label = case[[1]])
  obj <- vq_eval("[1, 2]", convert = FALSE)
  expect_s3_class(obj, "Vantorq_Object")
  expect_identical(format(obj), "[1, 2]")
})

test_that("vq_exec() returns the variables a block assigned and merges them as asked", {
  connect_python()
  vq_run("api_g = 'global'")
  expect_identical(vq_exec("api_x = 1\napi_y = api_x + 1"), list(api_x = 1L, api_y = 2L))
  expect_identical(vq_get("api_y"), 2L)
  expect_identical(vq_exec("api_z = 5", merge = FALSE), list(api_z = 5L))
  expect_false(vq_eval("'api_z' in globals()"))
  vq_exec("api_g = 'local'", override = FALSE)
  expect_identical(vq_get("api_g"), "global")
  vq_exec("api_g = 'local'")
  expect_identical(vq_get("api_g"), "local")
  expect_null(vq_exec("pass"))
  # Unconverted, the result is the dictionary of the block's variables.
  vars <- vq_exec("api_o = object()", convert = FALSE)
  expect_identical(vars["api_o"]$`__class__`$`__name__`, "object")
})

test_that("vq_set() assigns globals, attributes of named objects and items of dicts", {
  connect_python()
  vq_set("api_v", list(a = 1, b = "s"))
  expect_identical(vq_eval("api_v == {'a': 1.0, 'b': 's'}"), TRUE)
  res <- withVisible(vq_set("api_v", 1:3))
  expect_false(res$visible)
  expect_identical(res$value, 1:3)
  vq_run("class Api_NS: pass\napi_ns = Api_NS()\napi_d = {}")
  vq_set("field", "f", target = "api_ns")
  vq_set("key", 2L, target = "api_d")
  expect_identical(vq_eval("(api_ns.field, api_d['key'])"), list("f", 2L))
  d <- vq_get("api_d", convert = FALSE)
  vq_set("other", TRUE, target = d)
  expect_identical(vq_eval("api_d['other']"), TRUE)
  vq_run("import collections\napi_od = collections.OrderedDict()")
  vq_set("k", 1L, target = "api_od")
  expect_identical(vq_eval("api_od['k']"), 1L)
  expect_error(vq_set(c("a", "b"), 1), "single string")
  expect_error(vq_set("x", 1, target = 42), "must name a Python object")
})

test_that("vq_call() passes unnamed arguments by position and named ones as keywords", {
  connect_python()
  vq_run("def api_f(a, b=0, *rest, **kw):\n    return [a, b, list(rest), sorted(kw)]")
  expect_identical(vq_call("api_f", 1L), list(1L, 0L, list(), list()))
  expect_identical(vq_call("api_f", 1L, 2L, 3L, z = 1, y = 2),
                   list(1L, 2L, 3L, c("y", "z")))
  expect_identical(vq_call("api_f", b = 5L, a = 4L), list(4L, 5L, list(), list()))
  f <- vq_get("api_f", convert = FALSE)
  expect_identical(vq_call(f, "x")[[1]], "x")
  expect_s3_class(vq_call("dict", a = 1, convert = FALSE), "Vantorq_Object")
  expect_identical(vq_call("sorted", list(3, 1, 2), reverse = TRUE), c(3, 2, 1))
  expect_error(vq_call(function() 1), "must name a Python callable")
  # A call made for its effect gives None, invisibly.
  l <- vq_eval("[]", convert = FALSE)
  res <- withVisible(l$append(1L))
  expect_false(res$visible)
  expect_null(res$value)
  expect_true(withVisible(vq_call("len", list()))$visible)
  expect_false(withVisible(vq_call(l$clear))$visible)
})

test_that("numbers come back alike from vq_eval(), vq_get() and a held call, at the ends of R's integers", {
  connect_python()
  vq_run("def eval_ident(x): return x")
  ident <- vq_get("eval_ident", convert = FALSE)
  cases <- list("0" = 0L, "-1" = -1L, "2147483647" = 2147483647L, "-2147483647" = -2147483647L,
                "2147483648" = 2147483648, "-2147483648" = -2147483648, "1.5" = 1.5,
                "float('nan')" = NaN, "-0.0" = -0, "True" = TRUE, "1e308 * 10" = Inf)
  for (text in names(cases)) {
    expect_identical(vq_eval(text), cases[[text]], label = text)
    expect_identical(vq_get(text), cases[[text]], label = text)
    expect_identical(ident(vq_eval(text, convert = FALSE)), cases[[text]], label = text)
    expect_identical(vq_call(ident, vq_eval(text, convert = FALSE)), cases[[text]], label = text)
  }
  # Beyond what a double holds exactly: a double, with a warning.
  expect_warning(expect_identical(vq_eval("2**60 + 1"), 2^60), "rounded|exact|precision")
  expect_warning(expect_identical(ident(vq_eval("2**60 + 1", convert = FALSE)), 2^60),
                 "rounded|exact|precision")
})
