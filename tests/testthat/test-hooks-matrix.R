# Every class of the Matrix package converts: sparse ones to scipy CSC
# matrices of their kind's dtype, dense ones as base matrices do.

matrix_cases <- function() {
  base <- matrix(c(1, 0, 2, 0, 3, 0, 4, 0, 5), 3)
  sym <- base + t(base)
  up <- base
  up[lower.tri(up)] <- 0
  sp <- Matrix::Matrix(base, sparse = TRUE)
  lg <- methods::as(sp, "lMatrix")
  list(
    dgC = list(sp, base), dgR = list(methods::as(sp, "RsparseMatrix"), base),
    dgT = list(methods::as(sp, "TsparseMatrix"), base),
    dsC = list(Matrix::Matrix(sym, sparse = TRUE), sym),
    dsR = list(methods::as(Matrix::Matrix(sym, sparse = TRUE), "RsparseMatrix"), sym),
    dsT = list(methods::as(Matrix::Matrix(sym, sparse = TRUE), "TsparseMatrix"), sym),
    dtC = list(Matrix::Matrix(up, sparse = TRUE), up),
    dtT = list(methods::as(Matrix::Matrix(up, sparse = TRUE), "TsparseMatrix"), up),
    unit_tri = list(methods::new("dtCMatrix", i = 0L, p = c(0L, 0L, 1L), x = 5, Dim = c(2L, 2L),
                                 uplo = "U", diag = "U"),
                    matrix(c(1, 0, 5, 1), 2)),
    lgC = list(lg, base != 0), lgT = list(methods::as(lg, "TsparseMatrix"), base != 0),
    lgR = list(methods::as(lg, "RsparseMatrix"), base != 0),
    ngC = list(methods::as(sp, "nMatrix"), base != 0),
    ngT = list(methods::as(methods::as(sp, "nMatrix"), "TsparseMatrix"), base != 0),
    ddi = list(Matrix::Diagonal(3, c(1, 2, 3)), diag(c(1, 2, 3))),
    ldi = list(Matrix::Diagonal(2, c(TRUE, FALSE)), diag(c(TRUE, FALSE))),
    pMatrix = list(methods::as(c(2L, 1L, 3L), "pMatrix"), diag(3)[c(2, 1, 3), ] != 0),
    indMatrix = list(methods::new(methods::getClass("indMatrix", where = asNamespace("Matrix")),
                                  perm = c(2L, 1L, 2L), Dim = c(3L, 2L)),
                     matrix(c(FALSE, TRUE, FALSE, TRUE, FALSE, TRUE), 3))
  )
}

test_that("sparse Matrix classes become scipy sparse matrices of their dtype", {
  connect_python()
  skip_if_not_installed("Matrix")
  skip_without_python_modules(c("numpy", "scipy"))
  cases <- matrix_cases()
  for (name in names(cases)) {
    x <- cases[[name]][[1]]
    want <- cases[[name]][[2]]
    vq_set("mx", x)
    expect_identical(vq_eval("type(mx).__name__"), "csc_matrix", info = name)
    dtype <- if (is.logical(want)) "bool" else "float64"
    expect_identical(vq_eval("str(mx.dtype)"), dtype, info = name)
    got <- vq_eval("mx.toarray().tolist()")
    expect_identical(do.call(rbind, got), unname(want), info = name)
  }
})

test_that("dense Matrix classes convert as base matrices do, hints included", {
  connect_python()
  skip_if_not_installed("Matrix")
  skip_without_python_modules("numpy")
  base <- matrix(c(2, 1, 1, 3), 2)
  cases <- list(
    dge = Matrix::Matrix(c(1, 2, 3, 4), 2), dsy = Matrix::Matrix(base),
    dtr = Matrix::Matrix(matrix(c(1, 0, 2, 3), 2)), dpo = methods::as(Matrix::Matrix(base), "dpoMatrix"),
    dsp = methods::as(Matrix::Matrix(base), "packedMatrix"), lge = Matrix::Matrix(c(TRUE, FALSE, NA, TRUE), 2, 2)
  )
  local_helper_shapes()
  for (name in names(cases)) {
    x <- cases[[name]]
    vq_set("mx", x)
    vq_set("mx_base", as.matrix(x))
    expect_true(vq_eval("type(mx) is type(mx_base) and list(mx) == list(mx_base) and (mx.nrow, mx.ncol) == (mx_base.nrow, mx_base.ncol)"),
                info = name)
    vq_set("mx", as_numpy(x))
    expect_true(vq_eval("type(mx).__name__ == 'ndarray' and mx.shape == (2, 2)"), info = name)
  }
  # Sparse vectors convert as the vectors they stand for.
  vq_set("mx", methods::as(c(0, 2, 0), "sparseVector"))
  expect_identical(vq_eval("type(mx).__name__ + repr(list(mx))"), "Vantorq.vector[0.0, 2.0, 0.0]")
})

test_that("a logical sparse matrix with NA goes as float64, NA as NaN", {
  connect_python()
  skip_if_not_installed("Matrix")
  skip_without_python_modules("scipy")
  x <- Matrix::sparseMatrix(i = 1:2, j = 1:2, x = c(TRUE, NA), dims = c(2, 2))
  vq_set("mx", x)
  # scipy's NaN arithmetic may warn on Python's stderr; the value is what counts.
  console_of(got <- vq_eval("str(mx.dtype) == 'float64' and mx[0, 0] == 1 and __import__('math').isnan(mx[1, 1])"))
  expect_true(got)
})
