# vq_np_array() and vq_array_reshape().

test_that("vq_np_array makes arrays of the asked dtype whose elements sit where R has them", {
  use_py_fixture("numpy")
  m <- matrix(c(1L, 2L, 3L, 4L, 5L, 6L), 2)
  a3 <- array(as.double(1:24), 2:4)
  cases <- list(
    list(x = m, dtype = "float32", name = "float32"),
    list(x = m, dtype = "int32", name = "int32"),
    list(x = m, dtype = "uint8", name = "uint8"),
    list(x = m, dtype = "complex128", name = "complex128"),
    list(x = m, dtype = NULL, name = "int64"),
    list(x = a3, dtype = "int16", name = "int16"),
    list(x = c(TRUE, FALSE), dtype = "bool", name = "bool"),
    list(x = c(1, NA), dtype = "float32", name = "float32"),
    list(x = c(TRUE, NA), dtype = "float64", name = "float64"),
    list(x = matrix(c(TRUE, NA, FALSE, TRUE), 2), dtype = "complex128", name = "complex128"),
    list(x = c(-2^63, 2^62), dtype = "int64", name = "int64"),
    list(x = c("a", "bc"), dtype = "U", name = "str64"),
    list(x = c(1+2i, 3), dtype = "complex64", name = "complex64")
  )
  for (case in cases) for (order in c("C", "F")) {
    a <- vq_np_array(case$x, dtype = case$dtype, order = order)
    expect_s3_class(a, "Vantorq_Object")
    info <- vq_call("lambda a: [a.dtype.name, bool(a.flags.c_contiguous), bool(a.flags.f_contiguous), list(a.shape)]", a)
    expect_identical(info[[1]], case$name)
    if (length(dim(case$x)) > 1L) {
      expect_identical(info[[2]], order == "C")
      expect_identical(info[[3]], order == "F")
      expect_identical(as.integer(unlist(info[[4]])), dim(case$x))
    }
    # (int64 values past 2^53 come back as doubles, with a warning.)
    back <- suppressWarnings(vq_to_r(a))
    got <- as.vector(back)
    want <- as.vector(case$x)
    expect_identical(is.na(got), is.na(want))
    if (is.character(want)) expect_identical(got, want)
    else expect_equal(as.complex(got[!is.na(got)]), as.complex(want[!is.na(want)]))
    expect_identical(dim(back), dim(case$x))
  }
  # Element [i, j] in Python (from 0) is R's [i + 1, j + 1], for either order.
  for (order in c("C", "F")) {
    a <- vq_np_array(m, "int32", order)
    expect_identical(a[0L, 2L], m[1, 3])
    expect_identical(a[1L, 0L], m[2, 1])
  }
  held <- vq_np_array(vq_eval("[1, 2, 3]", convert = FALSE), "float64")
  expect_identical(vq_call("lambda a: a.dtype.name", held), "float64")
})

test_that("a dtype that cannot hold a value is a conversion error naming the first such element", {
  use_py_fixture("numpy")
  cases <- list(
    list(x = c(1, 300), dtype = "uint8", msg = "element \\[2\\] of x \\(300\\).*range"),
    list(x = c(-1L, 2L), dtype = "uint8", msg = "element \\[1\\] of x \\(-1\\).*range"),
    list(x = c(1, 2.5), dtype = "int32", msg = "element \\[2\\] of x \\(2.5\\).*fraction"),
    list(x = c(2^31, 1), dtype = "int32", msg = "element \\[1\\].*range"),
    list(x = c(0, 2^63), dtype = "int64", msg = "element \\[2\\].*range"),
    list(x = c(1L, NA), dtype = "int32", msg = "element \\[2\\] of x \\(NA\\)"),
    list(x = c(TRUE, NA), dtype = "bool", msg = "element \\[2\\] of x \\(NA\\)"),
    list(x = c(0, 2), dtype = "bool", msg = "element \\[2\\].*range"),
    list(x = c("a", NA), dtype = "U", msg = "element \\[2\\] of x \\(NA\\)"),
    list(x = c(1, 1e300), dtype = "float32", msg = "element \\[2\\].*range"),
    list(x = c(1, 2+1i), dtype = "float64", msg = "element \\[2\\].*complex"),
    list(x = matrix(c(1, 999, 2, 3), 2), dtype = "uint8", msg = "element \\[2, 1\\]"),
    # The first element in R's order, whatever the reason.
    list(x = matrix(c(1, 2, 0.5, NA), 2), dtype = "int8", msg = "element \\[1, 2\\].*fraction")
  )
  for (case in cases) {
    err <- tryCatch(vq_np_array(case$x, case$dtype), error = function(e) e)
    expect_s3_class(err, "vantorq_conversion_error")
    expect_s3_class(err, "vantorq_error")
    expect_identical(c(err$type, err$domain), c("ValueError", "vq_np_array"))
    expect_match(conditionMessage(err), case$msg)
    expect_match(conditionMessage(err), case$dtype, fixed = TRUE)
  }
  # Values that fit at the edges of a range.
  expect_identical(vq_to_r(vq_np_array(c(0, 255), "uint8")), c(0L, 255L))
  expect_identical(vq_to_r(vq_np_array(c(-2^31, 2^31 - 1), "int32")), c(-2147483648, 2147483647))
  expect_error(vq_np_array(list(1), "int32"), "R vector")
  expect_error(vq_np_array(1, "no_such_dtype"), class = "vantorq_python_error")
})

reshape_cases <- list(
  list(x = 1:6, dim = c(2, 3)),
  list(x = 1:6, dim = c(3, -1)),
  list(x = matrix(1:6, 2), dim = c(3, 2)),
  list(x = matrix(1:6, 2), dim = 6),
  list(x = array(1:24, 2:4), dim = c(4, 6)),
  list(x = array(1:24, 2:4), dim = c(3, 2, 4)),
  list(x = matrix(c(1.5, 2, 3, 4), 2), dim = c(1, -1, 2))
)

test_that("vq_array_reshape of R arrays gives numpy's reshape, in either order", {
  use_py_fixture("numpy")
  for (case in reshape_cases) for (order in c("C", "F")) {
    got <- vq_array_reshape(case$x, case$dim, order)
    want <- vq_call("lambda x, d, o: np.reshape(np.asarray(x), tuple(d), order=o)",
                    as_numpy(case$x), as.list(as.integer(case$dim)), order)
    if (length(dim(got)) == 1L) want <- array(want, length(want))
    expect_identical(unclass(got), unclass(want))
  }
  expect_identical(vq_array_reshape(1:6, c(2, 3), "F"), matrix(1:6, 2))
  # Character arrays too (row-major as numpy reshapes its string arrays).
  expect_identical(vq_array_reshape(letters[1:6], c(2, 3)), matrix(letters[1:6], 2, byrow = TRUE))
  expect_identical(vq_array_reshape(matrix(letters[1:6], 2), c(3, 2)),
                   matrix(c("a", "c", "e", "b", "d", "f"), 3, byrow = TRUE))
})

test_that("vq_array_reshape gives the peer's array_reshape results", {
  skip_if_no_python()
  skip_without_peer()
  skip_without_python_modules("numpy")
  # The peer embeds a Python of its own: it runs in a child process.
  child <- run_child({
    Sys.setenv(RETICULATE_PYTHON = python)
    lapply(cases, function(case) lapply(c("C", "F"), function(order)
      reticulate::array_reshape(case$x, case$dim, order = order)))
  }, cases = reshape_cases, python = test_python())
  peer <- expect_child_ok(child)
  for (k in seq_along(reshape_cases)) for (o in 1:2) {
    case <- reshape_cases[[k]]
    got <- vq_array_reshape(case$x, case$dim, c("C", "F")[[o]])
    expect_equal(as.vector(got), as.vector(peer[[k]][[o]]))
    expect_identical(as.integer(dim(got)), as.integer(dim(peer[[k]][[o]])))
  }
})

test_that("vq_array_reshape keeps a held numpy array in Python and checks the dimensions", {
  use_py_fixture("numpy")
  a <- vq_eval("np.arange(6)", convert = FALSE)
  r <- vq_array_reshape(a, c(-1, 2))
  expect_s3_class(r, "Vantorq_Object")
  expect_identical(vq_call("lambda r: r.tolist()", r, simplify = FALSE),
                   list(list(0L, 1L), list(2L, 3L), list(4L, 5L)))
  f <- vq_array_reshape(a, c(2, 3), "F")
  expect_identical(vq_to_r(f), matrix(0:5, 2))
  expect_error(vq_array_reshape(a, c(4, -1)), class = "vantorq_python_error")
  expect_error(vq_array_reshape(1:6, c(4, -1)), "cannot reshape")
  expect_error(vq_array_reshape(1:6, c(4, 2)), "cannot reshape")
  expect_error(vq_array_reshape(1:6, c(-1, -1)), "one of them may be -1")
  expect_error(vq_array_reshape(1:6, 2.5), "whole numbers")
  expect_error(vq_array_reshape(data.frame(a = 1), 1), "R vector")
})
