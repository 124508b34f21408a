# Steering conversion: type hints and the conversion options.

test_that("the hint helpers add hint words that choose the Python form", {
  connect_python()
  expect_identical(comment(vq_hint(1:3, "tuple", "numpy")), c("tuple", "numpy"))
  expect_identical(comment(vq_hint(vq_hint(1, "tuple"), "tuple", "int")), c("tuple", "int"))
  expect_error(vq_hint(1, 2), "character")
  cases <- list(
    list(as_numpy(c(1, 2, 3)), "type(api_h).__module__ + '.' + type(api_h).__name__", "numpy.ndarray"),
    list(as_numpy(matrix(1:6, 2)), "api_h.shape", c(2L, 3L)),
    list(as_tuple(list(1L, "a")), "type(api_h).__name__", "tuple"),
    list(as_pandas(data.frame(a = 1:2, b = c("x", "y"))), "list(api_h.columns)", c("a", "b")),
    list(as_scipy(matrix(c(0, 1, 0, 2), 2)), "(api_h.format, api_h.nnz)", list("csr", 2L)),
    list(as_scipy(matrix(c(0, 1, 0, 2), 2), format = "coo"), "api_h.format", "coo")
  )
  for (case in cases) {
    vq_set("api_h", case[[1]])
    expect_identical(vq_eval(case[[2]]), case[[3]], label = case[[2]])
  }
  expect_error(as_pandas(1:3), "data frame")
  expect_error(as_scipy(matrix(0, 1, 1), format = "xyz"), "should be one of")
})

test_that("vq_options() reads all options and sets some, returning the old values invisibly", {
  all <- vq_options()
  expect_named(all, c("int_to_long", "character_to_unicode", "vector_to_list", "numpy_default"))
  res <- withVisible(vq_options(vector_to_list = TRUE, int_to_long = FALSE))
  on.exit(vq_options(all))
  expect_false(res$visible)
  expect_identical(res$value, all[c("int_to_long", "vector_to_list")])
  expect_true(vq_options()$vector_to_list)
  expect_false(vq_options()$int_to_long)
  vq_options(res$value)
  expect_identical(vq_options(), all)
  expect_error(vq_options(vector_to_list = NA), "TRUE or FALSE")
  connect_python()
  old <- vq_options(vector_to_list = TRUE)
  vq_set("api_opt", 5)
  vq_options(old)
  expect_identical(vq_eval("isinstance(api_opt, list)"), TRUE)
})
