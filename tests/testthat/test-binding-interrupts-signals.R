# Ctrl-C always works: SIGINT during Python code is KeyboardInterrupt there
# and an R interrupt once back in R, SIGINT during R code an R interrupt,
# whatever happened before (an interrupt R handled, asyncio.run() and its
# own SIGINT handler) and while a long conversion runs.  The signals are
# sent from outside to a child process.

# Runs `fun` in a child R session that prints "ready <k>" before the step
# that is to be interrupted; sends SIGINT one second after each of `steps`
# such lines.  Returns the child's value and everything it printed.
interrupted_child <- function(fun, steps) {
  skip_if_no_python()
  skip_if_not_installed("callr")
  skip_on_os("windows")
  child <- callr::r_bg(fun, env = c(callr::rcmd_safe_env(), VANTORQ_PYTHON = test_python()),
                       stdout = "|", stderr = "|")
  on.exit(child$kill(), add = TRUE)
  seen <- character(0)
  for (k in seq_len(steps)) {
    for (i in 1:600) {
      seen <- c(seen, child$read_output_lines())
      if (paste("ready", k) %in% seen || !child$is_alive()) break
      Sys.sleep(0.1)
    }
    if (!child$is_alive()) break
    Sys.sleep(1)
    tools::pskill(child$get_pid(), tools::SIGINT)
  }
  child$wait(30000)
  expect_false(child$is_alive())
  seen <- c(seen, child$read_output_lines())
  list(result = tryCatch(child$get_result(), error = function(e) conditionMessage(e)),
       output = seen, errors = child$read_error_lines())
}

# In the child: the outcome of `expr`, "interrupt" when it was interrupted.
child_helpers <- quote({
  library(Vantorq)
  vq_connect()
  step <- 0L
  outcome <- function(expr) {
    step <<- step + 1L
    cat(sprintf("ready %d\n", step))
    tryCatch({ expr; "finished" }, interrupt = function(e) "interrupt",
             error = function(e) paste("error:", conditionMessage(e)))
  }
})

child_fun <- function(body) {
  f <- function() NULL
  body(f) <- call("{", child_helpers, body)
  f
}

test_that("Ctrl-C works in R and in Python after an interrupt R handled", {
  res <- interrupted_child(child_fun(quote({
    vq_run("import time\nvq_seen = []")
    sleep_py <- c("try:", "    time.sleep(10)", "except KeyboardInterrupt:",
                  "    vq_seen.append('KeyboardInterrupt')", "    raise")
    c(outcome(Sys.sleep(10)), outcome(vq_run(sleep_py)), outcome(Sys.sleep(10)),
      outcome(vq_run(sleep_py)),
      outcome(.Call("py_run_simple_string", "time.sleep(10)", PACKAGE = "Vantorq")),
      unlist(vq_eval("vq_seen")), vq_eval("6 * 7"))
  })), steps = 5)
  expect_identical(res$result, c("interrupt", "interrupt", "interrupt", "interrupt", "interrupt",
                                 "KeyboardInterrupt", "KeyboardInterrupt", "42"))
  expect_false(any(grepl("KeyboardInterrupt", c(res$output, res$errors))))
})

# In the child: busy_py, Python statements that loop for 30 s and then note
# that they reached their end in vq_reached; busy_r, an R loop of 30 s.
busy_loops <- quote({
  vq_run("import time\nvq_reached = []")
  busy_py <- c("t0 = time.time()", "while time.time() - t0 < 30:", "    pass",
               "vq_reached.append(1)")
  busy_r <- quote({
    t0 <- Sys.time()
    while (difftime(Sys.time(), t0, units = "secs") < 30) NULL
  })
})

test_that("Ctrl-C reaches a busy Python loop after each interrupt an R loop handled", {
  # R's SIGINT handler re-installs itself when it runs; the Python loops
  # must still see every Ctrl-C (none of them reaches its last statement).
  res <- interrupted_child(child_fun(bquote({
    .(busy_loops)
    out <- character(0)
    for (round in 1:3) out <- c(out, outcome(eval(busy_r)), outcome(vq_run(busy_py)))
    c(out, length(vq_eval("vq_reached")))
  })), steps = 6)
  expect_identical(res$result, c(rep("interrupt", 6), "0"))
})

test_that("Ctrl-C reaches R and Python behind another package's handler that calls ours", {
  so <- fake_library("chained_sigint", "chained_sigint.c")
  res <- interrupted_child(child_fun(bquote({
    dyn.load(.(so))
    invisible(.C("chained_install"))
    .(busy_loops)
    out <- character(0)
    for (round in 1:2) out <- c(out, outcome(eval(busy_r)), outcome(vq_run(busy_py)))
    # The other package's handler stays in front and saw every signal.
    c(out, length(vq_eval("vq_reached")), .C("chained_count", n = 0L)$n)
  })), steps = 4)
  expect_identical(res$result, c(rep("interrupt", 4), "0", "4"))
})

test_that("Ctrl-C works in R and in Python after asyncio.run()", {
  res <- interrupted_child(child_fun(quote({
    vq_run("import asyncio, time\nasyncio.run(asyncio.sleep(0))")
    first <- c(outcome(Sys.sleep(10)), outcome(vq_run("time.sleep(10)")))
    # Interrupted inside asyncio.run(), with its own handler in place.
    during <- outcome(vq_run("asyncio.run(asyncio.sleep(10))"))
    c(first, during, outcome(Sys.sleep(10)), outcome(vq_run("time.sleep(10)")), vq_eval("6 * 7"))
  })), steps = 5)
  expect_identical(res$result, c("interrupt", "interrupt", "interrupt", "interrupt", "interrupt", "42"))
})

test_that("Ctrl-C during a conversion of 3 million elements is an R interrupt", {
  res <- interrupted_child(child_fun(quote({
    vq_run("vq_big = [str(i) for i in range(3000000)]")
    rounds <- 0L
    got <- outcome(repeat {
      x <- vq_eval("vq_big")
      rounds <- rounds + 1L
      stopifnot(length(x) == 3000000L, x[3000000L] == "2999999")
    })
    c(got, vq_eval("len(vq_big)"), length(vq_eval("vq_big")))
  })), steps = 1)
  expect_identical(res$result, c("interrupt", "3000000", "3000000"))
  # Nothing printed a KeyboardInterrupt and swallowed it.
  expect_false(any(grepl("KeyboardInterrupt", c(res$output, res$errors))))
})

test_that("a KeyboardInterrupt raised in Python is an R interrupt, never an error", {
  connect_python()
  vq_run("def vq_raise_ki():\n    raise KeyboardInterrupt('by hand')")
  cases <- list(
    run = function() vq_run("raise KeyboardInterrupt"),
    eval = function() vq_eval("vq_raise_ki()"),
    call = function() vq_call("vq_raise_ki"),
    simple_string = function() .Call("py_run_simple_string", "vq_raise_ki()", PACKAGE = "Vantorq"),
    single_input = function()
      .Call("py_run_string_single_input", "vq_raise_ki()", PACKAGE = "Vantorq")
  )
  for (name in names(cases)) {
    got <- NULL
    printed <- capture_both(got <- tryCatch({ cases[[name]](); "finished" },
                                            interrupt = function(e) class(e),
                                            error = function(e) paste("error:", conditionMessage(e))))
    expect_identical(got, c("interrupt", "condition"), label = name)
    # Not printed as a traceback either.
    expect_identical(printed, character(0), label = name)
  }
  expect_identical(vq_eval("6 * 7"), 42L)
})

# Runs `lines` as an R script in a child that prints "ready" when it starts
# to wait; sends SIGINT one second later.  Returns the exit status and the
# output (standard error folded in); status NA when the child had to be
# killed.
interrupted_script <- function(lines) {
  skip_if_no_python()
  skip_on_os("windows")
  script <- tempfile("script-", fileext = ".R")
  on.exit(unlink(script), add = TRUE)
  writeLines(lines, script)
  child <- processx::process$new(file.path(R.home("bin"), "Rscript"), script,
                                 env = c("current", VANTORQ_PYTHON = test_python(),
                                         R_LIBS = paste(.libPaths(), collapse = ":")),
                                 stdout = "|", stderr = "2>&1")
  on.exit(if (child$is_alive()) child$kill(), add = TRUE)
  seen <- character(0)
  for (i in 1:600) {
    seen <- c(seen, child$read_output_lines())
    if ("ready" %in% seen || !child$is_alive()) break
    Sys.sleep(0.1)
  }
  Sys.sleep(1)
  if (child$is_alive()) tools::pskill(child$get_pid(), tools::SIGINT)
  child$wait(30000)
  alive <- child$is_alive()
  seen <- c(seen, child$read_output_lines())
  list(status = if (alive) NA_integer_ else child$get_exit_status(), output = seen)
}

# A non-daemon thread that never ends, and an exit handler that says it ran.
endless_thread <- c(
  "library(Vantorq)",
  "vq_connect()",
  "vq_run(c('import threading, time, atexit',",
  "         'atexit.register(print, \"exit handler ran\", flush=True)',",
  "         'def endless():',",
  "         '    while True:',",
  "         '        time.sleep(0.05)',",
  "         'threading.Thread(target=endless).start()'))")

test_that("Ctrl-C ends the wait for Python's threads at R's exit, and the exit goes on", {
  res <- interrupted_script(c(endless_thread, "cat('ready\\n')", "quit(save = 'no', status = 3)"))
  expect_identical(res$status, 3L, info = paste(res$output, collapse = "\n"))
  expect_true("exit handler ran" %in% res$output, info = paste(res$output, collapse = "\n"))
})

test_that("Ctrl-C ends the wait for Python's threads in vq_close()", {
  res <- interrupted_script(c(endless_thread, "cat('ready\\n')", "vq_close()",
                              "cat('closed', .Call('py_is_connected', PACKAGE = 'Vantorq'), '\\n')",
                              "quit(save = 'no', status = 4)"))
  expect_identical(res$status, 4L, info = paste(res$output, collapse = "\n"))
  expect_true(all(c("exit handler ran", "closed 0 ") %in% res$output),
              info = paste(res$output, collapse = "\n"))
})
