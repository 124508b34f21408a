# Matrices and arrays sent from R without a hint are numpy arrays and data
# frames pandas DataFrames (vq_options(numpy_default = TRUE), the default).
# With the option off they are the helper namespace's shapes, which numpy
# and scipy read as arrays of R's dims, element order and element type.

test_that("numpy and scipy functions compute on R matrices and arrays sent without a hint", {
  connect_python()
  skip_without_python_modules(c("numpy", "scipy"))
  vq_run("import numpy as np_np, scipy.cluster.vq as np_vq")
  local_helper_shapes()
  m <- matrix(c(1.5, 2, 3, 4, 5, 6), 2)
  vq_set("np_m", m)
  expect_identical(vq_eval("type(np_m).__name__"), "Vantorq.matrix")
  cases <- list(
    list("np_np.mean(np_m, axis=0).tolist()", colMeans(m)),
    list("np_np.mean(np_m, axis=1).tolist()", rowMeans(m)),
    list("np_np.dot(np_m, np_np.ones(3)).tolist()", rowSums(m)),
    list("np_np.asarray(np_m).shape", c(2L, 3L)),
    list("float(np_np.asarray(np_m)[1, 2])", m[2, 3]),
    list("np_np.transpose(np_m).tolist()", lapply(seq_len(ncol(m)), function(j) m[, j]))
  )
  for (case in cases) expect_equal(vq_eval(case[[1]]), case[[2]], info = case[[1]])

  sq <- matrix(c(2, 1, 1, 3), 2)
  vq_set("np_sq", sq)
  expect_equal(vq_eval("np_np.linalg.inv(np_sq)"), solve(sq))

  a <- array(1:24, 2:4)
  vq_set("np_a", a)
  expect_identical(vq_eval("np_np.asarray(np_a).shape"), c(2L, 3L, 4L))
  for (idx in list(c(2, 3, 4), c(1, 2, 3), c(2, 1, 1))) {
    expr <- sprintf("int(np_np.asarray(np_a)[%s])", paste(idx - 1, collapse = ", "))
    expect_identical(vq_eval(expr), a[idx[1], idx[2], idx[3]], info = expr)
  }
  expect_identical(vq_eval("np_np.asarray(np_a).dtype.kind"), "i")

  pts <- matrix(c(0, 0.1, 9, 9.1, 0, 0.1, 9, 9.1), 4)
  vq_set("np_pts", pts)
  centres <- vq_eval("sorted(np_np.round(np_vq.kmeans(np_pts, 2, seed=1)[0], 2).tolist())")
  expect_equal(centres, list(c(0.05, 0.05), c(9.05, 9.05)))
})

test_that("NA reaches numpy as the numpy fast paths give it", {
  connect_python()
  skip_without_python_modules("numpy")
  vq_run("import numpy as np_np")
  cases <- list(
    list(matrix(c(1, NA, 3, 4), 2), "f", "[1.0, nan, 3.0, 4.0]"),
    list(matrix(c(1L, NA, 3L, 4L), 2), "f", "[1.0, nan, 3.0, 4.0]"),
    list(matrix(c(TRUE, NA, FALSE, TRUE), 2), "O", "[True, None, False, True]"),
    list(matrix(c(TRUE, FALSE, FALSE, TRUE), 2), "b", "[True, False, False, True]"),
    list(matrix(c("a", "b", "c", "d"), 2), "U", "['a', 'b', 'c', 'd']")
  )
  for (case in cases) {
    vq_set("np_na", case[[1]])
    expect_identical(vq_eval("np_np.asarray(np_na).dtype.kind"), case[[2]])
    expect_identical(vq_eval("repr(np_np.asarray(np_na).ravel(order='F').tolist())"), case[[3]])
  }
  # R's NA keeps its bits in a double matrix (the fast path's rule too)
  vq_set("np_na", matrix(c(NA, 1), 1))
  expect_identical(vq_eval("int(np_np.asarray(np_na).view(np_np.uint64)[0, 0]) & 0xFFFFFFFF"), 1954L)
})

test_that("vq_options(numpy_default = TRUE) sends matrices, arrays and data frames to numpy and pandas", {
  connect_python()
  expect_true(vq_options()$numpy_default)
  old <- vq_options(numpy_default = TRUE)
  on.exit(vq_options(old), add = TRUE)
  expect_identical(old, list(numpy_default = TRUE))
  expect_true(vq_options()$numpy_default)
  skip_without_python_modules(c("numpy", "pandas"))
  # value, Python type, what it converts back to
  df <- data.frame(x = 1:2, y = c("a", "b"))
  cases <- list(
    list(matrix(c(1.5, 2, 3, 4), 2), "numpy.ndarray", matrix(c(1.5, 2, 3, 4), 2)),
    list(matrix(1:6, 2), "numpy.ndarray", matrix(1:6, 2)),
    list(array(1:24, 2:4), "numpy.ndarray", array(1:24, 2:4)),
    list(df, "pandas.core.frame.DataFrame", df),
    list(vq_hint(matrix(1:4, 2), "list"), "builtins.list", list(c(1L, 3L), c(2L, 4L))),
    list(c(1, 2), "Vantorq.vector", c(1, 2)),
    list(list(m = matrix(1:4, 2)), "builtins.dict", list(m = matrix(1:4, 2)))
  )
  for (case in cases) {
    vq_set("np_opt", case[[1]])
    type <- vq_eval("type(np_opt).__module__ + '.' + type(np_opt).__name__")
    expect_identical(sub("^vantorq\\.shapes\\.", "", type), case[[2]])
    expect_identical(vq_get("np_opt"), case[[3]])
  }
  vq_set("np_opt", list(m = matrix(1:4, 2)))
  expect_identical(vq_eval("type(np_opt['m']).__name__"), "ndarray")
  # The setting belongs to the R interface: the low-level entry points
  # convert as they always do.
  .Call("r_set_py", "__main__", "np_low", matrix(1:4, 2), PACKAGE = "Vantorq")
  expect_identical(vq_eval("type(np_low).__name__"), "Vantorq.matrix")
  vq_options(numpy_default = FALSE)
  vq_set("np_opt", matrix(1:4, 2))
  expect_identical(vq_eval("type(np_opt).__name__"), "Vantorq.matrix")
  expect_error(vq_options(numpy_default = NA), "TRUE or FALSE")
})

test_that("numpy_default set before connecting applies once Python runs, where numpy and pandas import", {
  skip_if_no_python()
  hidden <- tempfile("np_hidden_")
  dir.create(hidden)
  on.exit(unlink(hidden, recursive = TRUE))
  for (f in c("numpy.py", "pandas.py")) writeLines("raise ImportError('hidden')", file.path(hidden, f))
  child <- function(env) callr::r(function() {
    library(Vantorq)
    vq_options(numpy_default = TRUE)
    vq_connect()
    vq_set("m", matrix(1:4, 2))
    vq_set("d", data.frame(a = 1))
    list(opt = vq_options()$numpy_default, m = vq_eval("type(m).__name__"),
         d = vq_eval("type(d).__name__"), back = vq_get("m"))
  }, libpath = .libPaths(), env = c(callr::rcmd_safe_env(), VANTORQ_PYTHON = test_python(), env))
  # PYTHONPATH, the types numpy_default gives
  cases <- list(list(character(0), "ndarray", "DataFrame"),
                list(c(PYTHONPATH = hidden), "Vantorq.matrix", "Vantorq.data_frame"))
  has_libraries <- python_has_module("numpy") && python_has_module("pandas")
  if (!has_libraries) cases[[1]] <- NULL
  for (case in cases) {
    res <- child(case[[1]])
    expect_identical(res[c("opt", "m", "d")], list(opt = TRUE, m = case[[2]], d = case[[3]]))
    expect_identical(res$back, matrix(1:4, 2))
  }
  if (!has_libraries) skip_without_python_modules(c("numpy", "pandas"))
})
