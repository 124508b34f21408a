test_that("element type codes come from identity and exact types", {
  use_py_fixture("py_to_r_classify")
  cases <- list(
    "None" = 0L, "True" = 10L, "False" = 10L, "1" = 13L, "2**31 - 1" = 13L,
    "-(2**31 - 1)" = 13L, "2**31" = 14L, "-2**31" = 14L, "2**70" = 14L,
    "1.5" = 14L, "float('nan')" = 14L, "b'a'" = 16L, "'a'" = 16L, "'\u00e9'" = 16L,
    "np.float64(1)" = -1L, "np.int64(1)" = -1L, "MyFloat(1)" = -1L, "[]" = -1L,
    "()" = -1L, "{}" = -1L, "1j" = -1L)
  for (e in names(cases))
    expect_identical(py_conv(e, "Py_GetR_Type"), cases[[e]], info = e)
})

test_that("container codes follow the classification order", {
  use_py_fixture("py_to_r_classify")
  cases <- list(
    "[1]" = 400L, "MyList()" = 400L, "__R__.vec_float([1.0], None)" = 100L,
    "__R__.matrix_float([1.0, 2.0], (1, 2))" = 200L,
    "__R__.new_array([1, 2], (2,), None, 13)" = 300L, "__R__.tlist_int([1])" = 120L,
    "nltk.Tree('S', ['a'])" = 410L, "nltk.tree.ParentedTree('S', ['a'])" = 410L,
    "(1,)" = 401L, "__R__.ttuple_int([1])" = 130L,
    "{}" = 430L, "__R__.simple_triplet_matrix_from_dict({'i': [1], 'j': [1], 'v': [1.0], 'nrow': 1, 'ncol': 1})" = 420L,
    "__R__.new_data_frame({'a': [1]})" = 500L,
    "__R__.new_tree({'value': 'S', 'children': ['a']})" = 411L,
    "sp.bsr_matrix((2, 2))" = 422L, "sp.coo_matrix((2, 2))" = 423L,
    "sp.csc_matrix((2, 2))" = 424L, "sp.csr_matrix((2, 2))" = 425L,
    "sp.dia_matrix((2, 2))" = 426L, "sp.dok_matrix((2, 2))" = 427L,
    "sp.lil_matrix((2, 2))" = 428L,
    # a sparse class of another name is no sparse matrix of ours
    "sp.csr_array((2, 2))" = 700L,
    "np.zeros(())" = 140L, "np.float64(1)" = 140L, "np.bool_(True)" = 140L,
    "np.zeros(3)" = 140L, "np.zeros((2, 3))" = 220L, "np.matrix([[1, 2]])" = 220L,
    "np.zeros((2, 3, 4))" = 310L, "np.zeros((1, 1, 1, 1))" = 310L,
    "cvxopt.matrix([1.0, 2.0])" = 230L,
    "cvxopt.spmatrix([1.0], [0], [0])" = 421L,
    "pd.DataFrame({'a': [1]})" = 510L, "DataFrame()" = 510L,
    "lambda: 1" = 700L, "{1, 2}" = 700L, "(i for i in [])" = 700L, "1" = 700L,
    "pd.Series([1])" = 700L)
  for (e in names(cases)) {
    expect_identical(py_container(e), cases[[e]], info = e)
    expect_identical(py_conv(e, "py_type_code"), cases[[e]], info = e)
  }
})

test_that("the helper namespace classifies its own shapes the same way", {
  use_py_fixture("py_to_r_classify")
  same <- c("[1]", "MyList()", "__R__.vec_float([1.0], None)", "__R__.tlist_int([1])",
            "__R__.ttuple_int([1])", "(1,)", "{}", "__R__.new_data_frame({'a': [1]})",
            "nltk.Tree('S', ['a'])", "sp.dok_matrix((2, 2))", "sp.csr_matrix((2, 2))",
            "np.zeros((2, 3))", "np.float64(1)", "cvxopt.matrix([1.0])",
            "pd.DataFrame({'a': [1]})", "lambda: 1")
  for (e in same)
    expect_identical(py_conv(e, "py_get_container_type_old"), py_container(e), info = e)
})

test_that("a failing isinstance check or an unreadable shape means 'not numpy'", {
  use_py_fixture("py_to_r_classify")
  expect_identical(py_container("NoClass()"), 700L)
  expect_identical(py_container("FakeArray()"), 700L)
  expect_identical(py_conv("FakeArray()", "numpy_shape_len"), -1L)
  expect_identical(py_container("np.zeros(3).view(NoShape)"), 700L)
  # Nothing is left pending: the numpy scalar after it converts through a
  # helper call, which would fail on a pending exception.
  out <- py_r("[NoClass(), FakeArray(), np.float64(2.5)]", FALSE)
  expect_true(is_handle(out[[1]]) && is_handle(out[[2]]))
  expect_identical(out[[3]], 2.5)
})

test_that("numpy_shape_len counts the entries of shape", {
  use_py_fixture("py_to_r_classify")
  expect_identical(py_conv("np.zeros(())", "numpy_shape_len"), 0L)
  expect_identical(py_conv("np.zeros((2, 3, 4))", "numpy_shape_len"), 3L)
})

test_that("common element types: the first item decides, later None is tolerated", {
  use_py_fixture("py_to_r_classify")
  lists <- list("[]" = -2L, "[None]" = 0L, "[None, None]" = 0L, "[1.5, None]" = 14L,
                "[None, 1.5]" = -1L, "[True, 1]" = -1L, "[1, 'a']" = -1L,
                "[b'a', u'b']" = 16L, "[1, None, 2]" = 13L, "[[1]]" = -1L,
                "[np.float64(1)]" = -1L,
                # An int beyond R's integer range counts as a double.
                "[1, 2**40]" = 14L, "[2**40, None, 1]" = 14L, "[2**40, 1.5]" = 14L,
                "[1, 1.5]" = -1L, "[1, 2**40, 1.5]" = -1L, "[None, 2**40]" = -1L)
  for (e in names(lists)) {
    expect_identical(py_conv(e, "PyList_AllSameType"), lists[[e]], info = e)
    tuple <- sprintf("tuple(%s)", e)
    expect_identical(py_conv(tuple, "PyTuple_AllSameType"),
                     if (e == "[]") 0L else lists[[e]], info = tuple)
    dict <- sprintf("dict(enumerate(%s))", e)
    expect_identical(py_conv(dict, "PyDict_AllSameType"), lists[[e]], info = dict)
  }
})

test_that("type-name predicates compare whole names exactly", {
  use_py_fixture("py_to_r_classify")
  cases <- list(
    Py_Vector_Check = "__R__.vec_int([1], None)", Py_Matrix_Check = "__R__.matrix_int([1], (1, 1))",
    Py_Array_Check = "__R__.new_array([1], (1,), None, 13)",
    Py_Slam_Check = "__R__.simple_triplet_matrix_from_dict({'i': [], 'j': [], 'v': [], 'nrow': 1, 'ncol': 1})",
    Py_DataFrame_Check = "__R__.new_data_frame({'a': [1]})",
    Py_NlpTree_Check = "__R__.new_tree({'value': 'S', 'children': []})",
    Py_Tree_Check = "nltk.Tree('S', [])", Py_Error_Check = "__R__.Vantorq_Error()")
  for (p in names(cases)) {
    expect_identical(py_conv(cases[[p]], p), 1L, info = p)
    expect_identical(py_conv("[1]", p), 0L, info = p)
  }
  expect_identical(py_conv("[1]", "Py_Type_Check", "list"), 1L)
  expect_identical(py_conv("[1]", "Py_Type_Check", "List"), 0L)
  expect_identical(py_conv("cvxopt.matrix([1.0])", "Py_Type_Check", "cvxopt.base.matrix"), 1L)
  expect_identical(py_conv("cvxopt.matrix([1.0])", "Py_Type_Check", "matrix"), 0L)
})

test_that("test_get_container_type reports an expression that cannot be evaluated", {
  use_py_fixture("py_to_r_classify")
  expect_error(py_container("no_such_name_here"), "'no_such_name_here' could not be found!",
               fixed = TRUE)
  expect_error(py_container(NA_character_), "must not be NA")
})

test_that("without the optional libraries bound, their objects are ordinary objects", {
  use_py_fixture("py_to_r_classify")
  skip_if_not_installed("callr")
  codes <- callr::r(function() {
    library(Vantorq)
    vq_connect(numpy = FALSE, scipy = FALSE, nltk = FALSE)
    vq_run("import numpy as np, scipy.sparse as sp, nltk")
    code <- function(e) .Call("test_get_container_type", e, PACKAGE = "Vantorq")
    c(csr = code("sp.csr_matrix((2, 2))"), dok = code("sp.dok_matrix((2, 2))"),
      tree = code("nltk.Tree('S', ['a'])"), array = code("np.zeros((2, 2))"),
      scalar = code("np.float64(1)"))
  })
  expect_identical(codes, c(csr = 700L, dok = 430L, tree = 400L, array = 700L, scalar = 700L))
})
