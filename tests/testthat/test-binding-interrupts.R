# Ctrl-C while Python runs: KeyboardInterrupt in Python, an interrupt in R,
# and a session that goes on.

test_that("SIGINT during a long Python call interrupts it and the session stays usable", {
  skip_if_no_python()
  skip_if_not_installed("callr")
  skip_on_os("windows")
  marker <- tempfile("interrupted-")
  on.exit(unlink(marker))
  child <- callr::r_bg(function(marker) {
    library(Vantorq)
    vq_connect()
    vq_run("import time\napi_seen = None")
    cat("ready\n")
    outcome <- tryCatch({
      vq_run(c("try:", "    time.sleep(30)", "except KeyboardInterrupt:",
               "    api_seen = 'KeyboardInterrupt'", "    raise"))
      "finished"
    }, interrupt = function(e) "interrupt", error = function(e) conditionMessage(e))
    writeLines(c(outcome, vq_eval("api_seen"), as.character(vq_eval("1 + 1"))), marker)
    "done"
  }, args = list(marker = marker), env = c(callr::rcmd_safe_env(), VANTORQ_PYTHON = test_python()))
  on.exit(child$kill(), add = TRUE)
  # Wait until Python sleeps, then press Ctrl-C.
  for (i in 1:600) {
    if (!child$is_alive() || any(grepl("ready", child$read_output_lines()))) break
    Sys.sleep(0.1)
  }
  Sys.sleep(2)
  tools::pskill(child$get_pid(), tools::SIGINT)
  child$wait(20000)
  expect_false(child$is_alive())
  expect_identical(child$get_result(), "done")
  expect_identical(readLines(marker), c("interrupt", "KeyboardInterrupt", "2"))
})
