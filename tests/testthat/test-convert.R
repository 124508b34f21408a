# Conversions the R interface adds: dates, date-times, Matrix sparse
# matrices, and user pre-processing hooks applied by r_to_py().

with_hooks <- function(hooks, code) {
  saved <- Vantorq:::r_to_py_preprocessing
  on.exit(utils::assignInNamespace("r_to_py_preprocessing", saved, "Vantorq"))
  utils::assignInNamespace("r_to_py_preprocessing", c(saved, hooks), "Vantorq")
  code
}

py_repr <- function(value) {
  vq_set("api_conv", value)
  vq_eval("repr(api_conv)")
}

test_that("Date vectors become datetime.date objects and come back as Dates", {
  connect_python()
  cases <- list(
    list(as.Date("2020-02-29"), "datetime.date(2020, 2, 29)"),
    list(as.Date(c("1969-12-31", NA, "2001-01-01")),
         "[datetime.date(1969, 12, 31), None, datetime.date(2001, 1, 1)]"),
    list(as.Date(character(0)), "[]"),
    list(as.Date(NA), "None")
  )
  for (case in cases) expect_identical(py_repr(case[[1]]), case[[2]])
  old <- vq_options(vector_to_list = TRUE)
  expect_identical(py_repr(as.Date("2020-02-29")), "[datetime.date(2020, 2, 29)]")
  vq_options(old)
  vq_run("import datetime as api_dt")
  expect_identical(vq_eval("api_dt.date(2020, 2, 29)"), as.Date("2020-02-29"))
  d <- as.Date(c("2020-01-01", NA, "1900-03-01"))
  vq_set("api_dates", d)
  expect_identical(vq_get("api_dates"), d)
  expect_identical(vq_get("api_dates", simplify = FALSE), list(d[[1]], NULL, d[[3]]))
  expect_identical(vq_eval("{'a': api_dt.date(2000, 1, 1)}"), list(a = as.Date("2000-01-01")))
  expect_identical(vq_eval("[[api_dt.date(2000, 1, 1)], 1]"), list(as.Date("2000-01-01"), 1L))
  expect_s3_class(vq_eval("api_dt.date(2000, 1, 1)", convert = FALSE), "Vantorq_Object")
})

test_that("POSIXct becomes datetime.datetime in its time zone and comes back with it", {
  connect_python()
  berlin <- as.POSIXct("2021-07-04 05:06:07.25", tz = "Europe/Berlin")
  expect_identical(py_repr(berlin), paste0("datetime.datetime(2021, 7, 4, 5, 6, 7, 250000, ",
                                           "tzinfo=zoneinfo.ZoneInfo(key='Europe/Berlin'))"))
  cases <- list(berlin, as.POSIXct("1965-01-02 03:04:05", tz = "UTC"),
                as.POSIXct("2021-07-04 05:06:07", tz = "America/New_York"),
                as.POSIXct("2021-07-04 05:06:07"),
                as.POSIXct(c("2021-07-04 05:06:07", NA), tz = "Asia/Tokyo"))
  for (t in cases) {
    vq_set("api_t", t)
    back <- vq_get("api_t")
    expect_s3_class(back, "POSIXct")
    expect_identical(attr(back, "tzone"), if (is.null(attr(t, "tzone"))) "" else attr(t, "tzone"))
    expect_equal(as.numeric(back), as.numeric(t), tolerance = 1e-6)
  }
  expect_identical(py_repr(as.POSIXct("2021-07-04 05:06:07", tz = "")),
                   "datetime.datetime(2021, 7, 4, 5, 6, 7)")
  expect_identical(py_repr(as.POSIXlt("2000-01-01 00:00:00", tz = "UTC")),
                   "datetime.datetime(2000, 1, 1, 0, 0, tzinfo=datetime.timezone.utc)")
  fixed <- vq_eval("api_dt.datetime(2000, 1, 1, 12, tzinfo=api_dt.timezone(api_dt.timedelta(hours=2)))")
  expect_identical(attr(fixed, "tzone"), "Etc/GMT-2")
  expect_identical(format(fixed, "%H:%M"), "12:00")
  skip_if(inherits(try(vq_import("pandas"), silent = TRUE), "try-error"), "no pandas")
  vq_run("import pandas as api_pd")
  stamps <- vq_eval("[api_pd.Timestamp('2020-01-01 10:00', tz='Europe/Rome'), api_pd.Timestamp('2020-01-01 10:00')]",
                    simplify = FALSE)
  expect_identical(stamps[[1]], as.POSIXct("2020-01-01 10:00", tz = "Europe/Rome"))
  expect_identical(stamps[[2]], as.POSIXct("2020-01-01 10:00", tz = ""))
})

test_that("Matrix sparse matrices become scipy CSC matrices; as_dgCMatrix() brings them back", {
  connect_python()
  skip_if_not_installed("Matrix")
  skip_without_python_modules(c("numpy", "scipy"))
  m <- Matrix::sparseMatrix(i = c(1, 3, 2), j = c(2, 3, 3), x = c(5, 7, -1.5), dims = c(3, 4))
  for (given in list(m, methods::as(m, "TsparseMatrix"), methods::as(m, "RsparseMatrix"))) {
    vq_set("api_m", given)
    expect_identical(vq_eval("(api_m.format, api_m.shape)"), list("csc", c(3L, 4L)))
    expect_identical(vq_eval("api_m.toarray().tolist()"), lapply(1:3, function(r) as.numeric(m[r, ])))
  }
  back <- vq_get("api_m")
  expect_s3_class(back, "simple_triplet_matrix")
  expect_identical(as_dgCMatrix(back), m)
  expect_identical(as_dgCMatrix(vq_get("api_m", convert = FALSE)), m)
  expect_identical(as_dgCMatrix(as.matrix(m)), m)
  vq_set("api_empty", Matrix::sparseMatrix(i = integer(0), j = integer(0), x = numeric(0), dims = c(2, 2)))
  expect_identical(vq_eval("(api_empty.nnz, api_empty.shape)"), list(0L, c(2L, 2L)))
  expect_error(as_dgCMatrix("x"), "needs a sparse matrix")
})

test_that("r_to_py() converts a classed value through the hook of its first class", {
  connect_python()
  hooks <- list(
    api_money = function(x) paste(unclass(x), "EUR"),
    # Answers with its own class again: converted as it is, no loop.
    api_self = function(x) structure(unclass(x) * 2, class = "api_self"),
    # Two hooks answering with each other's class end too.
    api_ping = function(x) structure(unclass(x) + 1, class = "api_pong"),
    api_pong = function(x) structure(unclass(x) + 10, class = "api_ping"),
    # A list of values of its own class: each element is converted by the hook.
    api_tree = function(x) lapply(unclass(x), function(k) if (is.list(k)) structure(k, class = "api_tree") else k),
    # A Python object made by the hook is passed through as that object.
    api_obj = function(x) vq_call("frozenset", as.list(unclass(x)), convert = FALSE),
    api_fail = function(x) stop("no way")
  )
  with_hooks(hooks, {
    expect_identical(py_repr(structure(5, class = "api_money")), "'5 EUR'")
    expect_identical(py_repr(structure(5, class = c("other", "api_money"))), "5.0")
    expect_identical(py_repr(structure(2, class = "api_self")), "4.0")
    expect_identical(py_repr(structure(0, class = "api_ping")), "11.0")
    expect_identical(py_repr(list(structure(3, class = "api_money"))), "['3 EUR']")
    nested <- structure(list(1L, list(2L, list(3L))), class = "api_tree")
    expect_identical(py_repr(nested), "[1, [2, [3]]]")
    expect_identical(py_repr(structure(c(1L, 1L, 2L), class = "api_obj")), "frozenset({1, 2})")
    expect_error(console_of(vq_set("api_conv", structure(1, class = "api_fail"))),
                 "hook for class 'api_fail' failed: .*no way")
  })
  # Factors have no hook and convert as before.
  vq_set("api_conv", factor(c("a", "b")))
  expect_identical(vq_eval("list(api_conv)"), c("a", "b"))
})
