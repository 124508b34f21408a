# numpy and pandas values keep their meaning in R: dates and times,
# categoricals, complex numbers, wide integers, nullable types, list
# columns, structured and object arrays, repeated row names.

define_py_fixture("pandas", needs = c("numpy", "pandas"),
                  "import numpy as np, pandas as pd, datetime as dt")

# Both conversions of a Python expression (fast paths on and off), which
# must agree; the fast one is returned.
both_ways <- function(expr) {
  r <- suppressWarnings(to_r_both(expr))
  expect_identical(r$fast, r$slow, info = expr)
  r$fast
}

test_that("numpy arrays of every dtype have their R form", {
  use_py_fixture("pandas")
  utc <- function(...) as.POSIXct(c(...), tz = "UTC")
  cases <- list(
    list("np.array(['2024-01-01T10:00:30', 'NaT'], dtype='datetime64[s]')", utc("2024-01-01 10:00:30", NA)),
    list("np.array(['2024-01-01T10:00:00.250'], dtype='datetime64[ms]')", utc("2024-01-01 10:00:00.25")),
    list("np.array(['2024-03-01', 'NaT'], dtype='datetime64[D]')", as.Date(c("2024-03-01", NA))),
    list("np.array(['2024-03'], dtype='datetime64[M]')", as.Date("2024-03-01")),
    list("np.array([90, -30], dtype='timedelta64[m]')", as.difftime(c(5400, -1800), units = "secs")),
    list("np.array([1+2j, -3.5j])", c(1 + 2i, -3.5i)),
    list("np.array([1+2j], dtype=np.complex64)", 1 + 2i),
    list("np.complex128(2-1j)", 2 - 1i),
    list("np.array([[1+1j, 2], [3, 4j]])", matrix(c(1 + 1i, 3, 2, 4i), 2)),
    list("np.array([2**31, -5])", c(2^31, -5)),
    list("np.array([2**32], dtype=np.uint64)", 2^32),
    list("np.array([(1, 2.5, 'x'), (2, 3.5, 'y')], dtype=[('a', 'i4'), ('b', 'f8'), ('c', 'U1')])",
         data.frame(a = 1:2, b = c(2.5, 3.5), c = c("x", "y"))),
    list("np.array([1, 'x', None], dtype=object)", list(1L, "x", NULL)),
    list("np.array([[1, [2]], ['a', None]], dtype=object)", matrix(list(1L, "a", list(2L), NULL), 2)),
    list("np.array([dt.date(2024, 1, 2), None], dtype=object)", as.Date(c("2024-01-02", NA))),
    list("np.array([1, 2j], dtype=object)", c(1 + 0i, 2i))
  )
  for (case in cases) expect_equal(both_ways(case[[1]]), case[[2]], info = case[[1]])
})

test_that("integers rounded to a double come back with a warning", {
  use_py_fixture("pandas")
  for (expr in c("np.array([2**62 + 1, 1])", "np.array([2**64 - 1], dtype=np.uint64)",
                 "pd.DataFrame({'x': [2**62 + 1, 1]})",
                 "pd.DataFrame({'x': pd.array([2**62 + 1, None], dtype='Int64')})")) {
    expect_warning(x <- vq_eval(expr), "beyond 2^53", fixed = TRUE, info = expr)
    if (is.data.frame(x)) x <- x$x
    expect_type(x, "double")
    expect_equal(x[[1]], if (grepl("2\\*\\*64", expr)) 2^64 else 2^62, info = expr)
  }
  expect_no_warning(expect_identical(vq_eval("pd.DataFrame({'x': [2**40, 1]})")$x, c(2^40, 1)))
  # Beyond 2^53 but a double exactly: nothing was rounded.
  expect_no_warning(expect_identical(vq_eval("np.array([2**62, -2**60])"), c(2^62, -2^60)))
})

test_that("arrays without an R form are R errors, never NULL", {
  use_py_fixture("pandas")
  for (expr in c("np.array([['2024-01-01']], dtype='datetime64[D]')",
                 "np.zeros((2, 2), dtype=[('a', 'i4')])",
                 "np.array([1], dtype='timedelta64[Y]')",
                 "np.zeros(2, dtype='V4')")) {
    expect_error(vq_eval(expr), "has no R form|no fixed length|not supported", info = expr)
  }
})

test_that("timedelta64 values beyond int64 seconds are conversion errors, never wrapped", {
  use_py_fixture("pandas")
  for (expr in c("np.array([2**62], dtype='timedelta64[D]')",
                 "np.array([1, -2**61], dtype='timedelta64[W]')",
                 "np.array([2**62, 1], dtype='timedelta64[h]')",
                 "[np.array([2**60], dtype='timedelta64[m]')]")) {
    expect_error(vq_eval(expr), "beyond the range of int64 seconds", class = "vantorq_conversion_error",
                 info = expr)
  }
  # Within the range, every unit gives its seconds.
  cases <- list(
    list("np.array([3, -2, 'NaT'], dtype='timedelta64[W]')", c(3, -2, NA) * 604800),
    list("np.array([2**40], dtype='timedelta64[D]')", 2^40 * 86400),
    list("np.array([1500], dtype='timedelta64[us]')", 0.0015))
  for (case in cases)
    expect_equal(vq_eval(case[[1]]), as.difftime(case[[2]], units = "secs"), info = case[[1]])
})

test_that("empty pandas columns keep the R type of their dtype", {
  use_py_fixture("pandas")
  vq_run(c(
    "empty_df = pd.DataFrame({",
    "  'o': pd.Series([], dtype=object), 's': pd.Series([], dtype='string'),",
    "  'i': pd.Series([], dtype='int32'), 'l': pd.Series([], dtype='int64'),",
    "  'f': pd.Series([], dtype='float64'), 'b': pd.Series([], dtype=bool),",
    "  'I': pd.Series([], dtype='Int64'), 'B': pd.Series([], dtype='boolean'),",
    "  't': pd.Series([], dtype='datetime64[ns]'),",
    "  'c': pd.Categorical([], categories=['a', 'b'])})"))
  expected <- list(o = character(0), s = character(0), i = integer(0), l = double(0),
                   f = double(0), b = logical(0), I = double(0), B = logical(0),
                   t = as.POSIXct(character(0), tz = "UTC"),
                   c = factor(character(0), levels = c("a", "b")))
  for (fast in c(TRUE, FALSE)) {
    old <- call_entry("vq_set_fast_paths", fast)
    df <- vq_get("empty_df")
    call_entry("vq_set_fast_paths", old)
    expect_identical(nrow(df), 0L)
    for (name in names(expected))
      expect_identical(df[[name]], expected[[name]], info = paste(name, fast))
  }
  expect_identical(vq_eval("empty_df['o']"), character(0))
  expect_identical(vq_eval("empty_df['l']"), double(0))
})

test_that("pandas columns of every kind keep their meaning", {
  use_py_fixture("pandas")
  vq_run(paste(
    "lt_df = pd.DataFrame({",
    "  't': pd.to_datetime(['2024-01-01 10:00', None]),",
    "  'tz': pd.to_datetime(['2024-01-01 10:00', None]).tz_localize('Europe/Paris'),",
    "  'd': [dt.date(2024, 1, 1), None],",
    "  'td': pd.to_timedelta([1.5, None], unit='h'),",
    "  'ord': pd.Categorical(['b', 'a'], categories=['b', 'a', 'z'], ordered=True),",
    "  'cat': pd.Categorical(['x', None]),",
    "  'int_cat': pd.Categorical([3, 1]),",
    "  'I': pd.array([1, None], dtype='Int64'),",
    "  'B': pd.array([True, None], dtype='boolean'),",
    "  'S': pd.array(['s', None], dtype='string'),",
    "  'F': pd.array([0.5, None], dtype='Float64'),",
    "  'L': [[1, 2], {'k': 'v'}],",
    "  'z': [1 + 1j, 2],",
    "  'mix': [1, 'a'],",
    "  'big': np.array([2**40, 1])})", sep = "\n"))
  df <- both_ways("lt_df")
  expect_equal(df$t, as.POSIXct(c("2024-01-01 10:00", NA), tz = "UTC"))
  expect_identical(attr(df$tz, "tzone"), "Europe/Paris")
  expect_equal(df$tz, as.POSIXct(c("2024-01-01 10:00", NA), tz = "Europe/Paris"))
  expect_identical(df$d, as.Date(c("2024-01-01", NA)))
  expect_equal(df$td, as.difftime(c(5400, NA), units = "secs"))
  expect_identical(df$ord, factor(c("b", "a"), levels = c("b", "a", "z"), ordered = TRUE))
  expect_identical(df$cat, factor(c("x", NA)))
  expect_identical(df$int_cat, factor(c("3", "1"), levels = c("1", "3")))
  expect_identical(df$I, c(1L, NA))
  expect_identical(df$B, c(TRUE, NA))
  expect_identical(df$S, c("s", NA))
  expect_identical(df$F, c(0.5, NA))
  expect_identical(df$L, list(1:2, list(k = "v")))
  expect_identical(df$z, c(1 + 1i, 2 + 0i))
  expect_identical(df$mix, c("1", "a"))
  expect_identical(df$big, c(2^40, 1))
})

test_that("a frame with a repeated index keeps every row, with unique row names and a warning", {
  use_py_fixture("pandas")
  expr <- "pd.DataFrame({'a': [1, 2, 3, 4]}, index=['x', 'x', 'y', 'x'])"
  expect_warning(df <- vq_eval(expr), "made unique")
  expect_identical(df$a, 1:4)
  expect_identical(rownames(df), c("x", "x.1", "y", "x.2"))
  expect_identical(both_ways(expr), df)
  expect_warning(df <- vq_eval("pd.DataFrame({'a': [1, 2]}, index=[5, 5])"), "made unique")
  expect_identical(rownames(df), c("5", "5.1"))
})

test_that("Python complex numbers become R complex values", {
  connect_python()
  expect_identical(vq_eval("1+2j"), 1 + 2i)
  expect_identical(vq_eval("complex('nan+1j')"), complex(real = NaN, imaginary = 1))
  expect_identical(vq_eval("[1j, None]"), list(1i, NULL))
  expect_identical(vq_eval("{'z': -1j}"), list(z = complex(real = 0, imaginary = -1)))
})

test_that("one-dimensional pandas objects convert as their column would", {
  use_py_fixture("pandas")
  cases <- list(
    list("pd.Series([1, 2])", 1:2),
    list("pd.Series(['u', None], index=['a', 'b'])", c(a = "u", b = NA)),
    list("pd.Categorical(['a', 'b', None], categories=['b', 'a'], ordered=True)",
         factor(c("a", "b", NA), levels = c("b", "a"), ordered = TRUE)),
    list("pd.Series(pd.Categorical(['x', 'y']), index=['p', 'q'])",
         structure(factor(c("x", "y")), names = c("p", "q"))),
    list("pd.Index(['p', 'q'])", c("p", "q")),
    list("pd.array([1, None], dtype='Int64')", c(1L, NA)),
    list("pd.to_datetime(['2024-01-01 10:00', None]).tz_localize('America/New_York')",
         as.POSIXct(c("2024-01-01 10:00", NA), tz = "America/New_York")),
    list("pd.Series([[1], 'a'])", list(1L, "a"))
  )
  for (case in cases) expect_equal(vq_eval(case[[1]]), case[[2]], info = case[[1]])
  expect_identical(attr(vq_eval(cases[[7]][[1]]), "tzone"), "America/New_York")
  # Other pandas objects stay Python objects.
  expect_s3_class(vq_eval("pd.Series([1, 2]).groupby([0, 0])"), "Vantorq_Object")
})
