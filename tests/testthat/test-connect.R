# Connecting: on first use, by vq_connect(), and refusing another Python.

test_that("every function connects on first use with the defaults", {
  skip_if_no_python()
  skip_if_not_installed("callr")
  firsts <- list(
    eval = function() Vantorq::vq_eval("1 + 1"),
    import = function() Vantorq::vq_import("math")$sqrt(16),
    call = function() Vantorq::vq_call("len", list(1, 2)),
    py = function() Vantorq::vq_to_r(Vantorq::vq_py(c(2.5, 3)))
  )
  expected <- list(eval = 2L, import = 4, call = 2L, py = c(2.5, 3))
  for (name in names(firsts)) {
    got <- callr::r(function(first) {
      before <- Vantorq::vq_is_connected()
      value <- first()
      list(before = before, value = value, after = Vantorq::vq_is_connected())
    }, args = list(first = firsts[[name]]), env = c(callr::rcmd_safe_env(),
                                                    VANTORQ_PYTHON = test_python()))
    expect_false(got$before, label = name)
    expect_identical(got$value, expected[[name]], label = name)
    expect_true(got$after, label = name)
  }
})

test_that("vq_info() describes the Python in use and prints one field a line", {
  connect_python()
  info <- vq_info()
  expect_s3_class(info, "vq_info")
  expect_identical(info$executable, Vantorq:::.vq$python$executable)
  out <- capture.output(res <- withVisible(print(info)))
  expect_false(res$visible)
  expect_match(out[[1]], "^Python 3\\.")
  expect_true(any(grepl(info$library, out, fixed = TRUE)))
})

test_that("connecting again to the Python in use is quiet; another one is an error naming both", {
  connect_python()
  expect_silent(vq_connect(python = vq_info()$executable))
  other <- tempfile("python-")
  file.create(other)
  on.exit(unlink(other))
  err <- tryCatch(vq_connect(python = other), error = identity)
  expect_match(conditionMessage(err), vq_info()$executable, fixed = TRUE)
  expect_match(conditionMessage(err), other, fixed = TRUE)
  expect_match(conditionMessage(err), "needs a new R session")
  expect_error(vq_connect(python = "/no/such/python3"), "needs a new R session")
  expect_true(vq_is_connected())
})

test_that("asking for other optional libraries once connected warns", {
  connect_python()
  expect_warning(vq_connect(numpy = FALSE), "numpy = TRUE.*new R session")
  expect_silent(vq_connect())
})
