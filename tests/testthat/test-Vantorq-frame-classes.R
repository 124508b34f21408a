# A data frame with a column of every class sent to Python and read back
# comes back as it went: through pandas (either route of the conversion),
# and through the package's own data frame (numpy_default = FALSE, or no
# pandas), where the R interface keeps the classes beside the frame.

# The frame: integer and logical with and without NA, double, character
# with NA, factor (an unused level, levels not in sorted order), ordered
# factor, Date (before the epoch too), POSIXct in `tz` with fractions of a
# second, and list columns (`lists = FALSE` leaves those out, which sends
# the frame by the column-wise route).
frame_of_classes <- function(tz, lists = TRUE) {
  df <- data.frame(
    i = c(1L, NA, 3L), i2 = 1:3, l = c(TRUE, NA, FALSE), l2 = c(TRUE, FALSE, TRUE),
    d = c(1.5, NA, -3), s = c("a", NA, "c"),
    f = factor(c("x", NA, "y"), levels = c("y", "x", "unused")),
    o = factor(c("lo", "hi", NA), levels = c("lo", "hi"), ordered = TRUE),
    D = as.Date(c("2020-01-01", NA, "1969-12-31")),
    P = .POSIXct(c(1.5e9 + 0.25, NA, -100.125), tz = tz),
    stringsAsFactors = FALSE)
  if (lists) {
    df$L <- list(1, "a", NULL)
    df$L2 <- list(1:2, 3, NULL)
  }
  df
}

# What differs between the columns of `got` and those of `want` ("" when
# nothing): identical() per column, POSIXct instants to the microsecond
# with the same tzone.
frame_differences <- function(got, want) {
  if (!identical(names(got), names(want)))
    return(paste("names:", paste(names(got), collapse = " ")))
  bad <- character()
  for (n in names(want)) {
    a <- got[[n]]
    b <- want[[n]]
    same <- if (inherits(b, "POSIXct")) {
      inherits(a, "POSIXct") && isTRUE(all.equal(unclass(a), unclass(b), tolerance = 1e-6,
                                                 check.attributes = FALSE)) &&
        identical(attr(a, "tzone"), attr(b, "tzone"))
    } else {
      identical(a, b)
    }
    if (!same) bad <- c(bad, sprintf("%s: %s", n, paste(deparse(a), collapse = " ")))
  }
  paste(bad, collapse = "; ")
}

# The dtypes pandas gives the frame's columns (`zone`: that of P).
pandas_dtypes <- function(zone, lists = TRUE) {
  c(i = "Int32", i2 = "int32", l = "boolean", l2 = "bool", d = "float64", s = "object",
    f = "category", o = "category", D = "datetime64[ns]",
    P = sprintf("datetime64[ns, %s]", zone), if (lists) c(L = "object", L2 = "object"))
}

# The ways a frame goes to Python: name -> function(on) that sets the way
# up (on = TRUE) or puts the default back (on = FALSE).
frame_routes <- list(
  pandas = function(on) NULL,
  `pandas, element by element` = function(on) fast_paths(!on),
  helper = function(on) vq_options(numpy_default = !on))

test_that("every column class comes back as it went, through pandas and the helper frame", {
  connect_python()
  has_pandas <- vq_module_available("pandas") && vq_module_available("numpy")
  for (route in names(frame_routes)) {
    if (route != "helper" && !has_pandas) next
    for (tz in c("UTC", "America/New_York")) {
      for (lists in c(TRUE, FALSE)) {
        df <- frame_of_classes(tz, lists)
        info <- sprintf("%s, tz %s, list columns %s", route, tz, lists)
        frame_routes[[route]](TRUE)
        vq_set("fc", df)
        py_type <- vq_eval("type(fc).__name__")
        if (route != "helper") {
          dtypes <- vq_eval("{k: str(v) for k, v in fc.dtypes.items()}")
          expect_identical(unlist(dtypes), pandas_dtypes(tz, lists), info = info)
          expect_true(vq_eval("fc['s'].tolist() == ['a', None, 'c']"), info = info)
        }
        back <- vq_get("fc")
        held <- vq_to_r(vq_py(df))
        frame_routes[[route]](FALSE)
        expect_identical(py_type, if (route == "helper") "Vantorq.data_frame" else "DataFrame",
                         info = info)
        expect_identical(frame_differences(back, df), "", info = info)
        expect_identical(frame_differences(held, df), "", info = info)
        expect_identical(attr(back, "row.names"), 1:3, info = info)
      }
    }
  }
  if (!has_pandas) skip("pandas or numpy is not installed (the helper frame was checked)")
})

test_that("frames of one row and of none keep their column classes", {
  connect_python()
  has_pandas <- vq_module_available("pandas") && vq_module_available("numpy")
  df <- frame_of_classes("UTC")
  # One row with NA (NULL in the list columns) in every column: the helper
  # frame holds each cell by itself, an NA as None whatever its column.
  all_na <- df[2, ]
  all_na[] <- lapply(all_na, function(col) col[NA_integer_])
  cases <- list(one = df[2, ], `one, all NA` = all_na, none = df[0, ])
  for (route in names(frame_routes)) {
    if (route != "helper" && !has_pandas) next
    for (case in names(cases)) {
      x <- cases[[case]]
      frame_routes[[route]](TRUE)
      vq_set("fc", x)
      back <- vq_get("fc")
      frame_routes[[route]](FALSE)
      expect_identical(frame_differences(back, x), "", info = paste(route, case))
    }
  }
  if (!has_pandas) skip("pandas or numpy is not installed (the helper frame was checked)")
})

test_that("Python-made frames and changed columns convert by their values", {
  connect_python()
  skip_without_python_modules(c("numpy", "pandas"))
  vq_run("import pandas as pd, numpy as np")
  # A naive datetime64 column made in Python is a POSIXct, whole days or not.
  vq_run("pm = pd.DataFrame({'D': pd.to_datetime(['2020-01-01', None]), 'L': [1.0, 2.0]})")
  back <- vq_get("pm")
  expect_s3_class(back$D, "POSIXct")
  expect_identical(back$L, c(1, 2))
  # A Date column given a time of day in Python comes back a POSIXct; a
  # list column stays a list column while it is an object column; the
  # others keep their classes.
  vq_set("fc", frame_of_classes("UTC"))
  vq_run(paste("fc['D'] = fc['D'] + pd.Timedelta(hours=6)",
               "fc['L'] = ['p', 'q', 'r']", "fc2 = fc[['f', 'D', 'L', 'L2']]", sep = "\n"))
  back <- vq_get("fc2")
  expect_s3_class(back$D, "POSIXct")
  expect_identical(format(back$D[[1]], tz = "UTC"), "2020-01-01 06:00:00")
  expect_identical(back$L, list("p", "q", "r"))
  expect_identical(back$L2, list(1:2, 3, NULL))
  expect_identical(back$f, frame_of_classes("UTC")$f)
  # One column of it alone keeps its class too.
  expect_identical(vq_eval("pm['L']"), c(1, 2))
  vq_set("fc", frame_of_classes("UTC"))
  expect_identical(vq_eval("fc['D']"), frame_of_classes("UTC")$D)
})

test_that("helper frames changed in Python convert by their values", {
  connect_python()
  local_helper_shapes()
  vq_set("fc", frame_of_classes("UTC"))
  # A factor column given a label its levels lack, a Date column given
  # text: their values as they are now; the others keep their classes.
  vq_run("fc['f'] = ['x', 'new', None]\nfc['D'] = ['a', 'b', 'c']")
  back <- vq_get("fc")
  expect_identical(back$f, c("x", "new", NA))
  expect_identical(back$D, c("a", "b", "c"))
  expect_identical(back$o, frame_of_classes("UTC")$o)
  # The low-level conversion gives the frame's plain values.
  expect_identical(.Call("get_py_obj", "fc", TRUE, TRUE, PACKAGE = "Vantorq")$o, c("lo", "hi", NA))
})

test_that("R's local time zone ('') comes back as it went, whatever that zone is", {
  skip_if_no_python()
  for (zone in c("America/New_York", "Asia/Kolkata", "")) {
    child <- run_child({
      if (nzchar(zone)) Sys.setenv(TZ = zone) else Sys.unsetenv("TZ")
      vq_connect(python)
      has_pandas <- vq_module_available("pandas") && vq_module_available("numpy")
      df <- data.frame(P = .POSIXct(c(1.5e9 + 0.25, NA, -100.125), tz = ""),
                       Q = .POSIXct(c(1.7e9, 0, 1e9)))
      attr(df$Q, "tzone") <- NULL
      out <- list()
      for (numpy in c(TRUE, FALSE)) {
        if (!numpy) vq_options(numpy_default = FALSE)
        if (numpy && !has_pandas) next
        vq_set("tz_df", df)
        back <- vq_get("tz_df")
        out[[length(out) + 1L]] <- list(
          numpy = numpy, P = unclass(back$P), P_tz = attr(back$P, "tzone"),
          Q = unclass(back$Q), Q_tz = attr(back$Q, "tzone", exact = TRUE),
          zone = if (numpy) vq_eval("str(tz_df['P'].dt.tz)"))
      }
      # R's zone changed after the connection: through pandas, "" still
      # comes back "".
      later <- NULL
      if (has_pandas) {
        vq_options(numpy_default = TRUE)
        Sys.setenv(TZ = "Asia/Tokyo")
        vq_set("tz_df", df)
        later <- list(zone = vq_eval("str(tz_df['P'].dt.tz)"), P_tz = attr(vq_get("tz_df")$P, "tzone"))
      }
      list(local = Sys.timezone(), runs = out, later = later)
    }, zone = zone, python = test_python())
    res <- expect_child_ok(child)
    if (is.null(res)) next
    for (run in res$runs) {
      info <- sprintf("TZ '%s' (R's zone %s), numpy_default %s", zone, res$local, run$numpy)
      expect_equal(as.vector(run$P), c(1.5e9 + 0.25, NA, -100.125), tolerance = 1e-6, info = info)
      expect_identical(run$P_tz, "", info = info)
      expect_equal(as.vector(run$Q), c(1.7e9, 0, 1e9), info = info)
      # Without a tzone: R's local time, "" through pandas, absent through
      # the helper frame (which puts back what was there).
      expect_identical(run$Q_tz, if (run$numpy) "" else NULL, info = info)
      if (run$numpy && nzchar(zone)) expect_identical(run$zone, zone, info = info)
    }
    if (!is.null(res$later)) expect_identical(res$later, list(zone = "Asia/Tokyo", P_tz = ""))
  }
})
