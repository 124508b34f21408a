# Named tuples and structure sequences become named lists, so their fields
# are reached by name in R.

test_that("named tuples and structure sequences become named lists", {
  connect_python()
  vq_run(paste(
    "import collections, typing, os, time",
    "nt_Point = collections.namedtuple('nt_Point', 'x y')",
    "class nt_Typed(typing.NamedTuple):",
    "    a: int",
    "    b: list",
    "class nt_Plain(tuple):",
    "    pass", sep = "\n"))
  cases <- list(
    list("nt_Point(1, 2.5)", list(x = 1L, y = 2.5)),
    list("nt_Typed(3, [1, 2])", list(a = 3L, b = 1:2)),
    list("nt_Point(None, nt_Point('u', [True]))", list(x = NULL, y = list(x = "u", y = TRUE))),
    list("[nt_Point(1, 2)]", list(list(x = 1L, y = 2L))),
    list("time.gmtime(0)[:3]", c(1970L, 1L, 1L)),
    list("nt_Plain((1, 2))", 1:2)
  )
  for (case in cases) expect_identical(vq_eval(case[[1]]), case[[2]], info = case[[1]])
  expect_identical(vq_eval("nt_Typed(3, [1, 2])", simplify = FALSE), list(a = 3L, b = list(1L, 2L)))
  tm <- vq_eval("time.gmtime(0)")
  expect_identical(names(tm)[1:3], c("tm_year", "tm_mon", "tm_mday"))
  expect_identical(tm$tm_year, 1970L)
  # os.stat_result's last sequence fields have no names.
  st <- vq_eval("os.stat('.')")
  expect_identical(length(st), vq_eval("len(os.stat('.'))"))
  expect_identical(st$st_size, vq_eval("os.stat('.').st_size"))
})

test_that("the result of a scipy.stats test is reached by name", {
  connect_python()
  skip_without_python_modules("scipy")
  tt <- vq_eval("__import__('scipy.stats').stats.ttest_ind([1.0, 2.0, 3.0, 4.0], [2.0, 3.5, 5.0, 6.5])")
  expect_true(is.list(tt))
  expect_true(all(c("statistic", "pvalue") %in% names(tt)))
  ref <- t.test(c(1, 2, 3, 4), c(2, 3.5, 5, 6.5), var.equal = TRUE)
  expect_equal(tt$statistic, unname(ref$statistic))
  expect_equal(tt$pvalue, ref$p.value)
  stats <- vq_import("scipy.stats")
  expect_equal(vq_call(stats$ttest_ind, c(1, 2, 3, 4), c(2, 3.5, 5, 6.5))$pvalue, ref$p.value)
  expect_equal(stats$ttest_ind(c(1, 2, 3, 4), c(2, 3.5, 5, 6.5))$statistic, unname(ref$statistic))
})
