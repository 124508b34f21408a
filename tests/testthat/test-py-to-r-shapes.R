# Runs code with __R__.<name> replaced by the Python expression `value`.
# The fast paths (numpy) call no helper, so they are off meanwhile.
with_helper <- function(name, value, code) {
  fast <- call_entry("vq_set_fast_paths", FALSE, PACKAGE = "Vantorq")
  vq_run(sprintf("_saved_%s = patch('%s', %s)", name, name, value))
  on.exit({
    vq_run(sprintf("patch('%s', _saved_%s)", name, name))
    rebind_helpers()
    call_entry("vq_set_fast_paths", fast, PACKAGE = "Vantorq")
  })
  rebind_helpers()
  force(code)
}

test_that("numpy arrays of every rank and numpy scalars", {
  use_py_fixture("py_to_r_shapes")
  expect_identical(py_r("np.array(3.5)"), 3.5)
  expect_identical(py_r("np.int64(5)"), 5L)
  expect_identical(py_r("np.bool_(True)"), TRUE)
  expect_identical(py_r("np.str_('\u00e9')"), "\u00e9")
  expect_identical(py_r("np.arange(3)"), 0:2)
  expect_identical(py_r("np.arange(6.0).reshape(2, 3)"), matrix(c(0, 1, 2, 3, 4, 5), 2, byrow = TRUE))
  expect_identical(py_r("np.array([[True, False]])"), matrix(c(TRUE, FALSE), 1))
  expect_identical(py_r("np.array([['a', 'b'], ['c', 'd']])"), matrix(c("a", "b", "c", "d"), 2, byrow = TRUE))
  expect_identical(py_r("np.matrix([[1, 2], [3, 4]])"), matrix(c(1L, 2L, 3L, 4L), 2, byrow = TRUE))
  a <- py_r("np.arange(24).reshape(2, 3, 4)")
  expect_identical(dim(a), c(2L, 3L, 4L))
  expect_identical(a[2, 3, 4], 23L)
  expect_identical(a[1, 2, 3], 6L)     # 0*12 + 1*4 + 2
  expect_identical(a[2, 1, 2], 13L)    # 1*12 + 0*4 + 1
  expect_identical(dim(py_r("np.zeros((2, 0, 3))")), c(2L, 0L, 3L))
  expect_identical(py_r("np.zeros((1, 1, 1, 2))"), array(c(0, 0), c(1, 1, 1, 2)))
})

test_that("numpy helper failures", {
  use_py_fixture("py_to_r_shapes")
  # Arrays without an R form and helpers that answer with something else
  # than a dict are R errors, never a NULL.
  expect_error(py_r("np.zeros((2, 2, 2), dtype='V4')"),
               "__R__.numpy_array_to_tlist failed: TypeError: numpy dtype |V4 is not supported",
               fixed = TRUE)
  expect_error(py_r("np.zeros((2, 2), dtype='V4')"),
               "__R__.numpy_matrix_to_dict failed: TypeError: numpy dtype |V4 is not supported", fixed = TRUE)
  expect_identical(py_r("np.array([[1j]])"), matrix(1i, 1))
  expect_identical(py_r("np.array([[[1j]]])"), array(1i, c(1, 1, 1)))
  with_helper("numpy_matrix_to_dict", "lambda m: [1, 2]",
              expect_error(py_r("np.zeros((2, 2))"),
                           "__R__.numpy_matrix_to_dict returned an object of type 'list', not a dict", fixed = TRUE))
  with_helper("numpy_matrix_to_dict", "lambda m: collections.OrderedDict(data=[1])", {
    vq_run("import collections")
    expect_error(py_r("np.zeros((2, 2))"), "returned an object of type 'collections.OrderedDict', not a dict", fixed = TRUE)
  })
  with_helper("numpy_array_to_tlist", "lambda a: [1]",
              expect_error(py_r("np.zeros((2, 2, 2))"),
                           "__R__.numpy_array_to_tlist returned an object of type 'list', not a dict",
                           fixed = TRUE))
})

test_that("pandas data frames with mixed column types and row names", {
  use_py_fixture("py_to_r_shapes")
  df <- py_r("pd.DataFrame({'i': [1, 2], 'f': [1.5, float('nan')], 's': ['a', None],
                             'b': [True, False], 'a b': ['x', 'y']}, index=['r1', 'r2'])")
  expect_identical(df, data.frame(i = 1:2, f = c(1.5, NaN), s = c("a", NA), b = c(TRUE, FALSE),
                                  `a b` = c("x", "y"), row.names = c("r1", "r2"),
                                  check.names = FALSE, stringsAsFactors = FALSE))
  auto <- py_r("pd.DataFrame({'x': [3, 4, 5]})")
  expect_identical(auto, data.frame(x = 3:5))
  dup <- py_r("pd.DataFrame([[1, 2]], columns=['a', 'a'])")
  expect_identical(names(dup), c("a", "a"))
  expect_identical(unname(as.list(dup)), list(1L, 2L))
  # Integers beyond R's integer range come back as doubles.
  big <- py_r("pd.DataFrame({'x': [1, 2**40]})")
  expect_identical(big$x, c(1, 2^40))
})

test_that("each scipy sparse format becomes a simple triplet matrix", {
  use_py_fixture("py_to_r_shapes")
  dense <- matrix(c(0, 1.5, 0, 0, 0, 2, 3, 0, 0), 3)
  vq_run("dense = np.array([[0, 0, 3.0], [1.5, 0, 0], [0, 2.0, 0]])")
  for (fmt in c("bsr", "coo", "csc", "csr", "dia", "dok", "lil")) {
    m <- py_r(sprintf("sp.%s_matrix(dense)", fmt))
    expect_identical(class(m), "simple_triplet_matrix", info = fmt)
    expect_identical(names(m), c("i", "j", "v", "nrow", "ncol", "dimnames"), info = fmt)
    expect_type(m$i, "integer")
    expect_identical(as.matrix(m), dense, info = fmt)
  }
  empty <- py_r("sp.csr_matrix((2, 3))")
  expect_identical(c(empty$nrow, empty$ncol, length(empty$v)), c(2L, 3L, 0L))
})

test_that("cvxopt dense and sparse matrices", {
  use_py_fixture("py_to_r_shapes")
  expect_identical(py_r("cvxopt.matrix([1.0, 2.0, 3.0, 4.0, 5.0, 6.0], (2, 3))"),
                   matrix(c(1, 2, 3, 4, 5, 6), 2))
  expect_identical(py_r("cvxopt.matrix([1, 2, 3, 4], (2, 2))"), matrix(1:4, 2))
  sm <- py_r("cvxopt.spmatrix([1.0, 2.0], [0, 1], [1, 2], (2, 3))")
  expect_identical(class(sm), "simple_triplet_matrix")
  expect_identical(as.matrix(sm), matrix(c(0, 0, 1, 0, 0, 2), 2))
  expect_error(py_r("cvxopt.matrix([1j])"), "__R__.cvxopt_matrix_to_dict failed: TypeError",
               fixed = TRUE)
})

test_that("nltk trees become trees; the helper's trees need no hook", {
  use_py_fixture("py_to_r_shapes")
  tree <- py_r("Tree('S', [Tree('NP', ['I']), Tree('VP', ['run', 'fast'])])")
  expect_identical(tree, NLP::Tree("S", list(NLP::Tree("NP", list("I")),
                                             NLP::Tree("VP", list("run", "fast")))))
  plain <- with_py_hooks(list(), py_r("Tree('S', [Tree('NP', ['I'])])"))
  expect_identical(class(plain), "list")
  expect_identical(plain$value, "S")
  expect_identical(class(plain$children[[1]]), "Tree")
  # "Vantorq.Tree" is classed directly: a failing hook is never called
  broken <- list(Tree = function(x) stop("not me"))
  vt <- with_py_hooks(broken, py_r("__R__.new_tree({'value': 'S', 'children': ['a']})"))
  expect_identical(vt, NLP::Tree("S", list("a")))
  expect_identical(py_conv("__R__.new_tree({'value': 'S', 'children': []})", "py_tree_to_nlp_tree"),
                   NLP::Tree("S", list()))
})

test_that("the helper namespace's own shapes", {
  use_py_fixture("py_to_r_shapes")
  expect_identical(py_r("__R__.matrix_float([1.0, 2.0, 3.0, 4.0], (2, 2), [['a', 'b'], None])"),
                   matrix(c(1, 2, 3, 4), 2, dimnames = list(c("a", "b"), NULL)))
  expect_identical(py_r("__R__.matrix_list([1, 'x'], (1, 2))"), matrix(list(1L, "x"), 1))
  expect_identical(py_r("__R__.new_array([1, 2, 3, 4, 5, 6], (1, 2, 3), None, 13)"),
                   aperm(array(1:6, c(3, 2, 1)), 3:1))
  stm <- "__R__.simple_triplet_matrix_from_dict({'i': [1, 2], 'j': [2, 1], 'v': [1.5, 2.5], 'nrow': 2, 'ncol': 2})"
  m <- py_r(stm)
  expect_identical(class(m), "simple_triplet_matrix")
  expect_identical(as.matrix(m), matrix(c(0, 2.5, 1.5, 0), 2))
  expect_identical(py_r__(stm), m)
  df <- "__R__.new_data_frame({'a': [1, 2], 's': ['x', None]}, ['r1', 'r2'])"
  want <- data.frame(a = 1:2, s = c("x", NA), row.names = c("r1", "r2"), stringsAsFactors = FALSE)
  expect_identical(py_r(df), want)
  expect_identical(py_r__(df), want)
  expect_identical(py_r__("__R__.new_data_frame({'a': [1, 2]})"), data.frame(a = 1:2))
  expect_identical(py_r__("__R__.new_array([1, 2], (2,), None, 13)"), array(1:2))
})

test_that("shape helpers and methods that fail or give no dict raise R errors", {
  use_py_fixture("py_to_r_shapes")
  expect_error(py_r("BrokenMatrix([1], 1, 1)"), "Vantorq.matrix.to_r() failed: ValueError: matrix broke",
               fixed = TRUE)
  expect_error(py_r("ListMatrix([1], 1, 1)"),
               "Vantorq.matrix.to_r() returned an object of type 'list', not a dict", fixed = TRUE)
  expect_error(py_r("DataFrame()"), "__R__.pandas_data_frame_to_list failed: AttributeError",
               fixed = TRUE)
  # A helper that is not callable is refused when the table is resolved.
  expect_error(with_helper("scipy_sparse_matrix_to_dict", "5", NULL),
               "'__R__.scipy_sparse_matrix_to_dict' could not be found!", fixed = TRUE)
  with_helper("cvxopt_sparse_matrix_to_dict", "lambda m: (1,)",
              expect_error(py_r("cvxopt.spmatrix([1.0], [0], [0])"), "type 'tuple', not a dict"))
  # The conversion of the surrounding value goes on after a failed hook converter.
  expect_output(got <- py_r("[BrokenArray([1], (1,), None, 13), 2]"),
                "py_array_to_r_array is NULL!", fixed = TRUE)
  expect_identical(got, list(NULL, 2L))
})

test_that("a missing object is reported by the converters that test for one", {
  use_py_fixture("py_to_r_shapes")
  msgs <- c(py_slam_to_r_slam = "py_slam_to_r_slam is NULL!", py_df_to_r_df = "py_df_to_r_df is NULL!",
            py_error_to_r_error = "py_error_to_r_error is NULL!",
            py_array_to_r_array = "py_array_to_r_array is NULL!",
            py_matrix_to_r_matrix = "py_matrix_to_r_matrix is NULL!",
            py_numpy_matrix_to_r_matrix = "py_numpy_matrix_to_r_matrix is NULL!",
            py_cvxopt_matrix_to_r_matrix = "py_numpy_matrix_to_r_matrix is NULL!",
            py_stm_matrix_to_r_stm_matrix = "py_numpy_matrix_to_r_matrix is NULL!",
            py_data_frame_to_r_data_frame = "py_data_frame_to_r_data_frame is NULL!",
            py_pandas_data_frame_to_r_data_frame = "py_data_frame_to_r_data_frame is NULL!")
  for (fn in names(msgs))
    expect_output(expect_null(py_conv(NA_character_, fn)), msgs[[fn]], fixed = TRUE)
})

test_that("error records without their hook stay named lists", {
  use_py_fixture("py_to_r_shapes")
  got <- with_py_hooks(list(), py_r("{'e': __R__.Vantorq_Error('m', 'd', 'T')}"))
  expect_identical(got, list(e = list(message = "m", domain = "d", error_type = "T")))
})
