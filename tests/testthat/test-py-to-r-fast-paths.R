# The Python-to-R fast paths (numpy arrays, pandas data frames, lists and
# tuples of numbers) give exactly what the element-by-element path gives.

# Every test here needs the test Python.
skip_if_no_python()

test_that("numpy arrays become the same R values either way", {
  use_py_fixture("numpy")
  vq_run(paste(
    "fp_rng = np.random.default_rng(7)",
    "fp_d = fp_rng.random((6, 7)); fp_d[1, 2] = np.nan; fp_d[3, 3] = np.inf; fp_d[0, 0] = -0.0",
    "fp_i = fp_rng.integers(-1000, 1000, (5, 4))",
    "fp_labels = np.array(['a', 'b\\u00e9', '\\u6f22\\u5b57'], dtype=object)",
    "fp_s1 = fp_labels[fp_rng.integers(0, 3, 50)]",
    "fp_s2 = fp_labels[fp_rng.integers(0, 3, 12)].reshape(3, 4)",
    sep = "\n"))
  cases <- c(
    "fp_d", "np.asfortranarray(fp_d)", "fp_d.T", "fp_d[::2, 1::3]", "fp_d[:, 2]",
    "fp_d[::-1, 0]", "fp_d.astype(np.float32)", "np.float64(1.5) * np.ones(())",
    "np.zeros((0, 3))", "np.zeros(0)",
    "fp_i", "fp_i.astype(np.int8)", "fp_i.astype(np.int16)", "fp_i.astype(np.int32)",
    "np.abs(fp_i).astype(np.uint8)", "np.abs(fp_i).astype(np.uint64)",
    "np.array([2**31 - 1, -(2**31 - 1)])",
    "fp_i > 0", "(fp_i > 0)[:, 1]",
    "fp_s1", "fp_s2", "fp_s2.T",
    "np.array(['x', None, 'y'], dtype=object)", "np.array([1, 'x'], dtype=object)",
    "np.array([None, None], dtype=object)", "np.array([None, 'x'], dtype=object)",
    "np.array([], dtype=object)", "np.array(['fixed', 'width'])",
    "fp_d.astype('>f8')", "fp_d.astype(np.float16)"
  )
  for (expr in cases) {
    r <- to_r_both(expr)
    expect_identical(r$fast, r$slow, info = expr)
    expect_identical(r$printed$fast, r$printed$slow, info = expr)
  }
})

test_that("integers beyond R's range take the slow path: doubles, with a warning beyond 2^53", {
  use_py_fixture("numpy")
  cases <- list(list("np.array([2**31, 1])", c(2^31, 1), FALSE),
                list("np.array([-(2**31), 1])", c(-2^31, 1), FALSE),
                list("np.array([2**63 - 1], dtype=np.uint64)", 2^63, TRUE))
  for (case in cases) {
    expr <- case[[1]]
    convert <- function() {
      if (case[[3]]) expect_warning(x <- vq_eval(expr), "beyond 2^53", fixed = TRUE, info = expr)
      else expect_no_warning(x <- vq_eval(expr))
      x
    }
    fast_paths(TRUE)
    fast <- convert()
    fast_paths(FALSE)
    slow <- convert()
    fast_paths(TRUE)
    expect_identical(fast, slow, info = expr)
    expect_identical(fast, case[[2]], info = expr)
  }
})

test_that("pandas data frames become the same R data frames either way", {
  use_py_fixture("numpy")
  vq_run(paste(
    "import pandas as pd",
    "class fp_str(str):",
    "    pass",
    "fp_n = 8",
    "fp_rng = np.random.default_rng(3)",
    "fp_cols = {",
    "    'd': fp_rng.random(fp_n), 'f32': fp_rng.random(fp_n).astype(np.float32),",
    "    'i': fp_rng.integers(-9, 9, fp_n), 'u8': fp_rng.integers(0, 9, fp_n).astype(np.uint8),",
    "    'b': fp_rng.random(fp_n) > 0.5,",
    "    's': np.array(['x', 'y\\u00e9'] * 4, dtype=object),",
    "    's_na': np.array(['x', None] * 4, dtype=object),",
    "    's_nan': np.array(['x', np.nan] * 4, dtype=object),",
    "    's_pdna': np.array([pd.NA, 'x'] * 4, dtype=object),",
    "    's_none': np.array([None] * 8, dtype=object),",
    "    'cat_na': pd.Categorical(['lo', None] * 4),",
    "    's_sub': np.array([fp_str('p'), 'q'] * 4, dtype=object),",
    "    'mixed': np.array([1, 'a'] * 4, dtype=object),",
    "    'nullable': pd.array([1, None] * 4, dtype='Int64'),",
    "    'cat': pd.Categorical(['lo', 'hi'] * 4),",
    "    'when': pd.date_range('2024-01-01', periods=fp_n),",
    "}",
    "fp_df = pd.DataFrame(fp_cols)",
    "fp_df.loc[2, 'd'] = np.nan",
    "fp_df_index = fp_df.set_index(pd.Index(['r%d' % k for k in range(fp_n)]))",
    "fp_df_dup = pd.DataFrame([[1.0, 'a'], [2.0, 'b']], columns=['x', 'x'])",
    "fp_df_empty = fp_df.iloc[:0]",
    # long text columns: repeated and distinct strings, NA among them
    "fp_long = pd.DataFrame({'rep': np.array(['k%d' % (k % 50) for k in range(20000)], dtype=object),",
    "                        'dist': np.array(['u\u00e9%d' % k if k % 7 else None for k in range(20000)], dtype=object)})",
    sep = "\n"))
  for (expr in c("fp_df", "fp_df_index", "fp_df_dup", "fp_df_empty", "fp_df[['s', 'd']]", "fp_long",
                 # object columns' own arrays, alone
                 "fp_df['s_na'].array", "fp_df['mixed'].array", "fp_df['s_nan'].array")) {
    r <- to_r_both(expr)
    expect_identical(r$fast, r$slow, info = expr)
    expect_identical(r$printed$fast, r$printed$slow, info = expr)
  }
})

test_that("lists and tuples of floats, ints and bools become the same R values either way", {
  use_py_fixture("numpy")
  vq_run(paste(
    "class fp_float(float):",
    "    pass",
    "fp_big = [2**30 + 3, -(2**30 + 3), 2**31 - 1, -(2**31 - 1), 0, 1, -1]",
    sep = "\n"))
  cases <- c(
    "[0.5, None, float('nan'), float('inf'), -0.0]", "(1.5, 2.5, None)", "[None, 1.5]",
    "[1.5, 2]", "__R__.tlist_float([1.5, fp_float(2.5)])", "__R__.tlist_float([1.5, 2])",
    "fp_big", "tuple(fp_big)", "[1, None, 3]", "[1, 2.5]", "[1, True]", "[2**40, 1]",
    "[True, False, None]", "(False,)", "[True, 1]", "[None, None]", "[]", "()",
    "__R__.tlist_float([1.0, None, 3.0])", "__R__.tlist_long([1, None, -5])",
    "__R__.tlist_bool([True, None])", "__R__.tlist_float([1, 2.5])",
    "__R__.vec_long([1, 2], ['a', 'b'])",
    "{'a': 1.5, 'b': None}", "[[1.5, 2.5], [1, 2], [True]]"
  )
  for (expr in cases) {
    r <- suppressWarnings(to_r_both(expr))
    expect_identical(r$fast, r$slow, info = expr)
    expect_identical(r$printed$fast, r$printed$slow, info = expr)
  }
})

test_that("dicts and lists of dicts and strings become the same R values either way", {
  use_py_fixture("numpy")
  vq_run(paste(
    "class fp_str2(str):",
    "    pass",
    "fp_rec = {'a': 1.0, 'b': 'x', 'c': True, 'd': 7, 'e': None}",
    sep = "\n"))
  cases <- c(
    "[fp_rec] * 20", "[dict(fp_rec) for _ in range(3000)]",
    "[{'a': 1, 'b': 2}, {'b': 2, 'a': 1}, {'a': None}, {'b': 2, 'a': 1}]",
    "[{'\\u00e9t\\u00e9': 'caf\\u00e9', 'k': '\\u6f22\\u5b57', '': ''}]",
    "[{'a': 2**31}, {'a': -(2**31 - 1)}, {'a': 2**40}]",
    "[{'a': [1, 2], 'b': {'c': 1}}, {'a': 1}]", "[{}, {'a': 1}, {}]", "{}", "[{}]",
    "[{'a': 1}, 2, 'x', None, {'a': 2}]", "({'a': 1}, {'a': 2})",
    "{'x': {'a': 1}, 'y': {'a': 2.5, 'b': 'q'}}", "[{b'k': b'v'}, {'k': b'v'}]",
    "[{fp_str2('a'): 1}]", "[{1: 'one'}, {'1': 'one'}]",
    "[{''.join(['k', str(i % 2)]): i} for i in range(6)]",
    "[{'k%d' % i: i for i in range(40)}] * 3 + [{'k%d' % i: 'v' for i in range(39, -1, -1)}]",
    "[{'s': 'x' * 10000, 't': 'y\\u00e9' * 3000}]",
    "['a', None, 'b\\u00e9', '', 'x' * 5000]", "['z'] * 300", "('a', 'b', None)",
    "[b'a', 'b', None]", "['a', b'b']"
  )
  for (expr in cases) {
    r <- suppressWarnings(to_r_both(expr))
    expect_identical(r$fast, r$slow, info = expr)
  }
  # Texts R cannot hold fail alike either way.
  for (expr in c("[{'a': 'x\\x00y'}]", "['ok', 'x\\x00y']", "[{'a': '\\ud800'}]", "['ok', '\\ud800']",
                 "[{'\\ud800': 1}]")) {
    fast_paths(TRUE)
    expect_error(vq_eval(expr), info = expr)
    fast_paths(FALSE)
    expect_error(vq_eval(expr), info = expr)
    fast_paths(TRUE)
  }
})

test_that("records sharing one names vector keep their names apart when one changes", {
  x <- vq_eval("[{'a': 1, 'b': 2} for _ in range(3)]")
  names(x[[1]]) <- c("p", "q")
  x[[2]][["c"]] <- 3
  expect_identical(lapply(x, names), list(c("p", "q"), c("a", "b", "c"), c("a", "b")))
})

# scipy matrices of every layout the fast paths read, and the non-canonical
# and unusual ones they must convert as the general path does.
scipy_fixture <- paste(
  "import scipy.sparse as sps",
  "sp_csc = sps.random(9, 7, density=0.3, format='csc', random_state=3)",
  "sp_csr = sp_csc.tocsr()",
  "sp_coo = sp_csc.tocoo()",
  "sp_i64 = sp_csc.copy(); sp_i64.indices = sp_i64.indices.astype(np.int64); sp_i64.indptr = sp_i64.indptr.astype(np.int64)",
  "sp_csr_i64 = sp_i64.tocsr(); sp_csr_i64.indices = sp_csr_i64.indices.astype(np.int64); sp_csr_i64.indptr = sp_csr_i64.indptr.astype(np.int64)",
  "sp_special = sp_csc.copy(); sp_special.data[:4] = [np.nan, np.inf, -np.inf, 0.0]",
  # unsorted indices within a column and a duplicate entry (two stored values of one cell)
  "sp_unsorted = sps.csc_matrix((np.array([1.0, 2.0, 3.0, 4.0]), np.array([2, 0, 1, 1]), np.array([0, 2, 2, 4])), shape=(3, 3))",
  "sp_dups_csr = sps.csr_matrix((np.array([1.0, 2.0, 5.0]), np.array([1, 1, 0]), np.array([0, 2, 3, 3])), shape=(3, 2))",
  "sp_coo_dups = sps.coo_matrix((np.array([1.0, 2.0, 3.0]), (np.array([2, 0, 2]), np.array([1, 1, 1]))), shape=(3, 2))",
  "sp_zero_cols = sps.csc_matrix(np.array([[0, 1.5, 0, 0], [0, 0, 0, -2.0], [0, 3.0, 0, 0]]))",
  "sp_bad = sp_csc.copy(); sp_bad.indices = sp_bad.indices.copy(); sp_bad.indices[0] = 100",
  sep = "\n")

test_that("scipy sparse matrices become the same simple triplet matrices either way", {
  use_py_fixture("numpy")
  skip_without_python_modules("scipy")
  vq_run(scipy_fixture)
  cases <- c(
    "sp_csc", "sp_csr", "sp_coo", "sp_i64", "sp_csr_i64", "sp_special",
    "sp_unsorted", "sp_dups_csr", "sp_coo_dups", "sp_zero_cols",
    "sp_csc.astype(np.float32)", "sp_csc.astype(bool)", "(sp_csc * 10).astype(np.int32)",
    "(sp_csc * 10).astype(np.uint8).tocoo()", "(sp_csc * 1e12).astype(np.int64)",
    "sp_csc.astype(np.complex128)",
    "sps.csc_matrix((0, 0))", "sps.csr_matrix((3, 0))", "sps.coo_matrix((0, 4))", "sps.csc_matrix((4, 3))",
    "sps.csc_matrix(([2.5], ([1], [2])), shape=(3, 4))",
    "sp_csc.tobsr()", "sp_csc.tolil()", "sp_csc.todok()", "sp_csc.todia()"
  )
  for (expr in cases) {
    r <- suppressWarnings(to_r_both(expr))
    expect_identical(r$fast, r$slow, info = expr)
    expect_s3_class(r$fast, "simple_triplet_matrix")
  }
  # Stored entries in stored order, with their duplicates.
  expect_identical(unclass(vq_eval("sp_unsorted"))[1:3],
                   list(i = c(3L, 1L, 2L, 2L), j = c(1L, 1L, 3L, 3L), v = c(1, 2, 3, 4)))
  # Changing one result's names or class leaves the next result's alone.
  x <- vq_eval("sp_csc")
  names(x)[1] <- "row"
  class(x) <- c("mine", class(x))
  y <- vq_eval("sp_csr")
  expect_identical(names(y), c("i", "j", "v", "nrow", "ncol", "dimnames"))
  expect_identical(class(y), "simple_triplet_matrix")
  # A matrix whose arrays no longer hold one fails alike.
  slow <- tryCatch({ fast_paths(FALSE); vq_eval("sp_bad") }, error = conditionMessage,
                   finally = fast_paths(TRUE))
  expect_error(vq_eval("sp_bad"), slow, fixed = TRUE)
})

test_that("as_dgCMatrix() builds the same dgCMatrix from a held scipy matrix either way", {
  use_py_fixture("numpy")
  skip_if_not_installed("Matrix")
  skip_without_python_modules("scipy")
  vq_run(scipy_fixture)
  cases <- c(
    "sp_csc", "sp_csr", "sp_coo", "sp_i64", "sp_csr_i64", "sp_special",
    "sp_unsorted", "sp_dups_csr", "sp_coo_dups", "sp_zero_cols", "sp_unsorted.tocsr()",
    "sp_csc.astype(np.float32)", "sp_csc.astype(bool)", "(sp_csc * 10).astype(np.int32)",
    "(sp_csc * 10).astype(np.uint16).tocsr()", "sp_csc.tolil()",
    "sps.csc_matrix((0, 0))", "sps.csr_matrix((3, 0))", "sps.csc_matrix((0, 4))", "sps.csr_matrix((4, 3))",
    "sps.csr_matrix(([2.5], ([1], [2])), shape=(3, 4))"
  )
  both <- function(expr) {
    on.exit(fast_paths(TRUE))
    h <- vq_eval(expr, convert = FALSE)
    fast_paths(TRUE)
    fast <- as_dgCMatrix(h)
    fast_paths(FALSE)
    list(fast = fast, slow = as_dgCMatrix(h))
  }
  for (expr in cases) {
    r <- both(expr)
    expect_identical(r$fast, r$slow, info = expr)
    expect_true(methods::is(r$fast, "dgCMatrix") && methods::validObject(r$fast), info = expr)
    dense <- vq_eval(sprintf("(%s).toarray().astype(float).tolist()", expr))
    want <- if (length(dense)) do.call(rbind, dense) else matrix(0, 0, ncol(r$fast))
    if (length(dense) && !length(dense[[1]])) want <- matrix(0, length(dense), 0)
    expect_equal(unname(as.matrix(r$fast)), unname(want), info = expr)
  }
})
