# Calling Python callables, reading and assigning variables.

call_obj <- function(name, args = list(), kwargs = list(), simplify = TRUE, convert = TRUE)
  .Call("py_call_obj", name, args, kwargs, simplify, convert, PACKAGE = "Vantorq")

test_that("py_call_obj passes positional and keyword arguments", {
  connect_python()
  vq_run(paste("def sig(*a, **k):", "    return [list(a), sorted(k.items())]", sep = "\n"))
  cases <- list(
    list(args = list(), kwargs = list(), expect = list(list(), list())),
    list(args = list(1, "b"), kwargs = list(), expect = list(list(1, "b"), list())),
    list(args = list(), kwargs = list(x = 1L), expect = list(list(), list(list("x", 1L)))),
    list(args = list(TRUE), kwargs = list(y = "z", x = 2), expect =
           list(list(TRUE), list(list("x", 2), list("y", "z"))))
  )
  for (case in cases)
    expect_identical(call_obj("sig", case$args, case$kwargs, simplify = FALSE), case$expect)
  # NULL and an empty list send no keyword dict at all
  vq_run("def nokw(*a, **k):\n    return k is None or len(k) == 0")
  expect_true(call_obj("nokw", list(1), NULL))
})

test_that("py_call_obj calls classes, methods by dotted name, and None results", {
  connect_python()
  vq_run(paste("class Box:", "    def __init__(self, v):", "        self.v = v",
               "    def twice(self):", "        return self.v * 2", sep = "\n"))
  vq_run("box = Box(21)")
  expect_identical(call_obj("box.twice"), 42L)
  h <- call_obj("Box", list(5), convert = FALSE)
  expect_s3_class(h, "PythonObject")
  expect_identical(h$type, "Box")
  expect_true(vq_eval(sprintf("__R__.namespace[%d].v == 5", h$id)))
  out <- capture.output(res <- call_obj("print", list("printed"), list(end = "!\n")))
  expect_null(res)
  expect_identical(out, "printed!")
  expect_identical(call_obj("len", list(list(1, 2, 3))), 3L)
})

test_that("py_call_obj reports the three failures as R errors", {
  connect_python()
  vq_run("def boom():\n    raise ValueError('boom')")
  vq_run("not_callable = 5")
  expect_error(call_obj("os.no_such_attr_zz"), "'os.no_such_attr_zz' could not be found!", fixed = TRUE)
  expect_error(call_obj("not_callable"), "'not_callable' is not callable!", fixed = TRUE)
  expect_error(call_obj("boom"), "error occured while calling 'boom'", fixed = TRUE)
  expect_identical(vq_last_error()$type, "ValueError")
  expect_identical(vq_eval("1 + 1"), 2L)
})

test_that("Test_Py_call_1_arg converts its argument and result", {
  connect_python()
  vq_run("def plus1(v):\n    return [x + 1 for x in v]")
  expect_identical(.Call("Test_Py_call_1_arg", "plus1", c(1L, 2L), PACKAGE = "Vantorq"), list(2L, 3L))
  vq_run("def boom1(v):\n    raise KeyError(v)")
  expect_error(.Call("Test_Py_call_1_arg", "boom1", 1, PACKAGE = "Vantorq"),
               "error occured while calling 'boom1'", fixed = TRUE)
})

test_that("get_py_obj with convert on and off", {
  connect_python()
  vq_run("gv = {'a': [1, 2]}")
  expect_identical(.Call("get_py_obj", "gv", TRUE, TRUE, PACKAGE = "Vantorq"), list(a = c(1L, 2L)))
  expect_identical(.Call("get_py_obj", "gv", FALSE, TRUE, PACKAGE = "Vantorq"), list(a = list(1L, 2L)))
  h <- .Call("get_py_obj", "gv", TRUE, FALSE, PACKAGE = "Vantorq")
  expect_s3_class(h, "PythonObject")
  expect_identical(h$type, "dict")
  expect_error(.Call("get_py_obj", "no_such_zz", TRUE, TRUE, PACKAGE = "Vantorq"),
               "'no_such_zz' could not be found!", fixed = TRUE)
  expect_error(.Call("get_py_obj", "gv", NA, TRUE, PACKAGE = "Vantorq"))
})

test_that("r_set_py and r_set_py_dict return codes", {
  connect_python()
  vq_run(paste("class Holder:", "    existing = 1", "h = Holder()", "d = {}", "lst = []",
               "class D(dict):", "    pass", "dsub = D()", sep = "\n"))
  set_py <- function(target, key, value) .Call("r_set_py", target, key, value, PACKAGE = "Vantorq")
  set_dict <- function(name, key, value) .Call("r_set_py_dict", name, key, value, PACKAGE = "Vantorq")
  expect_identical(set_py("__main__", "new_global", 1:3), 0L)
  expect_identical(vq_get("new_global"), 1:3)
  expect_identical(set_py("h", "missing_attr", 1), -1L)
  expect_false(vq_eval("hasattr(h, 'missing_attr')"))
  expect_identical(set_py("h", "existing", "replaced"), 0L)
  expect_identical(vq_get("h.existing"), "replaced")
  expect_identical(set_py("d", "k", 2), 0L)
  expect_identical(vq_get("d['k']"), 2)
  expect_identical(set_py("__R__.namespace", "rk", 1), 0L)
  expect_identical(set_py("dsub", "k", 1), -1L)  # a dict subclass: only attributes
  # A key that names an attribute of dict: the item is set, the read-only
  # attribute is refused.
  for (key in c("keys", "__doc__", "__class__")) {
    expect_identical(set_py("d", key, 7L), -1L, info = key)
    expect_identical(vq_eval(sprintf("d[%s]", deparse(key))), 7L, info = key)
  }
  expect_identical(set_py("d", "__dict__", 8L), 0L)
  expect_error(set_py("no_such_target_zz", "k", 1), "'no_such_target_zz' could not be found!", fixed = TRUE)

  expect_identical(set_dict("d", "k2", 3), 0L)
  expect_identical(vq_get("d['k2']"), 3)
  expect_identical(set_dict("d", 5L, "five"), 0L)
  expect_identical(vq_eval("d[5]"), "five")
  expect_identical(set_dict("lst", "k", 1), -2L)
  expect_identical(set_dict("dsub", "k", 1), -2L)
  expect_identical(set_dict("d", vq_hint(1:3, "list"), 1), -1L)  # unhashable key
  expect_identical(vq_last_error()$type, "TypeError")
  expect_error(set_dict("__main__", "k", 1), "'__main__' could not be found!", fixed = TRUE)
  expect_identical(vq_eval("1 + 1"), 2L)
})
