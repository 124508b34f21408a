# Every test here needs the test Python.
skip_if_no_python()

hinted <- function(x, ...) structure(x, comment = c(...))
rows_of <- function(x, name = "r") invisible(call_entry("Test_r_matrix_to_py_list", x, name, PACKAGE = "Vantorq"))
# (helper name, values, dim, dimnames) of the one matrix helper call `code` makes.
matrix_call <- function(code) {
  helpers <- c(paste0("matrix_", c("bool", "int", "long", "float", "string", "unicode")), "matrix_list")
  record_helpers(helpers, code)
  py_repr("[(n, list(a[0]), a[1], a[2]) for n, a in _calls]")
}

test_that("matrices reach their helper with column-major values, (nrow, ncol) and dimnames", {
  lm <- matrix(list(NULL, list(k = 1), "s", 2L), 2)
  cases <- list(
    list(matrix(c(1.5, 2, 3, 4, 5, 6), 2), "[('matrix_float', [1.5, 2.0, 3.0, 4.0, 5.0, 6.0], (2, 3), None)]"),
    list(matrix(c(TRUE, NA), 1), "[('matrix_bool', [True, None], (1, 2), None)]"),
    list(matrix(1:4, 2), "[('matrix_long', [1, 2, 3, 4], (2, 2), None)]"),
    list(hinted(matrix(1:4, 2), "int"), "[('matrix_int', [1, 2, 3, 4], (2, 2), None)]"),
    list(matrix(c("a", NA, "c", "d"), 2), "[('matrix_unicode', ['a', None, 'c', 'd'], (2, 2), None)]"),
    list(hinted(matrix(c("a", "b"), 1), "string"), "[('matrix_string', [b'a', b'b'], (1, 2), None)]"),
    list(matrix(factor(c("u", "v", "u", NA)), 2), "[('matrix_unicode', ['u', 'v', 'u', None], (2, 2), None)]"),
    list(lm, "[('matrix_list', [None, {'k': 1.0}, 's', 2], (2, 2), None)]")
  )
  for (case in cases) expect_identical(matrix_call(r2py(case[[1]])), case[[2]], info = deparse(case[[1]]))
  with_flag("int_long", 0, expect_match(matrix_call(r2py(matrix(1:2, 1))), "^\\[\\('matrix_int'"))

  named <- matrix(1:4, 2, dimnames = list(c("a", "b"), NULL))
  record_helpers("matrix_long", r2py(named))
  expect_py("type(_calls[0][1][2]) is list and list(_calls[0][1][2][0]) == ['a', 'b'] and _calls[0][1][2][1] is None",
            "_calls")
  r2py(matrix(1:4, 2, dimnames = list(c("a", "b"), c("x", "y"))))
  expect_py("list(r.dimnames[0]) == ['a', 'b'] and list(r.dimnames[1]) == ['x', 'y']")
  r2py(matrix(1:4, 2, dimnames = list(rows = c("a", "b"), cols = c("x", "y"))))
  expect_py("list(r.dimnames[1]) == ['x', 'y']")
})

test_that("matrices without an element type are refused", {
  expect_error(r2py(matrix(as.raw(1:4), 2)), "ValueError: in r_to_py_matrix unsupported type!", fixed = TRUE)
  expect_error(r2py(matrix(1i, 1)), "not implemented yet!", fixed = TRUE)
  expect_error(r2py(hinted(matrix(as.raw(1:4), 2), "numpy")), "ValueError: in r_to_py_matrix unsupported type!",
               fixed = TRUE)
})

test_that("r_matrix_to_py_list gives the rows as plain lists", {
  cases <- list(
    list(matrix(1:4, 2), "[[1, 3], [2, 4]]"),
    list(matrix(c(1.5, NA, 3, 4, 5, 6), 2), "[[1.5, 3.0, 5.0], [nan, 4.0, 6.0]]"),
    list(matrix(c(TRUE, NA), 2), "[[True], [None]]"),
    list(hinted(matrix(c("a", "b", NA, "d"), 2), "string"), "[['a', None], ['b', 'd']]"),
    list(matrix(factor(c("u", "v", NA, "u")), 2), "[['u', None], ['v', 'u']]"),
    list(matrix(integer(0), 0, 3), "[]"),
    list(matrix(integer(0), 2, 0), "[[], []]")
  )
  for (case in cases) {
    rows_of(case[[1]])
    expect_identical(py_repr("r"), case[[2]], info = deparse(case[[1]]))
  }
  with_flag("character_to_py_unicode", 0, rows_of(matrix(c("a", "b"), 1)))
  expect_identical(py_repr("r"), "[[b'a', b'b']]")
  for (bad in list(matrix(list(1, 2), 1), matrix(as.raw(1:2), 1))) {
    expect_error(rows_of(bad), "in r_to_py_list\n     unkown data type!\n\n", fixed = TRUE)
  }
  expect_error(rows_of(matrix(1i, 1)), "not implemented yet!", fixed = TRUE)
  expect_error(rows_of(1:3), "not a matrix", fixed = TRUE)
})

test_that("arrays travel in row-major order with their dims and element code", {
  a <- array(1:24, c(2, 3, 4))
  factor_array <- factor(c("x", "y", NA, "x"))
  dim(factor_array) <- c(2, 1, 2)
  record_helpers("new_array", r2py(a))
  vq_run("v, d, dn, code = _calls[0][1]")
  expect_py("d == (2, 3, 4) and type(d) is tuple and dn is None and code == 13 and len(v) == 24", "_calls")
  # Element [i, j, k] (0-based) is 1 + i + 2j + 6k in R and sits at (i*3 + j)*4 + k.
  expect_py("all(v[(i * 3 + j) * 4 + k] == 1 + i + 2 * j + 6 * k for i in range(2) for j in range(3) for k in range(4))",
            "v")

  skip_without_python_modules("numpy")
  r2py(hinted(a, "numpy"))
  expect_py("type(r).__name__ == 'ndarray' and r.shape == (2, 3, 4)")
  expect_py("all(r[i, j, k] == 1 + i + 2 * j + 6 * k for i in range(2) for j in range(3) for k in range(4))")

  cases <- list(
    list(array(c(TRUE, NA, FALSE), 3), "[([True, None, False], (3,), None, 10)]"),
    list(array(c("a", "b", "c", NA), c(2, 1, 2)), "[(['a', 'c', 'b', None], (2, 1, 2), None, 17)]"),
    list(factor_array, "[(['x', None, 'y', 'x'], (2, 1, 2), None, 11)]"),
    list(hinted(array(1:2, 2), "int"), "[([1, 2], (2,), None, 12)]")
  )
  for (case in cases) {
    record_helpers("new_array", r2py(case[[1]]))
    expect_identical(py_repr("[(list(a[0]), a[1], a[2], a[3]) for n, a in _calls]"), case[[2]], info = deparse(case[[1]]))
  }
  r2py(hinted(factor_array, "numpy"))
  expect_py("r.tolist() == [[['x', None]], [['y', 'x']]]")
})

test_that("arrays that cannot be converted raise clear errors", {
  expect_error(r2py(array(list(1, 2), c(1, 1, 2))), "arrays of type list are not supported", fixed = TRUE)
  expect_error(r2py(array(as.raw(1:2), c(1, 1, 2))), "ValueError: in r_to_py_array unsupported type!", fixed = TRUE)
  expect_error(r2py(array(1i, c(1, 1, 1))), "not implemented yet!", fixed = TRUE)
  # A failing permutation (here the package's function replaced) is an
  # error, not data.
  saved <- Vantorq:::vq_permute_to_numpy
  utils::assignInNamespace("vq_permute_to_numpy", function(x) stop("no permutation today"), "Vantorq")
  on.exit(utils::assignInNamespace("vq_permute_to_numpy", saved, "Vantorq"))
  expect_error(capture.output(r2py(array(1:8, c(2, 2, 2))), type = "message"), "could not be permuted", fixed = TRUE)
})

test_that("data frames pass typed columns, row names, column names and no dim", {
  df <- data.frame(a = 1:3, b = c("x", "y", NA), f = factor(c("u", "v", "u")), stringsAsFactors = FALSE)
  record_helpers("new_data_frame", r2py(df))
  vq_run("cols, rn, cn, dim = _calls[0][1]")
  expect_py("list(cols) == ['a', 'b', 'f'] and all(type(c).__name__ == 'Vantorq.tlist' for c in cols.values())", "cols")
  expect_py("list(cols['a']) == [1, 2, 3] and cols['a']._r_type() == 13", "cols")
  expect_py("list(cols['b']) == ['x', 'y', None] and list(cols['f']) == ['u', 'v', 'u']", "cols")
  expect_py("type(rn).__name__ == 'Vantorq.tlist' and list(rn) == [1, 2, 3]", "rn")
  expect_py("type(cn).__name__ == 'Vantorq.tlist' and list(cn) == ['a', 'b', 'f'] and dim is None", "cn")

  with_flag("int_long", 0, record_helpers("new_data_frame", r2py(df)))
  expect_py("_calls[0][1][0]['a']._r_type() == 12", "_calls")

  one <- data.frame(a = 1L, b = "x", row.names = "first")
  record_helpers("new_data_frame", r2py(one))
  expect_identical(py_repr("_calls[0][1]"), "({'a': 1, 'b': 'x'}, 'first', Vantorq.tlist<unicode>(['a', 'b']), None)")

  named_rows <- data.frame(a = c(1.5, 2), l = I(list(1, "z")), row.names = c("p", "q"))
  r2py(named_rows)
  expect_py("r.rownames == ['p', 'q'] and list(r['a']) == [1.5, 2.0] and list(r['l']) == [1.0, 'z']")

  skip_without_python_modules(c("numpy", "pandas"))
  r2py(hinted(df, "pandas"))
  expect_py("r.shape == (3, 3) and list(r.columns) == ['a', 'b', 'f'] and r['a'].tolist() == [1, 2, 3]")
})

test_that("the data-frame and sparse-matrix overrides are put back, after errors too", {
  set_flag("vec_to_list", 0)
  with_flag("vec_to_list", 3, r2py(data.frame(a = 1:2)))
  expect_py("type(r['a']).__name__ == 'Vantorq.tlist'")
  expect_identical(flag("vec_to_list"), 0L)

  bad_df <- data.frame(a = 1:2)
  bad_df$b <- as.raw(1:2)
  bad_stm <- structure(list(i = 1:2, j = 1:2, v = as.raw(1:2), nrow = 2L, ncol = 2L),
                       class = "simple_triplet_matrix")
  expect_error(r2py(bad_df), "in r_to_py_tlist expected vector", fixed = TRUE)
  expect_error(r2py(list(data.frame(a = 1:2), list(bad_stm))), "in r_to_py_vector expected vector", fixed = TRUE)
  expect_error(r2py(list(bad_stm, bad_df)), "in r_to_py_vector expected vector", fixed = TRUE)
  e <- with_helper("tlist_long", "lambda v: 1 / 0", error_of(r2py(data.frame(a = 1:2))))
  expect_identical(e$type, "ZeroDivisionError")

  expect_identical(flag("vec_to_list"), 0L)
  expect_identical(flag("int_long"), 1L)
  # GLOPT_VECTOR_TO_TLIST is back to 0: a plain vector is a vector again.
  r2py(c(1, 2))
  expect_py("type(r).__name__ == 'Vantorq.vector'")
})

test_that("simple triplet matrices reach every sparse format with the right values", {
  skip_without_python_modules(c("numpy", "scipy", "cvxopt"))
  i <- c(1L, 3L, 2L, 3L)
  j <- c(1L, 1L, 2L, 4L)
  v <- c(1.5, -2, 3, 4.25)
  dense <- matrix(0, 3, 4)
  dense[cbind(i, j)] <- v
  expected <- sprintf("[%s]", paste(apply(dense, 1, function(r) sprintf("[%s]", paste(r, collapse = ", "))),
                                    collapse = ", "))
  stms <- list(
    structure(list(i = i, j = j, v = v, nrow = 3L, ncol = 4L, dimnames = NULL), class = "simple_triplet_matrix"),
    slam::simple_triplet_matrix(i, j, v, nrow = 3L, ncol = 4L))
  formats <- c(scibsr = "bsr_matrix", scicoo = "coo_matrix", scicsc = "csc_matrix", scicsr = "csr_matrix",
               scidia = "dia_matrix", scidok = "dok_matrix", scilil = "lil_matrix")
  for (m in stms) {
    for (hint in names(formats)) {
      r2py(hinted(m, hint))
      expect_py(sprintf("type(r).__name__ == '%s' and r.toarray().tolist() == %s", formats[[hint]], expected))
    }
    r2py(hinted(m, "cvxopt"))
    expect_py(sprintf("type(r).__name__ == 'spmatrix' and __import__('numpy').array(__import__('cvxopt').matrix(r)).tolist() == %s",
                      expected))
    r2py(m)
    expect_py(sprintf("r.to_coo().toarray().tolist() == %s", expected))
  }

  # The components are sent with plain-int indices whatever the option says.
  record_helpers("simple_triplet_matrix_from_dict", r2py(stms[[1]]))
  vq_run("comp = _calls[0][1][0]")
  expect_py("list(comp) == ['i', 'j', 'v', 'nrow', 'ncol', 'dimnames']", "comp")
  expect_py("comp['i']._r_type() == 12 and list(comp['i']) == [1, 3, 2, 3] and comp['nrow'] == 3", "comp")
  expect_py("comp['dimnames'] is None and list(comp['v']) == [1.5, -2.0, 3.0, 4.25]", "comp")
  expect_identical(flag("int_long"), 1L)
})

test_that("trees become nltk trees, nested ones included", {
  skip_without_python_modules("nltk")
  leaf_tree <- structure(list(value = "NP", children = list("the", "dog")), class = "Tree")
  tree <- structure(list(value = "S", children = list(leaf_tree, structure(list(value = "VP", children = "ran"),
                                                                          class = "Tree"))), class = "Tree")
  r2py(tree)
  expect_py("type(r).__name__ == 'Tree' and r.label() == 'S' and str(r) == '(S (NP the dog) (VP ran))'")
  r2py(list(t = tree))
  expect_py("r['t'].leaves() == ['the', 'dog', 'ran']")
  # A tree without names has no dict keys.
  expect_error(r2py(structure(list("S", list()), class = "Tree")), "STRING_ELT")
})

test_that("a data frame that repeats a column name keeps every column", {
  d <- data.frame(a = 1:2, a = 3:4, b = c("x", "y"), check.names = FALSE)
  local_helper_shapes()
  vq_set("dup_frame", d)
  expect_identical(vq_eval("len(dup_frame)"), 3L)
  expect_identical(vq_eval("list(dup_frame.colnames)"), c("a", "a", "b"))
  expect_identical(vq_get("dup_frame"), d)
  skip_without_python_modules(c("numpy", "pandas"))
  vq_set("dup_pandas", as_pandas(d))
  expect_identical(vq_eval("list(dup_pandas.columns)"), c("a", "a", "b"))
  expect_identical(vq_get("dup_pandas"), d)
})
