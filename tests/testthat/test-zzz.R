# The package's life in an R process: R's exit (Python ends as it does by
# itself, R keeps its exit status), the globals of __main__ cleared under
# the package, and the namespace unloaded and loaded again.

test_that("at R's exit Python joins its threads, then runs its exit handlers once; R keeps its status", {
  skip_if_no_python()
  marker <- tempfile("exit-")
  on.exit(unlink(marker))
  start <- c(
    "library(Vantorq)",
    sprintf("vq_run(c('import atexit, threading, time', 'path = %s',", deparse(marker)),
    "  'def later():', '    time.sleep(0.5)', '    open(path, \"a\").write(\"thread\\\\n\")',",
    "  'threading.Thread(target=later).start()',",
    "  'atexit.register(lambda: open(path, \"a\").write(\"atexit\\\\n\"))'))")
  cases <- list(
    list(name = "the script ends", end = 'cat("last line\\n")', status = 0L),
    list(name = "quit(status = 3)", end = "quit(status = 3)", status = 3L),
    list(name = "quit(\"no\", 7)", end = 'quit("no", 7)', status = 7L),
    list(name = "an error", end = 'stop("the end")', status = 1L)
  )
  for (case in cases) {
    unlink(marker)
    res <- run_script(c(start, case$end))
    expect_identical(res$status, case$status, label = paste(case$name, paste(res$out, collapse = "\n")))
    expect_identical(if (file.exists(marker)) readLines(marker), c("thread", "atexit"),
                     label = case$name)
  }
})

test_that("clearing or rebinding the globals of __main__ breaks neither conversions nor held objects", {
  skip_if_no_python()
  skip_without_python_modules("pandas")
  res <- expect_child_ok(run_child({
    vq_connect()
    held <- vq_eval("{'k': [1, 2], 'when': __import__('datetime').date(2020, 1, 2)}", convert = FALSE)
    f <- vq_eval("len")
    checks <- function() list(
      value = vq_eval("[1, 2.5, 'a']", simplify = FALSE),
      frame = vq_eval("__import__('pandas').DataFrame({'a': [1, 2]})"),
      date = vq_eval("__import__('datetime').date(2021, 3, 4)"),
      held = held["k"], held_date = held["when"], call = f(list(1, 2, 3)),
      as_argument = Vantorq::vq_call("len", held),
      set = { vq_set("x", list(a = 1)); vq_eval("x") },
      helper = vq_eval("type(__R__).__name__"))
    ways <- c("globals().clear()", "del __R__", "__R__.namespace = {}", "__R__ = 1")
    out <- lapply(ways, function(w) { vq_run(w); checks() })
    names(out) <- ways
    out
  }))
  for (way in names(res)) {
    r <- res[[way]]
    expect_identical(r$value, list(1L, 2.5, "a"), label = way)
    expect_identical(r$frame, data.frame(a = 1:2), label = way)
    expect_identical(r$date, as.Date("2021-03-04"), label = way)
    expect_identical(r$held, c(1L, 2L), label = way)
    expect_identical(r$held_date, as.Date("2020-01-02"), label = way)
    expect_identical(r$call, 3L, label = way)
    expect_identical(r$as_argument, 2L, label = way)
    expect_identical(r$set, list(a = 1), label = way)
    # Put back when removed; what user code bound stays.
    expect_identical(r$helper, if (way == "__R__ = 1") "int" else "Vantorq.helpers", label = way)
  }
})

test_that("unloading the namespace and loading it again re-attaches to the running interpreter", {
  skip_if_no_python()
  marker <- tempfile("reload-")
  on.exit(unlink(marker))
  res <- run_script(c(
    "library(Vantorq)",
    sprintf("vq_run('import atexit; atexit.register(lambda: open(%s, \"a\").write(\"ran\\\\n\"))')",
            deparse(marker)),
    "vq_run('kept = 41')",
    "held <- vq_eval(\"{'k': 1}\", convert = FALSE)",
    "f <- vq_eval('len')",
    "exe <- vq_info()$executable",
    "unloadNamespace('Vantorq')",
    "invisible(gc())",
    "library(Vantorq)",
    "stopifnot(vq_is_connected(), identical(vq_info()$executable, exe))",
    "stopifnot(identical(vq_eval('kept + 1'), 42L))",
    "stopifnot(identical(held['k'], 1L), identical(f(list(1, 2)), 2L))",
    "stopifnot(identical(vq_call('len', held), 1L))",
    "new <- vq_eval('[1, 2, 3]', convert = FALSE)",
    "stopifnot(identical(length(new), 3L))",
    "stopifnot(identical(vq_connect(), vq_connect()))",
    "rm(held, f); invisible(gc())",
    "cat('reattached\\n')"))
  expect_identical(res$status, 0L, label = paste(res$out, collapse = "\n"))
  expect_true("reattached" %in% res$out, label = paste(res$out, collapse = "\n"))
  # Python's exit handlers ran once, at R's exit, not when the old namespace went.
  expect_identical(readLines(marker), "ran")
})
