# vq_save() and vq_load(): pickle files.

test_that("vq_save and vq_load carry R values and held objects through a pickle file", {
  connect_python()
  path <- tempfile(fileext = ".pkl")
  on.exit(unlink(path))
  values <- list(list(a = 1:3, b = "text"), 2.5, c("x", "y"), matrix(c(1, 2, 3, 4), 2), NULL)
  for (v in values) {
    expect_identical(vq_save(v, path), path)
    expect_identical(vq_load(path), v)
  }
  d <- vq_dict(keys = list(1L, c(2L, 3L)), values = list("one", "pair"))
  vq_save(d, path)
  back <- vq_load(path, convert = FALSE)
  expect_s3_class(back, "Vantorq_Object")
  expect_identical(format(back), "{1: 'one', (2, 3): 'pair'}")
  # The highest protocol.
  expect_identical(vq_eval(sprintf(
    "__import__('pathlib').Path(%s).read_bytes()[1] == __import__('pickle').HIGHEST_PROTOCOL",
    encodeString(enc2utf8(path), quote = "'"))), TRUE)
})

test_that("what pickle cannot write or read is an R error", {
  connect_python()
  path <- tempfile(fileext = ".pkl")
  on.exit(unlink(path))
  expect_error(vq_save(vq_eval("lambda: 1"), path), class = "vantorq_python_error")
  expect_error(vq_load(tempfile()), "no file")
  writeLines("not a pickle", path)
  expect_error(vq_load(path), class = "vantorq_python_error")
})
