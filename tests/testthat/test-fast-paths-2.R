# Fast paths for data frames to pandas, character vectors and sparse
# matrices give what the element-by-element path gives: each case converts
# the same value with the fast paths on and off and compares the results.

connect_python()
vq_run("import numpy as np")

fast_paths <- function(on) invisible(call_entry("vq_set_fast_paths", on, PACKAGE = "Vantorq"))

to_py_both <- function(x) {
  on.exit(fast_paths(TRUE))
  fast_paths(TRUE)
  vq_set("fp_fast", x)
  fast_paths(FALSE)
  vq_set("fp_slow", x)
}

set.seed(2)
with_na <- function(x, k = 3) {
  x[sample.int(length(x), k)] <- NA
  x
}

test_that("data frames become the same pandas frames either way", {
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
