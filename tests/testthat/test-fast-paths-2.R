# Fast paths for data frames to pandas, character vectors and sparse
# matrices give what the element-by-element path gives: each case converts
# the same value with the fast paths on and off and compares the results.

connect_python()
vq_run("import numpy as np")

fast_paths <- function(on) invisible(.Call("vq_set_fast_paths", on, PACKAGE = "Vantorq"))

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
