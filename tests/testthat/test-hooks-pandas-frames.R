# Data frames reach pandas as as.data.frame() flattens them, with pandas'
# column types for factors, dates and date-times, whichever path converts
# them; and come back.

frame_kinds <- function() {
  df <- data.frame(
    int = 1:3, dbl = c(0.5, NA, 2), lgl = c(TRUE, NA, FALSE), chr = c("a", NA, "c"),
    fct = factor(c("b", NA, "a"), levels = c("b", "a", "z")),
    ord = factor(c("lo", "hi", "lo"), levels = c("lo", "hi"), ordered = TRUE),
    day = as.Date(c("2024-01-01", NA, "2024-03-01")),
    utc = as.POSIXct(c("2024-01-01 10:00", NA, "2024-06-01 12:30"), tz = "UTC"),
    paris = as.POSIXct(c("2024-01-01 10:00", "2024-06-01 12:30", NA), tz = "Europe/Paris"),
    inner = data.frame(a = 1:3, b = c("p", "q", "r")),
    cplx = c(1i, 2, -3.5i),
    stringsAsFactors = FALSE)
  df$m <- matrix(1:6, 3)
  df$named_m <- matrix(1:6, 3, dimnames = list(NULL, c("x", "y")))
  df$l <- list(1, "a", NULL)
  df
}

test_that("every data frame column kind reaches pandas with its meaning", {
  connect_python()
  skip_without_python_modules(c("numpy", "pandas"))
  vq_run("import pandas as pd, numpy as np")
  df <- frame_kinds()
  for (fast in c(TRUE, FALSE)) {
    fast_paths(fast)
    vq_set("pf", as_pandas(df))
    fast_paths(TRUE)
    expect_identical(vq_eval("list(pf.columns)"), c(
      "int", "dbl", "lgl", "chr", "fct", "ord", "day", "utc", "paris", "inner.a", "inner.b", "cplx",
      "m.1", "m.2", "named_m.x", "named_m.y", "l"), info = fast)
    checks <- c(
      "str(pf['fct'].dtype) == 'category' and list(pf['fct'].cat.categories) == ['b', 'a', 'z']",
      "not pf['fct'].cat.ordered and pf['fct'].isna().tolist() == [False, True, False]",
      "pf['ord'].cat.ordered and list(pf['ord'].cat.categories) == ['lo', 'hi']",
      "str(pf['day'].dtype) == 'datetime64[ns]' and str(pf['day'][0]) == '2024-01-01 00:00:00' and pf['day'].isna()[1]",
      "str(pf['utc'].dtype) == 'datetime64[ns, UTC]' and str(pf['utc'][2]) == '2024-06-01 12:30:00+00:00'",
      "str(pf['paris'].dtype) == 'datetime64[ns, Europe/Paris]' and str(pf['paris'][1]) == '2024-06-01 12:30:00+02:00'",
      "pf['inner.b'].tolist() == ['p', 'q', 'r'] and pf['m.2'].tolist() == [4, 5, 6]",
      "pf['named_m.y'].tolist() == [4, 5, 6] and pf['l'].tolist() == [1.0, 'a', None]",
      "str(pf['int'].dtype) == 'int32' and pf['chr'].tolist() == ['a', None, 'c']",
      "str(pf['cplx'].dtype) == 'complex128' and pf['cplx'].tolist() == [1j, 2, -3.5j]")
    for (check in checks) expect_true(vq_eval(check), info = paste(fast, check))
  }
  # And back: the flattened frame, factors and times as they were.
  back <- vq_get("pf")
  expect_identical(back$fct, df$fct)
  expect_identical(back$ord, df$ord)
  expect_equal(back$paris, df$paris)
  expect_identical(attr(back$paris, "tzone"), "Europe/Paris")
  expect_equal(back$utc, df$utc)
  expect_equal(as.Date(back$day), df$day)
  expect_identical(back$inner.b, c("p", "q", "r"))
  expect_identical(back$cplx, df$cplx)
})

test_that("a factor with an NA level and a frame without special columns", {
  connect_python()
  skip_without_python_modules("pandas")
  vq_set("pf", as_pandas(data.frame(f = factor(c("a", NA, "b"), exclude = NULL))))
  expect_true(vq_eval("list(pf['f'].cat.categories) == ['a', 'b'] and pf['f'].isna().tolist() == [False, True, False]"))
  # Without the pandas hint and with the helper shapes, a data frame keeps
  # the package's own shape.
  local_helper_shapes()
  vq_set("pf", data.frame(f = factor(c("a", "b")), d = as.Date(c("2024-01-01", "2024-01-02"))))
  expect_identical(vq_eval("type(pf).__name__"), "Vantorq.data_frame")
  # A frame of one row, whose Date column arrives as one date.
  vq_set("pf", data.frame(d = as.Date("2024-01-01")))
  expect_identical(vq_eval("type(pf).__name__"), "Vantorq.data_frame")
  vq_set("pf", as_pandas(data.frame(d = as.Date("2024-01-01"), f = factor("a"))))
  expect_true(vq_eval("str(pf['d'].dtype) == 'datetime64[ns]' and str(pf['f'].dtype) == 'category'"))
})
