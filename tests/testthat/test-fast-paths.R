# The conversion fast paths (numpy views and bulk copies, one-pass string
# conversion, cached compiled code) give exactly what the element-by-element
# path gives.  Each case converts the same value with the fast paths on and
# off and compares the two results.

connect_python()
vq_run("import numpy as np")

fast_paths <- function(on) invisible(call_entry("vq_set_fast_paths", on, PACKAGE = "Vantorq"))
buffers_alive <- function() call_entry("vq_r_buffers_alive", PACKAGE = "Vantorq")

# Both conversions of an R value to Python, kept as fp_fast and fp_slow.
to_py_both <- function(x) {
  on.exit(fast_paths(TRUE))
  fast_paths(TRUE)
  vq_set("fp_fast", x)
  fast_paths(FALSE)
  vq_set("fp_slow", x)
}

# Both conversions of a Python expression to R.
to_r_both <- function(expr) {
  on.exit(fast_paths(TRUE))
  fast_paths(TRUE)
  fast <- vq_eval(expr)
  fast_paths(FALSE)
  list(fast = fast, slow = vq_eval(expr))
}

# The same dtype, shape and values bit for bit (in C order whatever the
# memory layout); object arrays by their items.
same_array <- function() {
  vq_eval(paste(
    "type(fp_fast) is type(fp_slow) and fp_fast.dtype == fp_slow.dtype and",
    "fp_fast.shape == fp_slow.shape and",
    "(fp_fast.tolist() == fp_slow.tolist() if fp_fast.dtype == object else",
    "fp_fast.tobytes(order='C') == fp_slow.tobytes(order='C'))"))
}

set.seed(1)
with_na <- function(x, k = 3) {
  x[sample.int(length(x), k)] <- NA
  x
}

test_that("R vectors, matrices and arrays become the same numpy arrays either way", {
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

test_that("numpy arrays become the same R values either way", {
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
    "np.array([], dtype=object)", "np.array(['fixed', 'width'])",
    "fp_d.astype('>f8')", "fp_d.astype(np.float16)"
  )
  for (expr in cases) {
    r <- to_r_both(expr)
    expect_identical(r$fast, r$slow, info = expr)
  }
})

test_that("integers beyond R's range take the slow path, with its NA and warning", {
  for (expr in c("np.array([2**31, 1])", "np.array([-(2**31), 1])", "np.array([2**63 - 1], dtype=np.uint64)")) {
    fast_paths(TRUE)
    expect_warning(fast <- vq_eval(expr), "integer range", info = expr)
    fast_paths(FALSE)
    expect_warning(slow <- vq_eval(expr), "integer range", info = expr)
    fast_paths(TRUE)
    expect_identical(fast, slow, info = expr)
  }
})

test_that("a double vector's numpy view is read-only, keeps the R vector alive, and R copies before writing", {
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

test_that("cached compiled code still sees redefined names and repeats side effects", {
  vq_run("def fp_h():\n    return 1")
  expect_identical(vq_eval("fp_h()"), 1L)
  vq_run("def fp_h():\n    return 2")
  expect_identical(vq_eval("fp_h()"), 2L)
  vq_run("fp_count = 0")
  for (i in 1:3) vq_run("fp_count += 1")
  expect_identical(vq_get("fp_count"), 3L)
  expect_error(vq_eval("1 +"), class = "vantorq_python_error")
  expect_error(vq_eval("1 +"), class = "vantorq_python_error")
})

test_that("held callables and vq_call split named and unnamed arguments", {
  vq_run("def fp_args(*a, **k):\n    return [list(a), sorted(k.items())]")
  f <- vq_get("fp_args", convert = FALSE)
  expect_identical(f(), list(list(), list()))
  expect_identical(vq_call(f, 1, b = "x", 2), list(c(1, 2), list(c("b", "x"))))
  expect_identical(vq_call("fp_args", a = 1L), list(list(), list(list("a", 1L))))
})

test_that("pandas data frames become the same R data frames either way", {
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
    sep = "\n"))
  for (expr in c("fp_df", "fp_df_index", "fp_df_dup", "fp_df_empty", "fp_df[['s', 'd']]")) {
    r <- to_r_both(expr)
    expect_identical(r$fast, r$slow, info = expr)
  }
})

test_that("lists and tuples of floats, ints and bools become the same R values either way", {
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
  }
})
