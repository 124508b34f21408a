# Cached compiled code and the one-call path for held callables behave as
# the uncached paths do.

test_that("cached compiled code still sees redefined names and repeats side effects", {
  connect_python()
  vq_run("def fp_h():\n    return 1")
  expect_identical(vq_eval("fp_h()"), 1L)
  vq_run("def fp_h():\n    return 2")
  expect_identical(vq_eval("fp_h()"), 2L)
  vq_run("fp_count = 0")
  for (i in 1:3) vq_run("fp_count += 1")
  expect_identical(vq_get("fp_count"), 3L)
  expect_error(vq_eval("1 +"), class = "vantorq_python_error")
  expect_error(vq_eval("1 +"), class = "vantorq_python_error")
})

test_that("held callables and vq_call split named and unnamed arguments", {
  connect_python()
  vq_run("def fp_args(*a, **k):\n    return [list(a), sorted(k.items())]")
  f <- vq_get("fp_args", convert = FALSE)
  expect_identical(f(), list(list(), list()))
  expect_identical(vq_call(f, 1, b = "x", 2), list(c(1, 2), list(c("b", "x"))))
  expect_identical(vq_call("fp_args", a = 1L), list(list(), list(list("a", 1L))))
})
