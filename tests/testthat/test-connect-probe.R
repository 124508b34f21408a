# Connecting from R with the package API: finding and probing the Python,
# describing it, refusing Pythons that cannot be embedded, closing.

# An executable script standing in for a Python: it prints `lines` (the
# probe's key=value output) and exits with `status`.
fake_python <- function(lines, status = 0L) {
  path <- tempfile("fake-python-")
  writeLines(c("#!/bin/sh", sprintf("echo '%s'", lines), sprintf("exit %d", status)), path)
  Sys.chmod(path, "0755")
  path
}

probe_lines <- function(major = "3", version = "3.11.2", library = "/opt/fake/lib/libpython3.11.so",
                        executable = "/opt/fake/bin/python3") {
  c(paste0("major=", major), paste0("version=", version), paste0("library=", library),
    paste0("executable=", executable), "prefix=/opt/fake")
}

test_that("vq_connect() connects to the Python that VANTORQ_PYTHON names and describes it", {
  connect_python()
  probe <- python_probe()
  expect_true(vq_is_connected())
  info <- vq_info()
  expect_s3_class(info, "vq_info")
  expect_named(info, c("version", "platform", "compiler", "build", "library", "executable",
                      "interpreter"))
  expect_identical(info$interpreter, "started by Vantorq")
  expect_identical(normalizePath(info$executable), normalizePath(test_python()))
  expect_identical(info$library, probe$library)
  expect_true(file.exists(info$library))
  expect_true(startsWith(info$version, probe$version))
  if (identical(Sys.info()[["sysname"]], "Linux")) expect_identical(info$platform, "linux")
  expect_true(nzchar(info$compiler))
  expect_true(nzchar(info$build))

  out <- capture.output(printed <- withVisible(print(info)))
  expect_false(printed$visible)
  expect_identical(printed$value, info)
  expect_identical(out[1], paste("Python", sub("\n.*", "", info$version)))
  for (field in c("platform", "compiler", "build", "library", "executable")) {
    line <- grep(paste0("^  ", field, ":"), out, value = TRUE)
    expect_length(line, 1)
    expect_identical(trimws(sub(paste0("^  ", field, ":"), "", line)), info[[field]],
                     label = paste("printed", field))
  }
})

test_that("vq_connect() once connected keeps the interpreter it has", {
  connect_python()
  vq_run("vq_kept = 'still here'")
  again <- withVisible(vq_connect())
  expect_false(again$visible)
  expect_s3_class(again$value, "vq_info")
  expect_silent(vq_connect(python = test_python()))
  vq_run("assert vq_kept == 'still here'")
  other <- fake_python(probe_lines(executable = "/opt/other/bin/python3"))
  expect_error(vq_connect(python = other), "already connected.*needs a new R session")
  expect_true(vq_is_connected())
})

test_that("vq_connect() refuses a Python it cannot embed, with a clear error", {
  skip_if_no_python()
  cases <- list(
    list(name = "no shared library", python = fake_python(probe_lines(library = "")),
         error = "built without a shared library"),
    list(name = "Python 2", python = fake_python(probe_lines(major = "2", version = "2.7.18")),
         error = "is version 2.7.18; Vantorq needs Python 3"),
    list(name = "probe fails", python = fake_python("it went wrong", status = 3L),
         error = "could not run the Python at"),
    list(name = "no such file", python = "/nonexistent",
         error = "no Python executable at '/nonexistent'")
  )
  # A fresh process: nothing is connected yet, so this is the first connection.
  child <- run_child({
    got <- lapply(cases, function(case) list(error = error_of(vq_connect(python = case$python)),
                                             connected = vq_is_connected()))
    vq_connect()
    list(got = got, finally = vq_is_connected())
  }, cases = cases)
  res <- expect_child_ok(child)
  for (i in seq_along(cases)) {
    expect_match(res$got[[i]]$error, cases[[i]]$error, fixed = TRUE, label = cases[[i]]$name)
    expect_false(res$got[[i]]$connected, label = cases[[i]]$name)
  }
  # None of the refusals spoiled the real connection.
  expect_true(res$finally)
})

test_that("the probe runs without R's library directories before the Python's own", {
  # A Python built with a shared library finds it through its run path,
  # which LD_LIBRARY_PATH overrides: with R's directories there, it would
  # run with the system's libpython.  The fake reports the path it saw.
  path <- tempfile("env-python-")
  writeLines(c("#!/bin/sh", "echo major=3", "echo version=3.11.2", 'echo "library=$LD_LIBRARY_PATH"',
               "echo executable=/opt/fake/bin/python3", "echo prefix=/opt/fake"), path)
  Sys.chmod(path, "0755")
  on.exit(unlink(path))
  withr::local_envvar(LD_LIBRARY_PATH = paste(file.path(R.home(), "lib"), "/opt/mine/lib",
                                              "/usr/lib/", "/opt/more", sep = ":"))
  expect_identical(Vantorq:::vq_probe_python(path)$library, "/opt/mine/lib:/opt/more")
})

test_that("vq_close() stops the interpreter for good and says so", {
  skip_if_no_python()
  child <- run_child({
    vq_connect()
    first <- vq_close()
    list(first = first, connected = vq_is_connected(), entry = vq_call("py_is_connected"),
         run = error_of(vq_run("vq_x = 1")), info = error_of(vq_info()), second = vq_close())
  })
  res <- expect_child_ok(child)
  expect_true(res$first)
  expect_false(res$connected)
  expect_identical(res$entry, 0L)
  expect_match(res$run, "closed with vq_close()", fixed = TRUE)
  expect_match(res$info, "closed with vq_close()", fixed = TRUE)
  expect_false(res$second)
})
