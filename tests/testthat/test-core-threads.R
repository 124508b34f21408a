# Python threads keep running while control is in R: R's main thread holds
# the interpreter's lock only while the library runs, taking it at every
# entry point (finalizers included) and giving it up on the way back.

# Every test here needs the test Python.
skip_if_no_python()

# Starts a Python thread that counts, writing its count to a file, which R
# reads without entering the library.  Returns a function that reads the
# count (0 before the first write).
start_counter <- function(name) {
  file <- tempfile("ticks-")
  vq_set(paste0(name, "_file"), file)
  vq_run(gsub("NAME", name, paste(
    "import os, threading, time",
    "NAME_stop = False",
    "def NAME_count():",
    "    n = 0",
    "    while not NAME_stop:",
    "        n += 1",
    "        with open(NAME_file + '.tmp', 'w') as f:",
    "            f.write(str(n))",
    "        os.replace(NAME_file + '.tmp', NAME_file)",
    "        time.sleep(0.001)",
    "NAME_thread = threading.Thread(target=NAME_count, daemon=True)",
    "NAME_thread.start()",
    sep = "\n"), fixed = TRUE))
  withr::defer(vq_run(sprintf("%s_stop = True\n%s_thread.join()", name, name)), envir = parent.frame())
  function() {
    if (!file.exists(file)) return(0L)
    n <- suppressWarnings(as.integer(readLines(file, warn = FALSE)[1]))
    if (length(n) == 0 || is.na(n)) 0L else n
  }
}

# Runs `step()` until the count has grown by `by`, at most `tries` times;
# whether it grew.
grows_while <- function(count, step, by = 5, tries = 2000) {
  start <- count()
  for (i in seq_len(tries)) {
    step()
    if (count() >= start + by) return(TRUE)
  }
  FALSE
}

test_that("a Python thread ticks while R sleeps and while R computes", {
  connect_python()
  count <- start_counter("thr_a")
  expect_true(grows_while(count, function() Sys.sleep(0.01)))
  expect_true(grows_while(count, function() {
    x <- 0
    for (j in 1:20000) x <- x + j
    x
  }))
  # And while R code that Python called runs, the thread is not lost.
  expect_identical(vq_call("lambda f: f()", function() 7), 7)
  expect_true(grows_while(count, function() Sys.sleep(0.01)))
})

test_that("output of a thread that runs while R works is complete and in order", {
  connect_python()
  vq_run(paste(
    "import threading, time",
    "def thr_print(n):",
    "    for i in range(n):",
    "        print('line', i)",
    "        if i % 10 == 0:",
    "            time.sleep(0.001)",
    "thr_t = threading.Thread(target=thr_print, args=(300,))",
    sep = "\n"))
  out <- utils::capture.output({
    vq_run("thr_t.start()")
    for (i in 1:20) Sys.sleep(0.005)
    vq_run("thr_t.join()")
  })
  expect_identical(out, paste("line", 0:299))
})

test_that("finalizers of held objects run from R's GC take the lock", {
  child <- run_child({
    vq_connect(python)
    vq_run(paste(
      "import ctypes, threading",
      "held_deleted = []",
      "class Held:",
      "    def __del__(self):",
      "        held_deleted.append(ctypes.pythonapi.PyGILState_Check())",
      # A thread that keeps the interpreter busy while R collects.
      "held_stop = False",
      "def held_churn():",
      "    while not held_stop:",
      "        [object() for _ in range(100)]",
      "held_thread = threading.Thread(target=held_churn, daemon=True)",
      "held_thread.start()",
      sep = "\n"))
    objs <- lapply(1:200, function(i) vq_eval("Held()", convert = FALSE))
    rm(objs)
    invisible(gc())
    invisible(gc())
    deleted <- vq_eval("held_deleted")
    vq_run("held_stop = True\nheld_thread.join()")
    checks <- if (is.loaded("vq_internal_checks", PACKAGE = "Vantorq"))
      .Call("vq_internal_checks", PACKAGE = "Vantorq")
    list(deleted = deleted, checks = checks)
  }, python = test_python())
  res <- expect_child_ok(child)
  expect_identical(res$deleted, rep(1L, 200))
  if (!is.null(res$checks)) expect_identical(unname(res$checks[["pending_exceptions"]]), 0L)
})

test_that("R variables read or assigned from another Python thread raise RuntimeError", {
  connect_python()
  Vantorq:::vq_r_access_install()
  assign("thr_r_value", 42, envir = globalenv())
  on.exit(rm("thr_r_value", envir = globalenv()), add = TRUE)
  vq_run(paste(
    "import threading, vantorq.r_access",
    "thr_r = vantorq.r_access.R()",
    "thr_r_seen = []",
    "def thr_r_touch():",
    "    for touch in (lambda: thr_r.thr_r_value, lambda: setattr(thr_r, 'thr_r_other', 1)):",
    "        try:",
    "            touch()",
    "        except RuntimeError as e:",
    "            thr_r_seen.append(str(e))",
    "thr_t = threading.Thread(target=thr_r_touch)",
    "thr_t.start()",
    "thr_t.join()",
    sep = "\n"))
  expect_identical(vq_eval("thr_r_seen"),
                   rep("R variables can only be reached on R's main thread, not from another Python thread", 2))
  expect_false(exists("thr_r_other", envir = globalenv()))
  # On the main thread they are reached.
  expect_identical(vq_eval("thr_r.thr_r_value"), 42)
})
