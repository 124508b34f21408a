# Python container objects alive after a full collection.

# Every test here needs the test Python.
skip_if_no_python()

live_objects <- function() {
  vq_run("import gc\ngc.collect()")
  as.integer(py_text("len(gc.get_objects())"))
}

nested <- list(
  a = 1:3, b = list("x", c(p = 1.5, q = NA), NULL, TRUE, list(deep = list(factor(c("u", "v"))))),
  m = matrix(c(1, 2, 3, 4), 2, dimnames = list(c("r1", "r2"), NULL)),
  t = structure(list(1L, "z"), comment = "tuple"),
  df = data.frame(u = 1:2, v = c("s", "t")),
  s = structure(list(i = 1:2, j = 2:1, v = c(1, 2), nrow = 2L, ncol = 2L, dimnames = NULL),
                class = "simple_triplet_matrix"))
# Fails at its last component, after everything before it was built.
failing <- c(nested, list(z = list(1, as.raw(1:3))))

# A leak of even one object per conversion would show as 10,000; the bound
# leaves room for objects that other parts of the process create meanwhile
# (caches filled once, threads of earlier tests finishing).
leak_bound <- 500

repeat_conversion <- function(x, times = 10000) {
  for (k in seq_len(times)) tryCatch(r2py(x, "leak_probe"), error = function(e) NULL)
}

test_that("converting a nested value many times leaves no Python objects behind", {
  repeat_conversion(nested, 5)  # warm the helpers' caches
  before <- live_objects()
  repeat_conversion(nested)
  expect_lte(abs(live_objects() - before), leak_bound)
})

test_that("conversions that fail halfway release what they built", {
  expect_error(r2py(failing), "in r_to_py_vector expected vector", fixed = TRUE)
  repeat_conversion(failing, 5)
  before <- live_objects()
  repeat_conversion(failing)
  expect_lte(abs(live_objects() - before), leak_bound)

  # The same when a Python helper raises in the middle of the conversion.
  with_helper("tlist_unicode", "lambda v: 1 / 0", {
    expect_error(r2py(nested), "ZeroDivisionError", fixed = TRUE)
    repeat_conversion(nested, 5)
    before <- live_objects()
    repeat_conversion(nested)
    after <- live_objects()
  })
  expect_lte(abs(after - before), leak_bound)
})
