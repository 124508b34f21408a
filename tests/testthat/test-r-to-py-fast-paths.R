# The R-to-Python fast paths (numpy views and bulk copies, data frames to
# pandas, one-pass string conversion, sparse matrices to scipy) give exactly
# what the element-by-element path gives.

# Every test here needs the test Python.
skip_if_no_python()

test_that("R vectors, matrices and arrays become the same numpy arrays either way", {
  use_py_fixture("numpy")
  withr::local_seed(1)
  dbl <- c(runif(20), NA, NaN, Inf, -Inf, -0)
  cases <- list(
    double = dbl,
    double_length1 = 2.5,
    double_empty = numeric(0),
    double_matrix = matrix(c(dbl, runif(5)), 5, 6),
    double_array = array(runif(24), c(2, 3, 4)),
    integer = sample(-1e6:1e6, 30),
    integer_na = with_na(sample(-5:5, 30, TRUE)),
    integer_extremes = c(.Machine$integer.max, -.Machine$integer.max, 0L),
    integer_compact = 1:40,
    integer_matrix_na = matrix(with_na(1:12), 3),
    integer_empty = integer(0),
    logical = sample(c(TRUE, FALSE), 25, TRUE),
    logical_matrix = matrix(sample(c(TRUE, FALSE), 12, TRUE), 4),
    logical_na = with_na(sample(c(TRUE, FALSE), 25, TRUE)),
    logical_empty = logical(0)
  )
  for (name in names(cases)) {
    to_py_both(as_numpy(cases[[name]]))
    expect_true(same_array(), info = name)
  }
})

test_that("a double vector's numpy view is read-only, keeps the R vector alive, and R copies before writing", {
  use_py_fixture("numpy")
  base <- buffers_alive()
  x <- as_numpy(c(1, 2, NA, 4))
  vq_set("fp_view", x)
  expect_false(vq_eval("fp_view.flags.writeable"))
  expect_identical(buffers_alive(), base + 1L)
  expect_error(vq_run("fp_view[0] = 10"), "read-only")
  # R modifies its copy, never the memory numpy sees.
  x[1] <- 100
  expect_identical(vq_eval("fp_view.tolist()[0]"), 1)
  rm(x)
  gc()
  expect_identical(vq_eval("fp_view[[0, 1, 3]].tolist()"), c(1, 2, 4))
  expect_true(vq_eval("bool(np.isnan(fp_view[2]))"))
  # Views derived from the array keep it alive too.
  vq_run("fp_part = fp_view[1:]\ndel fp_view")
  expect_identical(buffers_alive(), base + 1L)
  vq_run("del fp_part")
  expect_identical(buffers_alive(), base)
})

test_that("a view whose last reference dies on another thread is released on R's thread", {
  use_py_fixture("numpy")
  withr::local_seed(1)
  base <- buffers_alive()
  vq_set("fp_view", as_numpy(runif(10)))
  vq_run(paste(
    "import threading",
    "def fp_drop():",
    "    global fp_view",
    "    del fp_view",
    "fp_t = threading.Thread(target=fp_drop)",
    "fp_t.start()",
    "fp_t.join()",
    "del fp_t, fp_drop",
    sep = "\n"))
  # The next return to R releases it.
  invisible(vq_eval("1"))
  expect_identical(buffers_alive(), base)
})

test_that("data frames become the same pandas frames either way", {
  use_py_fixture("numpy")
  withr::local_seed(2)
  skip_if_not(vq_eval("__import__('importlib').util.find_spec('pandas') is not None"))
  vq_run("import pandas as pd")
  n <- 40
  pool <- c("a", "b\u00e9", "c", NA)
  base <- data.frame(
    dbl = c(runif(n - 4), NA, NaN, Inf, -0),
    int = sample(-1e6:1e6, n),
    int_na = with_na(sample(-5:5, n, TRUE)),
    lgl = sample(c(TRUE, FALSE), n, TRUE),
    lgl_na = with_na(sample(c(TRUE, FALSE), n, TRUE)),
    chr = sample(pool, n, TRUE),
    fct = factor(sample(pool, n, TRUE)),
    fct_na_level = factor(sample(pool, n, TRUE), exclude = NULL),
    seq = seq_len(n),
    stringsAsFactors = FALSE)
  named_rows <- base
  rownames(named_rows) <- sprintf("r%03d", seq_len(n))
  dated <- base[1:5]
  dated$when <- as.Date("2020-01-01") + seq_len(n)
  cases <- list(
    mixed = base,
    named_rows = named_rows,
    integer_rownames = base[c(3, 1, 2, 5:n), ],
    classed_column = dated,
    hinted_column = transform(base[1:3], dbl = as_numpy(dbl)),
    all_na_character = data.frame(s = rep(NA_character_, 3), x = 1:3),
    one_row = base[1, ],
    no_rows = base[0, ],
    odd_names = stats::setNames(base[1:3], c("", "x y", "\u00e9")))
  for (name in names(cases)) {
    to_py_both(as_pandas(cases[[name]]))
    expect_true(vq_eval(paste(
      "type(fp_fast) is type(fp_slow) and",
      "list(fp_fast.dtypes) == list(fp_slow.dtypes) and",
      "fp_fast.index.equals(fp_slow.index) and",
      "type(fp_fast.index) is type(fp_slow.index) and",
      "list(fp_fast.columns) == list(fp_slow.columns) and",
      "fp_fast.equals(fp_slow) and",
      "[[type(v) for v in fp_fast.iloc[:, k]] for k in range(fp_fast.shape[1])] ==",
      "[[type(v) for v in fp_slow.iloc[:, k]] for k in range(fp_slow.shape[1])]")),
      info = name)
    # Back in R, the frame is the same either way.
    expect_identical(vq_get("fp_fast"), vq_get("fp_slow"), info = name)
  }
})

test_that("character vectors become the same Python strings either way", {
  use_py_fixture("numpy")
  withr::local_seed(2)
  pool <- c("a", "b\u00e9", "\u4e2d\u6587", "", NA, "x y")
  latin1 <- iconv("caf\u00e9", "UTF-8", "latin1")
  cases <- list(
    repeated = sample(pool, 50, TRUE),
    # past the memo's probe: mostly repeated, then mostly distinct
    many_repeated = sample(pool, 10000, TRUE),
    many_distinct = with_na(sprintf("s%06d", sample.int(1e6, 10000)), 20),
    latin1 = c(latin1, "plain", latin1, NA),
    deferred = as.character(seq_len(5000)),  # ALTREP, made on demand
    named = c(a = "x", b = NA, c = "x"),
    factor = factor(sample(pool, 30, TRUE)))
  for (name in names(cases)) {
    to_py_both(cases[[name]])
    expect_true(vq_eval(paste(
      "type(fp_fast) is type(fp_slow) and fp_fast == fp_slow and",
      "[type(v) for v in fp_fast] == [type(v) for v in fp_slow] and",
      "getattr(fp_fast, 'names', None) == getattr(fp_slow, 'names', None)")), info = name)
    expect_identical(vq_get("fp_fast"), vq_get("fp_slow"), info = name)
  }
})

test_that("simple triplet matrices become the same scipy matrices either way", {
  use_py_fixture("numpy")
  withr::local_seed(2)
  skip_if_not(vq_eval("__import__('importlib').util.find_spec('scipy') is not None"))
  vq_run("import scipy.sparse")
  triplets <- function(v, nrow = 6L, ncol = 5L, dimnames = NULL, i = NULL, j = NULL) {
    n <- length(v)
    structure(list(i = if (is.null(i)) sample.int(nrow, n, TRUE) else i,
                   j = if (is.null(j)) sample.int(ncol, n, TRUE) else j,
                   v = v, nrow = nrow, ncol = ncol, dimnames = dimnames),
              class = "simple_triplet_matrix")
  }
  cases <- list(
    double = triplets(c(runif(8), NA, NaN, Inf), i = rep(1:6, 2)[1:11], j = rep(1:2, c(6, 5))),
    double_duplicates = triplets(runif(12)),  # summed alike
    integer = triplets(sample(-9:9, 10, TRUE)),
    integer_na = triplets(with_na(sample(1:9, 10, TRUE), 2)),
    logical = triplets(sample(c(TRUE, FALSE), 10, TRUE)),
    logical_na = triplets(with_na(sample(c(TRUE, FALSE), 10, TRUE), 2)),
    dimnames = triplets(runif(4), dimnames = list(letters[1:6], NULL)),
    double_indices = triplets(runif(3), i = c(1, 2, 3), j = c(2, 2, 1)),
    one_entry = triplets(2.5),
    from_matrix = as_scipy(matrix(c(0, 1, 0, 2.5, 0, -1), 2)))
  formats <- c("csr", "csc", "coo", "bsr", "dia", "dok", "lil")
  for (name in names(cases)) {
    for (format in formats) {
      to_py_both(as_scipy(cases[[name]], format))
      expect_true(vq_eval(paste(
        "type(fp_fast) is type(fp_slow) and fp_fast.dtype == fp_slow.dtype and",
        "fp_fast.shape == fp_slow.shape and",
        "np.array_equal(fp_fast.toarray(), fp_slow.toarray(), equal_nan=True) and",
        "(fp_fast.format != 'coo' or (np.array_equal(fp_fast.row, fp_slow.row) and",
        " fp_fast.row.dtype == fp_slow.row.dtype and",
        " np.array_equal(fp_fast.data, fp_slow.data, equal_nan=True)))")),
        info = paste(name, format))
    }
  }
  # A matrix whose indices fall outside it fails alike.
  bad <- as_scipy(triplets(c(1, 2), i = c(1L, 9L), j = c(1L, 1L)), "csr")
  slow <- tryCatch({ fast_paths(FALSE); vq_set("fp_slow", bad) }, error = conditionMessage,
                   finally = fast_paths(TRUE))
  expect_error(vq_set("fp_fast", bad), slow, fixed = TRUE)
})

test_that("lists of named lists become the same dicts either way", {
  use_py_fixture("numpy")
  withr::local_seed(3)
  rec <- list(a = 1.5, b = "x", c = TRUE, d = 7L)
  na_rec <- list(a = NA_real_, b = NA_character_, c = NA, d = NA_integer_, e = NULL)
  long <- strrep("y", 5000)
  cases <- list(
    records = rep(list(rec), 50),
    na_values = list(na_rec, rec, na_rec),
    utf8 = list(stats::setNames(list("\u4e2d\u6587", ""), c("caf\u00e9", "k")),
                stats::setNames(list(long), "caf\u00e9")),
    different_keys = list(rec, list(d = 1, a = 2), list(z = "q"), rec),
    na_and_repeated_names = list(stats::setNames(list(1, 2, 3), c("a", NA, "a"))),
    empty_record = list(stats::setNames(list(), character(0)), rec),
    nested_values = list(list(v = 1:3, l = list(p = 1), f = factor("u"), when = as.Date("2024-05-01")),
                         list(m = matrix(1:4, 2), s = as_numpy(c(1, 2)))),
    mixed = list(rec, 1:3, "plain", NULL, list(1, 2), rec),
    many = lapply(seq_len(5000), function(i) list(id = i, name = sprintf("n%d", i %% 97))))
  for (name in names(cases)) {
    to_py_both(cases[[name]])
    expect_true(vq_eval(paste(
      "type(fp_fast) is type(fp_slow) and repr(fp_fast) == repr(fp_slow) and",
      "[type(v) for v in fp_fast] == [type(v) for v in fp_slow] and",
      "[[type(x) for x in v.values()] for v in fp_fast if type(v) is dict] ==",
      "[[type(x) for x in v.values()] for v in fp_slow if type(v) is dict]")), info = name)
  }
  # The keys of many records are one str object per distinct name.
  to_py_both(cases$records)
  expect_true(vq_eval("all(list(d)[0] is list(fp_fast[0])[0] for d in fp_fast)"))
})

test_that("a pandas frame made from a data frame owns its columns", {
  skip_if_not(vq_eval("__import__('importlib').util.find_spec('pandas') is not None"))
  df <- data.frame(a = c(1.5, 2, 3), b = c("x", "y", "x"), i = 1:3, stringsAsFactors = FALSE)
  keep <- df
  vq_set("fp_own", as_pandas(df))
  expect_true(vq_eval("all(fp_own[c].to_numpy().flags.writeable for c in fp_own.columns)"))
  vq_run("fp_own.loc[0, 'a'] = 9.0\nfp_own.loc[1, 'b'] = 'zz'")
  expect_identical(vq_eval("fp_own['a'].tolist()"), c(9, 2, 3))
  expect_identical(df, keep)
})

test_that("Matrix's C-form sparse matrices become the same scipy matrices either way", {
  use_py_fixture("numpy")
  skip_if_not_installed("Matrix")
  skip_without_python_modules("scipy")
  withr::local_seed(5)
  dgc <- function(nrow, ncol, density = 0.3, values = NULL) {
    m <- Matrix::rsparsematrix(nrow, ncol, density)
    if (!is.null(values)) m@x <- rep_len(values, length(m@x))
    m
  }
  with_zero_columns <- dgc(6, 5)
  with_zero_columns[, c(2, 4)] <- 0
  with_zero_columns <- Matrix::drop0(with_zero_columns)
  special <- dgc(8, 6, 0.5)
  special@x[1:4] <- c(NA, NaN, Inf, -Inf)
  explicit_zero <- dgc(5, 5)
  explicit_zero@x[2] <- 0
  lgc <- methods::as(dgc(7, 4, 0.5) > 0, "CsparseMatrix")
  lgc_na <- lgc
  lgc_na@x[c(1, 3)] <- NA
  named <- dgc(3, 3, 0.6)
  dimnames(named) <- list(letters[1:3], LETTERS[1:3])
  sequences <- Matrix::sparseMatrix(i = 1:5, j = 1:5, x = c(1, 2, 3, 4, 5))
  sequences@p <- 0:5  # slots held as compact sequences
  sequences@i <- 0:4
  cases <- list(
    double = dgc(20, 15), special_values = special, zero_columns = with_zero_columns,
    explicit_zero = explicit_zero, one_entry = Matrix::sparseMatrix(2L, 3L, x = 4.5, dims = c(3L, 3L)),
    empty_0x0 = dgc(0, 0), empty_4x0 = dgc(4, 0), empty_0x3 = dgc(0, 3), no_entries = dgc(4, 3, 0),
    logical = lgc, logical_na = lgc_na, pattern = methods::as(lgc, "nMatrix"),
    named = named, sequences = sequences,
    # Classes the fast path leaves to the hook convert alike too.
    triplet_form = methods::as(dgc(5, 4), "TsparseMatrix"),
    symmetric = Matrix::forceSymmetric(dgc(4, 4, 0.5)))
  for (name in names(cases)) {
    to_py_both(cases[[name]])
    expect_true(vq_eval(paste(
      "type(fp_fast) is type(fp_slow) and fp_fast.format == 'csc' and",
      "fp_fast.dtype == fp_slow.dtype and fp_fast.shape == fp_slow.shape and",
      "fp_fast.indices.dtype == fp_slow.indices.dtype and fp_fast.indptr.dtype == fp_slow.indptr.dtype and",
      "np.array_equal(fp_fast.indices, fp_slow.indices) and np.array_equal(fp_fast.indptr, fp_slow.indptr) and",
      "np.array_equal(fp_fast.data, fp_slow.data, equal_nan=True) and fp_fast.data.flags.writeable")),
      info = name)
  }
  # Python writes to its own copy: the R matrix keeps its values.
  x <- dgc(4, 4, 0.5)
  before <- x@x
  vq_set("fp_fast", x)
  vq_run("fp_fast.data[:] = -1.0; fp_fast.indices[:] = 0")
  expect_identical(x@x, before)
  expect_true(validObject(x))
  # Slots that do not fit together fail alike either way.
  bad <- dgc(4, 4, 0.5)
  bad@p <- bad@p[-1]
  slow <- tryCatch({ fast_paths(FALSE); vq_set("fp_slow", bad) }, error = conditionMessage,
                   finally = fast_paths(TRUE))
  expect_error(vq_set("fp_fast", bad), slow, fixed = TRUE)
})
