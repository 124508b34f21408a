# The package's conversion hook lists.

post <- Vantorq:::py_to_r_postprocessing

test_that("the hook lists hold functions of one argument x under the names looked up", {
  expect_named(post, c("Tree", "simple_triplet_matrix", "data.frame", "error", "array"))
  for (name in names(post)) {
    expect_type(post[[name]], "closure")
    expect_identical(names(formals(post[[name]])), "x", info = name)
  }
  pre <- Vantorq:::r_to_py_preprocessing
  expect_type(pre, "list")
  for (name in names(pre)) expect_identical(names(formals(pre[[name]])), "x", info = name)
})

test_that("Tree builds a tree of class Tree; trees and strings among the children stay", {
  np <- NLP::Tree("NP", list("b"))
  x <- list(value = "S", children = list("a", np, list(value = "VP", children = list("c"))))
  expect_identical(post$Tree(x), NLP::Tree("S", list("a", np, NLP::Tree("VP", list("c")))))
  expect_identical(post$Tree(list(value = "L", children = list())), NLP::Tree("L", list()))
  expect_identical(post$Tree(list(value = "L", children = c("a", "b"))),
                   NLP::Tree("L", list("a", "b")))
})

test_that("simple_triplet_matrix gives slam's layout with integer indices and sizes", {
  x <- list(i = c(1L, 2L), j = c(1L, 3L), v = c(1.5, 2.5), nrow = 2, ncol = 3, dimnames = NULL)
  m <- post$simple_triplet_matrix(x)
  expect_identical(m, slam::simple_triplet_matrix(c(1L, 2L), c(1L, 3L), c(1.5, 2.5), 2, 3))
  expect_identical(as.matrix(m), matrix(c(1.5, 0, 0, 0, 0, 2.5), 2))

  x$dimnames <- list(c("r1", "r2"), NULL)
  expect_identical(post$simple_triplet_matrix(x)$dimnames, list(c("r1", "r2"), NULL))
  x$dimnames <- list(NULL, NULL)
  expect_null(post$simple_triplet_matrix(x)$dimnames)

  empty <- post$simple_triplet_matrix(list(i = list(), j = list(), v = list(), nrow = 2L, ncol = 2L,
                                           dimnames = NULL))
  expect_identical(empty$i, integer(0))
  expect_identical(dim(as.matrix(empty)), c(2L, 2L))
})

test_that("data.frame passes through and error makes an error record", {
  df <- data.frame(a = 1:2)
  expect_identical(post$data.frame(df), df)
  expect_identical(post$error(list(message = "m", domain = "PyCall;python_call", error_type = "TypeError")),
                   structure(list(message = "m", domain = "PyCall;python_call", error_type = "TypeError"),
                             class = "ERROR_MESSAGE"))
  expect_identical(post$error(list(message = NULL, domain = "d", error_type = "t"))$message, "")
})

test_that("array reads values in row-major order; one dimension gives a 1-d array", {
  a <- array(1:24, 2:4)
  expect_identical(post$array(list(values = as.vector(aperm(a)), dim = dim(a))), a)
  expect_identical(post$array(list(values = 1:6, dim = c(2L, 3L))), matrix(1:6, 2, byrow = TRUE))
  one <- post$array(list(values = c(1.5, 2.5), dim = 2L))
  expect_identical(dim(one), 2L)
  expect_identical(as.vector(one), c(1.5, 2.5))
})
