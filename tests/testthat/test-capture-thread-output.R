# Output that Python threads write while R is busy is kept up to a bound;
# past it, it goes straight to the process's standard output and error, in
# order, and the next call says so in one line.  Runs in a child process,
# whose standard output is a file.

# Every test here needs the test Python.
skip_if_no_python()

test_that("thread output past its bound goes straight to the descriptors, in order, and is reported once", {
  skip_without_test_entries()
  child <- run_child({
    vq_connect(python)
    done <- tempfile()
    vq_set("talk_done", done)
    # Small lines, then 150 long lines in one write (past the bound at
    # once, whenever R happens to show what was kept), then small lines.
    vq_run(c("import threading, sys",
             "def talk():",
             "    for i in range(50):",
             "        sys.stdout.write('line %05d x\\n' % i)",
             "    sys.stdout.write(''.join('line %05d ' % i + 'x' * 65520 + '\\n'",
             "                             for i in range(50, 200)))",
             "    for i in range(200, 250):",
             "        sys.stdout.write('line %05d x\\n' % i)",
             "    open(talk_done, 'w').close()",
             "talker = threading.Thread(target=talk)"))
    vq_run("talker.start()")
    # R is busy (without the lock) while the thread writes.
    for (i in 1:600) if (file.exists(done)) break else Sys.sleep(0.1)
    kept <- vq_call("vq_thread_output_kept")
    messages <- character(0)
    withCallingHandlers(vq_eval("1"), message = function(m) {
      messages <<- c(messages, conditionMessage(m))
      invokeRestart("muffleMessage")
    })
    list(kept = kept, messages = messages, after = vq_call("vq_thread_output_kept"))
  }, python = test_python(), timeout = 120)
  res <- expect_child_ok(child)
  bound <- res$kept[[3]]
  expect_lte(res$kept[[2]], bound)
  expect_identical(res$after[[1]], 0)
  lines <- grep("^line [0-9]{5} x", child$stdout, value = TRUE)
  # Every line once, in order, whether kept or written straight.
  expect_identical(substr(lines, 6, 10), sprintf("%05d", 0:249))
  report <- grep("bytes that Python threads wrote while R was busy", c(res$messages, child$stderr),
                 value = TRUE)
  expect_length(report, 1L)
  expect_match(report, "^Vantorq: [0-9]+ bytes")
})
