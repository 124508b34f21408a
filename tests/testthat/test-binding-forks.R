# Forks made by R while Python threads run: the children can use Python
# (numpy included) and end, with their exit handlers, without waiting for
# threads that exist only in the parent.  Each case runs in a child R
# process; a hang shows as a child that ran out of time.

# Every test here needs the test Python.
skip_if_no_python()

fork_fixture <- c(
  "import threading, time, os, atexit",
  "fork_stop = False",
  "def fork_spin():",
  "    while not fork_stop:",
  "        sum(range(1000))",
  "fork_thread = threading.Thread(target=fork_spin)",
  "fork_thread.start()",
  # A forked child that runs its exit handlers writes to fork_mark (when set).
  "fork_parent = os.getpid()",
  "atexit.register(lambda: os.getpid() != fork_parent and 'fork_mark' in globals()",
  "                and open(fork_mark, 'w').write('exit'))")

test_that("mclapply children use Python and numpy while a Python thread runs", {
  skip_on_os("windows")
  skip_without_python_modules("numpy")
  child <- run_child({
    vq_connect(python)
    vq_run(fixture)
    r <- parallel::mclapply(1:6, function(i) {
      vq_eval(sprintf("float(__import__('numpy').arange(%d).sum())", i * 10))
    }, mc.cores = 2)  # R CMD check --as-cran allows two
    vq_run("fork_stop = True\nfork_thread.join()")
    unlist(r)
  }, python = test_python(), fixture = fork_fixture, timeout = 60)
  expect_identical(expect_child_ok(child), vapply(1:6, function(i) sum(0:(i * 10 - 1)) + 0, 1))
})

# Runs `code` in a child with the fixture running and fork_mark naming a
# file of this process (a child's quit() empties the session's temporary
# folder); returns the child and what a forked child wrote to the mark.
run_fork_child <- function(code) {
  code <- eval(call("bquote", substitute(code)))  # splices .(fork_and_quit)
  mark <- tempfile("fork-mark-")
  on.exit(unlink(mark))
  child <- eval(bquote(run_child({
    vq_connect(python)
    vq_run(fixture)
    vq_set("fork_mark", mark)
    .(code)
  }, python = test_python(), fixture = fork_fixture, mark = mark, timeout = 60)))
  list(child = child, mark = if (file.exists(mark)) readLines(mark, warn = FALSE))
}

# In the child: an R fork that calls Python and ends with quit().
fork_and_quit <- quote({
  p <- parallel::mcparallel({
    vq_eval("1")
    quit(save = "no", status = 0)
  })
  parallel::mccollect(p, wait = TRUE)
})

test_that("a forked child that ends with quit() runs its exit handlers and does not wait for the parent's threads", {
  skip_on_os("windows")
  res <- run_fork_child({
    .(fork_and_quit)
    vq_run("fork_stop = True\nfork_thread.join()")
    # Python's own forks are left to Python.
    own <- vq_eval("__import__('subprocess').run(['true']).returncode")
    vq_run(c("pid = os.fork()", "if pid == 0:", "    os._exit(7)",
             "fork_status = os.waitstatus_to_exitcode(os.waitpid(pid, 0)[1])"))
    list(subprocess = own, fork = vq_eval("fork_status"))
  })
  expect_identical(expect_child_ok(res$child), list(subprocess = 0L, fork = 7L))
  expect_identical(res$mark, "exit")
})

test_that("an R function that Python calls can fork, and its children end with quit()", {
  skip_on_os("windows")
  res <- run_fork_child({
    vq_set("r_forks", function() {
      .(fork_and_quit)
      unlist(parallel::mclapply(1:4, function(i) vq_eval(sprintf("%d * 3", i)), mc.cores = 2))
    })
    got <- vq_eval("r_forks()")
    vq_run("fork_stop = True\nfork_thread.join()")
    got
  })
  expect_identical(expect_child_ok(res$child), c(3L, 6L, 9L, 12L))
  expect_identical(res$mark, "exit")
})
