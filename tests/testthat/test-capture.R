# Output capture: sys.stdout and sys.stderr print on the R console, exactly
# as written, whichever Python thread writes; sys.stdout on R's output
# stream, sys.stderr on its message stream.

py_output <- function(code) capture.output(vq_run(code))
py_messages <- function(code) capture.output(vq_run(code), type = "message")

test_that("what Python writes reaches the console exactly as written", {
  connect_python()
  vq_run("import sys")
  cases <- list(
    list(code = 'print("a")', out = "a"),
    list(code = 'print("a", "b")', out = "a b"),
    list(code = 'print("a", "b", sep = "-")', out = "a-b"),
    list(code = 'sys.stdout.write("x")\nsys.stdout.write("y\\n")', out = "xy"),
    list(code = 'print("x", end = "")\nprint("y")', out = "xy"),
    list(code = 'sys.stdout.write("")', out = character(0)),
    list(code = 'sys.stdout.write("")\nprint("a")', out = "a"),
    list(code = 'sys.stdout.write("line\\n")', out = "line"),
    list(code = 'print("one\\ntwo")', out = c("one", "two")),
    list(code = 'print()', out = ""),
    list(code = 'sys.stdout.writelines(["p\\n", "q\\n"])', out = c("p", "q")),
    list(code = 'sys.stderr.write("to stderr\\n")', out = character(0), msg = "to stderr"),
    list(code = 'print("err", file = sys.stderr)', out = character(0), msg = "err"),
    list(code = 'sys.stderr.writelines(["p\\n", "q\\n"])', out = character(0), msg = c("p", "q")),
    list(code = 'print("o")\nprint("e", file = sys.stderr)\nprint("o2")', out = c("o", "o2"),
         msg = "e")
  )
  for (case in cases) {
    label <- encodeString(case$code, quote = "'")
    msg <- character(0)
    out <- capture.output(msg <- py_messages(case$code))
    expect_identical(out, case$out, label = label)
    expect_identical(msg, if (is.null(case$msg)) character(0) else case$msg, label = label)
  }
})

test_that("text reaches the console as UTF-8", {
  connect_python()
  out <- py_output('print("\\u00e9t\\u00e9 \\u2713")')
  expect_identical(charToRaw(out), charToRaw("\u00e9t\u00e9 \u2713"))
})

test_that("flush returns None and prints nothing; bytes are refused", {
  connect_python()
  expect_identical(py_output(paste(
    "import sys",
    "for stream in (sys.stdout, sys.stderr):",
    "    assert stream.flush() is None",
    "    assert stream.flush(1, 'two') is None",
    sep = "\n")), character(0))
  expect_identical(py_output(paste(
    "import sys",
    "try:",
    "    sys.stdout.write(b'bytes')",
    "except TypeError:",
    "    pass",
    "else:",
    "    raise AssertionError('bytes were written')",
    sep = "\n")), character(0))
})

test_that("the streams answer what ordinary Python code asks of a text stream", {
  connect_python()
  checks <- c(
    "sys.stdout.encoding == 'utf-8'",
    "sys.stdout.isatty() is False",
    "sys.stdout.writable() is True",
    "sys.stdout.readable() is False",
    "sys.stdout.seekable() is False",
    "sys.stdout.closed is False"
  )
  checks <- c(checks, sub("stdout", "stderr", checks, fixed = TRUE))
  vq_run("import sys, io")
  for (check in checks) expect_silent(vq_run(paste("assert", check)))
  vq_run(paste(
    "try:",
    "    sys.stdout.fileno()",
    "except io.UnsupportedOperation:",
    "    pass",
    "else:",
    "    raise AssertionError('fileno() did not raise')",
    "assert sys.stdout is not sys.stderr",
    sep = "\n"))
})

test_that("output of other Python threads is shown on R's main thread", {
  connect_python()
  vq_run("import threading")
  # Started and joined within one call: shown when the call returns.
  expect_identical(py_output(paste(
    "t = threading.Thread(target = print, args = ('from a thread',))",
    "t.start()",
    "t.join()",
    sep = "\n")), "from a thread")
  # Kept text comes out before the main thread's next write.
  expect_identical(py_output(paste(
    "t = threading.Thread(target = print, args = ('thread first',))",
    "t.start()",
    "t.join()",
    "print('main second')",
    sep = "\n")), c("thread first", "main second"))
  # Many threads, many writes: nothing lost, each thread's lines in order.
  out <- py_output(paste(
    "def vq_writer(k):",
    "    for i in range(50):",
    "        print('w%d %d' % (k, i))",
    "ts = [threading.Thread(target = vq_writer, args = (k,)) for k in range(4)]",
    "for t in ts: t.start()",
    "for t in ts: t.join()",
    sep = "\n"))
  expect_length(out, 200)
  for (k in 0:3)
    expect_identical(grep(sprintf("^w%d ", k), out, value = TRUE), sprintf("w%d %d", k, 0:49))
})

test_that("a thread that prints after its call returned is shown at the next call", {
  connect_python()
  # The thread waits for the next call before it prints.
  expect_identical(py_output(paste(
    "import threading",
    "vq_go = threading.Event()",
    "def vq_late():",
    "    vq_go.wait()",
    "    print('late line')",
    "vq_late_thread = threading.Thread(target = vq_late)",
    "vq_late_thread.start()",
    sep = "\n")), character(0))
  expect_identical(py_output("vq_go.set()\nvq_late_thread.join()"), "late line")
  expect_identical(py_output("print('next')"), "next")
})

test_that("sink() to a file receives Python output", {
  connect_python()
  file <- tempfile()
  err_file <- tempfile()
  err_con <- file(err_file, open = "w")
  sink(file)
  sink(err_con, type = "message")
  sunk <- TRUE
  on.exit(if (sunk) { sink(type = "message"); sink() }, add = TRUE)
  vq_run("print('to the sink')")
  .Call("py_run_simple_string", "import sys; sys.stderr.write('stderr too\\n')", PACKAGE = "Vantorq")
  sink(type = "message")
  sink()
  sunk <- FALSE
  close(err_con)
  expect_identical(readLines(file), "to the sink")
  expect_identical(readLines(err_file), "stderr too")
})
