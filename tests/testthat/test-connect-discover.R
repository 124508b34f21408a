# Which Python vq_connect() takes: the candidates in their order, what
# vq_discover() says of each, the hint when the Python taken lacks numpy,
# and VANTORQ_PYTHON naming the Python in use so that workers take it too.

# A folder whose bin/python3 links to the Python `exe` (a stand-in for a
# virtual or conda environment, or a PATH entry).
linked_python <- function(exe = test_python()) {
  dir <- tempfile("pyenv-")
  dir.create(file.path(dir, "bin"), recursive = TRUE)
  file.symlink(exe, file.path(dir, "bin", "python3"))
  dir
}

# Children start without a chosen Python unless the case sets one.
without_choice <- c(VANTORQ_PYTHON = NA, VIRTUAL_ENV = NA, CONDA_PREFIX = NA)

test_that("vq_discover() lists the candidates in vq_connect()'s order and marks its choice", {
  skip_if_no_python()
  venv <- linked_python()
  conda <- linked_python()
  chosen <- linked_python()
  py <- function(d) file.path(d, "bin", "python3")
  # env: the variables set; first: the sources expected first, in order;
  # pick: the source of the row marked chosen.
  cases <- list(
    list(env = c(VIRTUAL_ENV = venv, CONDA_PREFIX = conda),
         first = c("VIRTUAL_ENV", "CONDA_PREFIX"), pick = "VIRTUAL_ENV"),
    list(env = c(VANTORQ_PYTHON = py(chosen), CONDA_PREFIX = conda),
         first = c("VANTORQ_PYTHON", "CONDA_PREFIX"), pick = "VANTORQ_PYTHON"),
    list(env = c(VANTORQ_PYTHON = "/no/such/python3", VIRTUAL_ENV = venv),
         first = c("VANTORQ_PYTHON", "VIRTUAL_ENV"), pick = NA))
  for (case in cases) {
    withr::local_envvar(c(without_choice, case$env))
    found <- vq_discover()
    label <- paste(names(case$env), collapse = "+")
    expect_identical(found$source[seq_along(case$first)], case$first, label = label)
    expect_identical(utils::tail(found$source, 1), "system", label = label)
    expect_false(anyDuplicated(found$python) > 0, label = label)
    expect_identical(found$source[found$chosen], if (is.na(case$pick)) character(0) else case$pick,
                     label = label)
  }
  withr::local_envvar(without_choice)
  first <- vq_discover(python = test_python())
  expect_identical(first$source[[1]], "python argument")
  expect_true(first$chosen[[1]])
  expect_true(first$shared_library[[1]])
  expect_identical(first$executable[[1]], python_probe()$executable)
  # numpy and pandas as the Python itself finds them, looked for or imported.
  for (check in c(FALSE, TRUE)) {
    row <- vq_discover(python = test_python(), check_import = check)[1, ]
    expect_identical(row$numpy, python_has_module("numpy"), label = paste("numpy", check))
    expect_identical(row$pandas, python_has_module("pandas"), label = paste("pandas", check))
  }
  missing <- vq_discover(python = "/no/such/python3")[1, ]
  expect_false(missing$exists)
  expect_true(is.na(missing$shared_library))
  expect_false(missing$chosen)
})

# Two Pythons of this machine that can be embedded, one with numpy and one
# without, or a skip.
pythons_with_and_without_numpy <- function() {
  found <- vq_discover()
  found <- found[found$shared_library %in% TRUE, ]
  with <- found$executable[found$numpy %in% TRUE]
  without <- found$executable[found$numpy %in% FALSE]
  skip_if(!length(with) || !length(without),
          "this machine lacks a Python with numpy or one without it that can be embedded")
  list(with = with[[1]], without = without[[1]])
}

test_that("the first connect to a Python without numpy names one that has it", {
  pair <- pythons_with_and_without_numpy()
  path_first <- linked_python(pair$without)
  child <- run_child({
    Sys.unsetenv(c("VANTORQ_PYTHON", "VIRTUAL_ENV", "CONDA_PREFIX"))
    Sys.setenv(PATH = paste(file.path(path_first, "bin"), Sys.getenv("PATH"), sep = ":"))
    said <- character(0)
    withCallingHandlers(vq_connect(), message = function(m) {
      said <<- c(said, conditionMessage(m))
      invokeRestart("muffleMessage")
    })
    list(said = said, env = Sys.getenv("VANTORQ_PYTHON"),
         executable = vq_eval("__import__('sys').executable"))
  }, path_first = path_first)
  res <- expect_child_ok(child)
  expect_length(res$said, 1)
  expect_match(res$said, "has no numpy")
  expect_match(res$said, pair$with, fixed = TRUE)
  expect_match(res$said, "VANTORQ_PYTHON")
  expect_identical(res$env, res$executable)
})

test_that("after connecting VANTORQ_PYTHON names the Python in use", {
  skip_if_no_python()
  other <- file.path(linked_python(), "bin", "python3")
  exe <- python_probe()$executable
  folder <- linked_python()
  # env: VANTORQ_PYTHON before; python: the argument; said: part of the
  # message; after: VANTORQ_PYTHON after (the executable in use unless given).
  cases <- list(list(env = NA, python = exe, said = NA),
                list(env = exe, python = NULL, said = NA),
                list(env = other, python = exe, said = other),
                # An environment's folder names its Python: kept as it is.
                list(env = folder, python = NULL, said = NA, after = folder))
  for (case in cases) {
    child <- run_child({
      if (is.na(env)) Sys.unsetenv("VANTORQ_PYTHON") else Sys.setenv(VANTORQ_PYTHON = env)
      said <- character(0)
      withCallingHandlers(vq_connect(python = python), message = function(m) {
        said <<- c(said, conditionMessage(m))
        invokeRestart("muffleMessage")
      })
      list(said = said, env = Sys.getenv("VANTORQ_PYTHON"))
    }, env = case$env, python = case$python)
    res <- expect_child_ok(child)
    label <- paste("VANTORQ_PYTHON", case$env)
    expect_identical(res$env, if (is.null(case$after)) exe else case$after, label = label)
    if (is.na(case$said)) expect_length(res$said, 0)
    else expect_match(res$said, case$said, fixed = TRUE, label = label)
  }
})

test_that("worker processes use the Python the session connected to", {
  skip_if_no_python()
  # A Python that only the parent's choice names: a link in a folder of its own.
  chosen <- file.path(linked_python(), "bin", "python3")
  child <- run_child({
    Sys.unsetenv("VANTORQ_PYTHON")
    vq_connect(python = chosen)
    ask <- function() {
      suppressPackageStartupMessages(library(Vantorq))
      vq_eval("__import__('sys').executable")
    }
    cl <- parallel::makeCluster(2)
    on.exit(parallel::stopCluster(cl))
    parallel::clusterCall(cl, .libPaths, .libPaths())
    res <- list(parent = vq_eval("__import__('sys').executable"),
                psock = unlist(parallel::clusterCall(cl, ask)),
                forked = unlist(parallel::mclapply(1:2, function(i) vq_eval(
                  "__import__('sys').executable"), mc.cores = 2)))
    if (requireNamespace("future", quietly = TRUE)) {
      future::plan(future::multisession, workers = 2)
      libs <- .libPaths()
      res$future <- future::value(future::future({
        .libPaths(libs)
        ask()
      }, seed = TRUE))
      future::plan(future::sequential)
    }
    res
  }, chosen = chosen, timeout = 240)
  res <- expect_child_ok(child)
  expect_identical(res$parent, chosen)
  expect_identical(res$psock, rep(chosen, 2))
  expect_identical(res$forked, rep(chosen, 2))
  if (requireNamespace("future", quietly = TRUE)) expect_identical(res$future, chosen)
})

test_that("without a Python that runs, the predicates say FALSE and connecting says why", {
  # An executable that exists but cannot run, and one that runs but is no Python.
  broken <- tempfile("python3-")
  file.create(broken)
  not_python <- tempfile("python3-")
  writeLines(c("#!/bin/sh", "exit 3"), not_python)
  Sys.chmod(not_python, "0755")
  for (exe in c(broken, not_python)) {
    child <- run_child({
      Sys.setenv(VANTORQ_PYTHON = exe)
      list(connected = vq_is_connected(), available = vq_module_available("json"),
           again = vq_module_available("sys"), error = error_of(vq_eval("1")),
           listed = vq_discover()[1, c("source", "exists", "shared_library", "chosen")])
    }, exe = exe)
    res <- expect_child_ok(child)
    expect_false(res$connected, label = exe)
    expect_false(res$available, label = exe)
    expect_false(res$again, label = exe)
    expect_match(res$error, exe, fixed = TRUE, label = exe)
    expect_identical(res$listed$source, "VANTORQ_PYTHON")
    expect_true(res$listed$exists)
    expect_true(is.na(res$listed$shared_library))
    expect_false(res$listed$chosen)
  }
})
