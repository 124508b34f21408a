# The pass of the interpreter's evaluation loop that ends every call made
# for the user, and calls by name, which take the same path as calls of
# held callables without registering anything.

# Every test here needs the test Python.
skip_if_no_python()

test_that("a signal handler runs at the end of a call that runs no Python code", {
  skip_on_os("windows")
  child <- run_child({
    vq_connect(python)
    vq_run(c("import signal", "api_seen = []",
             "signal.signal(signal.SIGUSR2, lambda s, f: api_seen.append(s))"))
    seen <- vq_get("api_seen", convert = FALSE)
    # Delivered while R has control: Python only notes it.
    tools::pskill(Sys.getpid(), tools::SIGUSR2)
    # len() runs no bytecode; the handler can only run after it.
    c(during = length(seen), after = length(seen))
  }, python = test_python())
  expect_identical(child$result, c(during = 0L, after = 1L), info = paste(child$stderr, collapse = "\n"))
})

test_that("KeyboardInterrupt raised in the closing pass is neither printed nor lost", {
  child <- run_child({
    vq_connect(python)
    vq_run("import _thread")
    interrupt_main <- vq_get("_thread.interrupt_main", convert = FALSE)
    out <- utils::capture.output(
      outcome <- tryCatch({ interrupt_main(); "returned" }, interrupt = function(e) "interrupt",
                          error = function(e) conditionMessage(e)),
      type = "output")
    last <- vq_call("vq_last_python_error")
    list(out = out, outcome = outcome, last = last$type, after = vq_eval("1 + 1"))
  }, python = test_python())
  r <- child$result
  expect_false(is.null(r), info = paste(child$stderr, collapse = "\n"))
  expect_false(any(grepl("KeyboardInterrupt", c(r$out, child$stdout, child$stderr))))
  expect_true(r$outcome %in% c("returned", "interrupt"))
  expect_identical(r$last, "KeyboardInterrupt")
  expect_identical(r$after, 2L)
})

test_that("an exception left pending before the closing pass stays as it was", {
  connect_python()
  # get_py_obj reports a failed evaluation after its closing pass: the
  # exception read there is the one of the evaluation.
  expect_error(.Call("get_py_obj", "api_no_such_name_cr", TRUE, TRUE, PACKAGE = "Vantorq"),
               "could not be found")
  expect_identical(.Call("vq_last_python_error", PACKAGE = "Vantorq")$type, "NameError")
})

test_that("a call by name gives what a call of the held callable gives", {
  connect_python()
  vq_run(c("def api_cr_f(a=0, *rest, **kw):", "    return [a, list(rest), sorted(kw.items())]",
           "api_cr_num = 3", "import math"))
  cases <- list(
    list("api_cr_f"),
    list("api_cr_f", 1L, "é", NA, z = 2, y = NaN),
    list("api_cr_f", character(0), list()),
    list("math.sqrt", 2),
    list("len", as.list(1:1000)),
    list("lambda *a: a", "x", NA_character_),
    list("dict", a = 1, b = list(1, "z")),
    list("sorted", list(3, 1, 2), reverse = TRUE)
  )
  for (cs in cases) {
    held <- vq_get(cs[[1]], convert = FALSE)
    by_name <- do.call(vq_call, cs)
    expect_identical(by_name, do.call(vq_call, c(list(held), cs[-1])), info = cs[[1]])
    expect_identical(by_name, do.call(held, cs[-1]), info = cs[[1]])
  }
  expect_identical(vq_call("api_cr_f", 5L, simplify = FALSE), vq_call(vq_get("api_cr_f", convert = FALSE), 5L, simplify = FALSE))
  expect_s3_class(vq_call("dict", a = 1, convert = FALSE), "Vantorq_Object")
})

test_that("a call by name registers nothing and sees a redefined callable", {
  skip_without_test_entries()
  connect_python()
  size <- function() call_entry("vq_registry_size")
  vq_run("def api_cr_g():\n    return 1")
  before <- size()
  res <- vapply(1:5, function(i) vq_call("api_cr_g"), 1L)
  expect_identical(size(), before)
  expect_identical(res, rep(1L, 5))
  vq_run("def api_cr_g():\n    return 2")
  expect_identical(vq_call("api_cr_g"), 2L)
})

test_that("a call by name reports a missing or uncallable name as a Python error", {
  connect_python()
  vq_run("api_cr_num = 3")
  cases <- list(c("api_cr_missing", "NameError"), c("api_cr_num", "TypeError"),
                c("api_cr_num +", "SyntaxError"), c("1/0", "ZeroDivisionError"))
  for (cs in cases) {
    err <- tryCatch(vq_call(cs[[1]]), error = function(e) e)
    expect_s3_class(err, "vantorq_python_error")
    expect_identical(err$type, cs[[2]], info = cs[[1]])
  }
  expect_error(vq_call(NA_character_), "character vector")
  expect_error(vq_call(character(0)), "character vector")
})
