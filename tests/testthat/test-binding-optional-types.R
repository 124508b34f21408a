# Connecting imports none of the optional libraries: their types are
# fetched when a conversion first meets their module, so objects of numpy,
# scipy.sparse and nltk imported after connecting still convert by type.

test_that("connecting imports no optional library; their objects convert once imported", {
  skip_if_no_python()
  skip_without_python_modules(c("numpy", "scipy", "nltk"))
  res <- expect_child_ok(run_child({
    vq_connect(python = python, numpy = TRUE, scipy = TRUE, nltk = TRUE)
    loaded <- vq_eval(paste0("[m for m in ('numpy', 'pandas', 'scipy', 'cvxopt', 'nltk', ",
                             "'matplotlib') if m in __import__('sys').modules]"))
    vq_run("import numpy as np, scipy.sparse as sp, nltk")
    list(loaded = loaded,
         vector = vq_eval("np.arange(3)"),
         matrix = vq_eval("np.eye(2)"),
         sparse = class(vq_eval("sp.csr_matrix(np.eye(2))")),
         tree = class(vq_eval("nltk.Tree('S', ['a'])")))
  }, python = test_python()))
  expect_identical(res$loaded, list())
  expect_identical(res$vector, 0:2)
  expect_identical(res$matrix, diag(2))
  expect_identical(res$sparse, "simple_triplet_matrix")
  expect_identical(res$tree, "Tree")
})

test_that("a type not asked for at connect stays unbound", {
  skip_if_no_python()
  skip_without_python_modules("scipy")
  res <- expect_child_ok(run_child({
    vq_connect(python = python, scipy = FALSE)
    vq_run("import numpy as np, scipy.sparse as sp")
    class(vq_eval("sp.csr_matrix(np.eye(2))"))
  }, python = test_python()))
  expect_false(identical(res, "simple_triplet_matrix"))
})
