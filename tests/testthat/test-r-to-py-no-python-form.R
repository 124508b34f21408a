# An R value without a Python form is an R error naming its class, never a
# silent None, through the R interface and the low-level entry points alike.
# (R functions have one: Python callables, test-r_to_py-functions.R.)

test_that("values without a Python form are errors naming their class", {
  connect_python()
  if (!methods::isClass("NpfProbe")) methods::setClass("NpfProbe", representation(x = "numeric"))
  cases <- list(
    list(new.env(), "'environment'"),
    list(structure(new.env(), class = "npf_obj"), "'npf_obj'"),
    list(y ~ x, "'formula'"),
    list(quote(f(x)), "'call'"),
    list(quote(sym), "'name'"),
    list(methods::new("externalptr"), "'externalptr'"),
    list(methods::new("NpfProbe", x = 1), "'NpfProbe'"),
    list(expression(1 + 1), "expression")
  )
  for (case in cases) {
    info <- paste(class(case[[1]]), collapse = "/")
    expect_error(vq_set("npf_x", case[[1]]), case[[2]], fixed = TRUE, info = info)
    expect_error(vq_py(list(1, case[[1]])), case[[2]], fixed = TRUE, info = info)
    expect_error(vq_call("len", list(a = case[[1]])), case[[2]], fixed = TRUE, info = info)
    expect_error(.Call("r_set_py", "__main__", "npf_x", case[[1]], PACKAGE = "Vantorq"), case[[2]],
                 fixed = TRUE, info = info)
  }
  # A failed assignment leaves the earlier value.
  vq_set("npf_y", 1)
  expect_error(vq_set("npf_y", list(1, new.env())), "environment")
  expect_identical(vq_get("npf_y"), 1)
})

test_that("Python objects held in R still convert to themselves", {
  connect_python()
  f <- vq_eval("len", convert = FALSE)
  o <- vq_eval("object()", convert = FALSE)
  vq_set("npf_pair", list(f, o))
  expect_true(vq_eval("npf_pair[0] is len and type(npf_pair[1]) is object"))
})
