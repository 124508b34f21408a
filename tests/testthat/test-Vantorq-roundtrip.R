# Round-trip properties: seeded random values converted to the other
# language and back equal what the conversion rules say they become
# (expected_roundtrip() in helper-roundtrip.R for R values,
# rt_expected() in roundtrip_rules.py for Python values).  1000
# cases each way; VANTORQ_LONG=1 (make check-long) runs 20000.

roundtrip_cases <- function() if (nzchar(Sys.getenv("VANTORQ_LONG"))) 20000L else 1000L

# Runs `one(seed)` for every case; `one` returns "" or what went wrong.
roundtrip_failures <- function(one, n, show = 5L) {
  failures <- character(0)
  count <- 0L
  for (seed in seq_len(n)) {
    msg <- tryCatch(suppressWarnings(one(seed)),
                    error = function(e) paste("an R error:", conditionMessage(e)))
    if (!identical(msg, "")) {
      count <- count + 1L
      if (count <= show) failures <- c(failures, sprintf("seed %d: %s", seed, msg))
    }
  }
  if (count > show) failures <- c(failures, sprintf("... %d failing cases in all", count))
  failures
}

test_that("R values come back from Python as the conversion rules say", {
  connect_python()
  local_helper_shapes()
  failures <- roundtrip_failures(function(seed) {
    set.seed(seed)
    x <- rt_value()
    # Two ways there and back: through a variable, and through a handle.
    got <- if (seed %% 2L) {
      vq_set("rt_x", x)
      vq_get("rt_x")
    } else {
      vq_to_r(vq_py(x))
    }
    want <- expected_roundtrip(x)
    if (identical(got, want)) return("")
    sprintf("\n   value    %s\n   expected %s\n   got      %s", describe_value(x),
            describe_value(want), describe_value(got))
  }, roundtrip_cases())
  expect(length(failures) == 0L, paste(c("", failures), collapse = "\n"))
})

test_that("Python values come back from R as the conversion rules say", {
  connect_python()
  local_helper_shapes()
  skip_without_python_modules("numpy")
  code <- readLines(test_path("roundtrip_rules.py"), encoding = "UTF-8")
  vq_run(paste(code, collapse = "\n"))
  failures <- roundtrip_failures(function(seed) {
    vq_run(sprintf("rt_make(%d)", seed))
    x <- vq_get("rt_src")
    if (seed %% 2L) vq_set("rt_back", x) else vq_set("rt_back", vq_py(x))
    vq_eval("rt_check(rt_src, rt_back)")
  }, roundtrip_cases())
  expect(length(failures) == 0L, paste(c("", failures), collapse = "\n"))
})

test_that("the rules themselves hold for values picked by hand", {
  # A few values whose fate the rules settle, so that a change in the
  # rules shows here as well as in the random cases.
  cases <- list(
    list(NA, NULL), list(NA_real_, NA_real_), list(c(a = 1), 1), list(c(a = 1, b = NA), c(a = 1, b = NA)),
    list(factor(c("u", NA)), c("u", NA)), list(list(1, NULL), c(1, NA)), list(list(NULL, 1), list(NULL, 1)),
    list(list(NA, NA), list(NULL, NULL)), list(list("a", 1L), list("a", 1L)),
    list(matrix(1:4, 2, dimnames = list(r = c("a", "b"), NULL)),
         matrix(1:4, 2, dimnames = list(c("a", "b"), NULL))),
    list(array(1:8, c(2, 2, 2), dimnames = list(c("a", "b"), NULL, NULL)), array(1:8, c(2, 2, 2))),
    list(data.frame(a = NA_character_, b = 2L), data.frame(a = NA_character_, b = 2L)),
    list(data.frame(a = 1:2, row.names = 5:6), data.frame(a = 1:2, row.names = c("5", "6"))))
  for (case in cases) expect_identical(expected_roundtrip(case[[1]]), case[[2]])
  connect_python()
  local_helper_shapes()
  for (case in cases) {
    vq_set("rt_x", case[[1]])
    expect_identical(vq_get("rt_x"), case[[2]], info = describe_value(case[[1]]))
  }
})

test_that("data frames keep their list and matrix columns", {
  connect_python()
  local_helper_shapes()
  with_list <- data.frame(a = 1:3)
  with_list$l <- list(1:3, "a", NULL)
  with_matrix <- data.frame(a = 1:2)
  with_matrix$m <- matrix(c("p", "q", "r", "s"), 2, dimnames = list(NULL, c("x", "y")))
  one_row <- data.frame(a = 1)
  one_row$l <- list(list(1, "b"))
  for (d in list(with_list, with_matrix, one_row)) {
    vq_set("rt_x", d)
    expect_identical(vq_get("rt_x"), d)
  }
})
