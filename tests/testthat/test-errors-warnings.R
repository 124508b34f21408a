# Python warnings shown on R's thread become R warnings of class
# "vantorq_python_warning" when the call from R ends.

# Python's warning filters set to `action` until the calling frame ends,
# then put back as they were (resetwarnings() would also drop Python's
# default filters, which ignore DeprecationWarning outside __main__).
local_python_warning_filters <- function(action, envir = parent.frame()) {
  vq_run(sprintf("import warnings\n_vq_test_filters = warnings.filters[:]\nwarnings.simplefilter('%s')",
                 action))
  withr::defer(vq_run("warnings.filters[:] = _vq_test_filters\nwarnings._filters_mutated()"),
               envir = envir)
}

test_that("a shown Python warning is an R warning at the end of the call, in every function", {
  connect_python()
  vq_run(paste("import warnings",
               "def warn_now(text='w', category=UserWarning):",
               "    warnings.warn(text, category)\n    return 1",
               "class WarnHolder:",
               "    def __getattr__(self, n):\n        return warn_now('attr')",
               "    def __getitem__(self, k):\n        return warn_now('item')",
               "    def __setitem__(self, k, v):\n        warn_now('setitem')",
               "    def __repr__(self):\n        warn_now('repr')\n        return 'WarnHolder'",
               "    def __len__(self):\n        warn_now('len')\n        return 1",
               "warn_holder = WarnHolder()", sep = "\n"))
  holder <- vq_get("warn_holder", convert = FALSE)
  with_warnings_always <- function(code) {
    local_python_warning_filters("always")
    code
  }
  cases <- list(
    vq_run = function() vq_run("warn_now()"),
    vq_eval = function() vq_eval("warn_now()"),
    vq_exec = function() vq_exec("warn_x = warn_now()", merge = FALSE),
    vq_get = function() vq_get("warn_now()"),
    vq_call = function() vq_call("warn_now"),
    attribute = function() holder$anything,
    item = function() holder[1],
    assign_item = function() holder[1] <- 2,
    format = function() format(holder),
    length = function() length(holder))
  with_warnings_always(for (name in names(cases)) {
    w <- tryCatch(cases[[name]](), warning = identity)
    expect_s3_class(w, "vantorq_python_warning")
    expect_identical(w$category, "builtins.UserWarning", label = name)
    expect_match(conditionMessage(w), "^UserWarning: ", label = name)
  })
  # The call's value still comes back, and nothing is shown twice.
  seen <- character(0)
  got <- with_warnings_always(
    withCallingHandlers(vq_eval("[warn_now('a'), warn_now('b', DeprecationWarning), 3]"),
                        warning = function(w) {
                          seen <<- c(seen, w$category, conditionMessage(w))
                          invokeRestart("muffleWarning")
                        }))
  expect_identical(got, c(1L, 1L, 3L))
  expect_identical(seen, c("builtins.UserWarning", "UserWarning: a",
                           "builtins.DeprecationWarning", "DeprecationWarning: b"))
})

test_that("suppressWarnings(), warn = 2 and Python's filters decide as usual", {
  connect_python()
  vq_run("import warnings\ndef warn_once():\n    warnings.warn('only once')\n    return 2")
  # Python's default filter: once per code location.
  expect_warning(expect_identical(vq_call("warn_once"), 2L), "UserWarning: only once", fixed = TRUE)
  expect_no_warning(vq_call("warn_once"))
  local_python_warning_filters("always")
  expect_no_warning(expect_identical(suppressWarnings(vq_call("warn_once")), 2L))
  old <- options(warn = 2)
  e <- tryCatch(vq_call("warn_once"), error = identity)
  options(old)
  expect_match(conditionMessage(e), "UserWarning: only once", fixed = TRUE)
  vq_run("warnings.simplefilter('ignore')")
  expect_no_warning(vq_call("warn_once"))
  vq_run("warnings.simplefilter('error')")
  expect_error(vq_call("warn_once"), class = "builtins.UserWarning")
  # A warning before an error is given too.
  vq_run("warnings.simplefilter('always')")
  expect_warning(expect_error(vq_eval("(warnings.warn('first'), 1/0)"), class = "builtins.ZeroDivisionError"),
                 "UserWarning: first", fixed = TRUE)
})

test_that("warnings of other Python threads go to the message stream", {
  connect_python()
  vq_run("import warnings, threading")
  msgs <- capture.output(type = "message", expect_no_warning({
    local_python_warning_filters("always")
    vq_run(paste("t = threading.Thread(target=lambda: warnings.warn('from a thread'))",
                 "t.start(); t.join()", sep = "\n"))
    vq_eval("1")
  }))
  expect_true(any(grepl("UserWarning: from a thread", msgs, fixed = TRUE)))
})
