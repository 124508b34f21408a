counts <- function() py_r("[sys.getrefcount(o) for o in watched]")

test_that("conversions leave reference counts as they were, on success and on error", {
  use_py_fixture("py_to_r_refcount")
  steps <- list(
    function() py_r("x", FALSE), function() py_r("x", TRUE), function() py_r__("x"),
    function() py_r__("x", FALSE), function() py_r("inner"), function() py_r__("inner"),
    function() py_r("[arr2, arr3, df, csr, tree, cm, pm, pa]"),
    function() py_r__("[arr2, arr3, df, csr, pa]"), function() py_r__("bad_np"),
    function() try(py_conv("y", "py_list_to_r_vec", 16L), silent = TRUE),
    function() try(py_conv("inner", "py_dict_to_r_vec", 16L), silent = TRUE),
    function() try(py_r("[s1, nm]"), silent = TRUE),
    function() try(py_r("[bn]"), silent = TRUE),
    function() try(py_r("[s1, np.array([[[1j]]])]"), silent = TRUE),
    function() {
      vq_run("__R__.cvxopt_matrix_to_dict = lambda m: {'data': payload, 'nrow': 1, 'ncol': 1, 'dimnames': None}")
      rebind_helpers()
      py_r("cm")
    },
    function() {
      vq_run("__R__.cvxopt_matrix_to_dict = lambda m: [payload, s1]")
      rebind_helpers()
      try(py_r("cm"), silent = TRUE)
    },
    function() {
      vq_run("__R__.cvxopt_matrix_to_dict = lambda m: payload.no_such_attribute")
      rebind_helpers()
      try(py_r("cm"), silent = TRUE)
    })
  on.exit({
    vq_run("__R__.cvxopt_matrix_to_dict = _saved_helper")
    rebind_helpers()
  })
  before <- counts()
  for (i in seq_along(steps)) {
    suppressWarnings(steps[[i]]())
    expect_identical(counts(), before, info = paste("step", i))
  }
})
