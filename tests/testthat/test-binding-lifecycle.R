# The interpreter's life through the binding's entry points: loading the
# library, filling the table, starting, querying and closing the
# interpreter, and what each step refuses.  All of it runs in children.

# The start-up order of the package, step by step, as child code.
start_steps <- quote({
  vq_call("py_set_program_name", "/usr/bin/python3")
  vq_call("py_import_append_logCatcher")
  vq_call("py_initialize", 0L)
  vq_call("py_init_redirect_stderrout")
})

test_that("py_is_connected follows the start-up and the close", {
  child <- run_child({
    state <- c(before = vq_call("py_is_connected"))
    vq_call("py_set_major_version", 3L)
    vq_call("py_connect", lib, character(0), NULL)
    state["loaded"] <- vq_call("py_is_connected")
    invisible(vq_call("py_get_process_addresses"))
    state["filled"] <- vq_call("py_is_connected")
    eval(start_steps)
    state["running"] <- vq_call("py_is_connected")
    rc <- vq_call("py_run_simple_string", "vq_x = 1")
    info <- vq_call("py_get_info")
    vq_call("py_close")
    state["closed"] <- vq_call("py_is_connected")
    list(state = state, dll = vq_call("isDllVersion"), info = info, rc = rc)
  }, lib = python_library(), start_steps = start_steps)
  res <- expect_child_ok(child)
  expect_identical(res$state, c(before = 0L, loaded = 0L, filled = 0L, running = 1L, closed = 0L))
  expect_identical(res$dll, 1L)
  expect_identical(res$rc, 0L)
  expect_type(res$info, "character")
  expect_length(res$info, 3)
  expect_true(all(nzchar(res$info)))
  if (identical(Sys.info()[["sysname"]], "Linux")) expect_identical(res$info[[1]], "linux")
})

test_that("entry points that need more than there is raise an R error", {
  # stage: what has been done; call: child code; error: part of the message.
  cases <- data.frame(stringsAsFactors = FALSE, rbind(
    c("nothing", 'vq_call("py_get_process_addresses")', "no Python library is loaded"),
    c("nothing", 'vq_call("py_initialize", 0L)', "'Py_InitializeEx' is not available"),
    c("nothing", 'vq_call("py_get_info")', "'Py_GetPlatform' is not available"),
    c("nothing", 'vq_call("py_get_version")', "'Py_GetVersion' is not available"),
    c("nothing", 'vq_call("py_set_program_name", "python3")', "is not available"),
    c("nothing", 'vq_call("py_set_home", "/usr")', "'Py_SetPythonHome' is not available"),
    c("nothing", 'vq_call("py_run_simple_string", "vq_x = 1")', "interpreter is not running"),
    c("nothing", 'vq_call("py_run_string_single_input", "1")', "interpreter is not running"),
    c("nothing", 'vq_call("vq_run_statements", "vq_x = 1")', "interpreter is not running"),
    c("nothing", 'vq_call("py_init_redirect_stderrout")', "interpreter is not running"),
    c("nothing", 'vq_call("py_close")', "'Py_Finalize' is not available"),
    c("loaded", 'vq_call("py_initialize", 0L)', "'Py_InitializeEx' is not available"),
    c("loaded", 'vq_call("py_get_info")', "'Py_GetPlatform' is not available"),
    c("filled", 'vq_call("py_run_simple_string", "vq_x = 1")', "interpreter is not running"),
    c("filled", 'vq_call("py_close")', "interpreter is not running"),
    c("running", 'vq_call("py_initialize", 0L)', "already running"),
    c("closed", 'vq_call("py_get_info")', "'Py_GetPlatform' is not available"),
    c("closed", 'vq_call("py_get_version")', "'Py_GetVersion' is not available"),
    c("closed", 'vq_call("py_initialize", 0L)', "'Py_InitializeEx' is not available"),
    c("closed", 'vq_call("py_run_simple_string", "vq_x = 1")', "interpreter is not running"),
    c("closed", 'vq_call("py_run_string_single_input", "1")', "interpreter is not running"),
    c("closed", 'vq_call("py_close")', "'Py_Finalize' is not available"),
    c("closed", 'vq_call("py_get_process_addresses")', "no Python library is loaded"),
    c("closed", 'vq_call("py_free_dll")', NA)
  ))
  names(cases) <- c("stage", "call", "error")
  child <- run_child({
    attempt <- function(stage) {
      calls <- cases$call[cases$stage == stage]
      vapply(calls, function(cl) error_of(eval(parse(text = cl))), "")
    }
    got <- attempt("nothing")
    vq_call("py_set_major_version", 3L)
    vq_call("py_connect", lib, character(0), NULL)
    got <- c(got, attempt("loaded"))
    invisible(vq_call("py_get_process_addresses"))
    got <- c(got, attempt("filled"))
    eval(start_steps)
    got <- c(got, attempt("running"))
    vq_call("py_close")
    c(got, attempt("closed"))
  }, lib = python_library(), cases = cases, start_steps = start_steps)
  got <- expect_child_ok(child)
  expect_length(got, nrow(cases))
  for (i in seq_len(nrow(cases))) {
    label <- sprintf("%s, after %s", cases$call[i], cases$stage[i])
    if (is.na(cases$error[i])) {
      expect_true(is.na(got[[i]]), label = label)
    } else {
      expect_match(got[[i]], cases$error[i], fixed = TRUE, label = label)
    }
  }
})

test_that("py_connect reports what it cannot load", {
  text_file <- tempfile(fileext = ".so")
  writeLines("not a shared library", text_file)
  cases <- list(
    list(path = character(0), error = "no dllName provided!"),
    list(path = NULL, error = "no dllName provided!"),
    list(path = file.path(tempdir(), "no-such-dir", "libpython3.so"),
         error = "Error couldn't load dll file!\n"),
    list(path = text_file, error = "Error couldn't load dll file!\n"),
    list(path = NA_character_, error = "dllName must be the path of a shared library"),
    list(path = 3L, error = "dllName must be the path of a shared library")
  )
  child <- run_child(
    vapply(cases, function(case) error_of(vq_call("py_connect", case$path, character(0), NULL)), ""),
    cases = cases)
  got <- expect_child_ok(child)
  for (i in seq_along(cases))
    expect_match(got[[i]], cases[[i]]$error, fixed = TRUE,
                 label = paste("py_connect", deparse(cases[[i]]$path)))
})

test_that("alteredSearchPath NULL, FALSE and TRUE all load the real library", {
  skip_without_test_entries()
  for (altered in list(NULL, FALSE, TRUE)) {
    child <- run_child({
      vq_call("py_set_major_version", 3L)
      vq_call("py_connect", lib, character(0), altered)
      list(warnings = capture.output(invisible(vq_call("py_get_process_addresses"))),
           set = is_set("Py_InitializeEx"))
    }, lib = python_library(), altered = altered)
    res <- expect_child_ok(child)
    expect_identical(res$warnings, character(0), label = deparse(altered))
    expect_true(res$set, label = deparse(altered))
  }
})

test_that("an altered search path loads a library's dependencies from its own directory", {
  dir <- tempfile("vq-deps-")
  dir.create(dir)
  fake_library("libvqdep", source = "fake-dep.c", dir = dir, flags = "-Wl,-soname,libvqdep.so")
  lib <- fake_library("vqneedsdep", source = "fake-needs-dep.c", dir = dir,
                      flags = c(paste0("-L", dir), "-lvqdep"))
  for (case in list(list(altered = TRUE, error = NA_character_),
                    list(altered = NULL, error = "Error couldn't load dll file!\n"))) {
    child <- run_child(error_of(vq_call("py_connect", lib, character(0), altered)),
                       lib = lib, altered = case$altered)
    expect_identical(expect_child_ok(child), case$error, label = deparse(case$altered))
  }
})

test_that("a library name without a directory is looked up in dllDir", {
  dir <- tempfile("vq-dlldir-")
  dir.create(dir)
  fake_library("vq-bare", source = "fake-empty.c", dir = dir)
  child <- run_child({
    without <- error_of(vq_call("py_connect", "vq-bare.so", character(0), NULL))
    bad_dir <- error_of(vq_call("py_connect", "vq-bare.so", NA, NULL))
    with <- error_of(vq_call("py_connect", "vq-bare.so", dir, NULL))
    list(without = without, bad_dir = bad_dir, with = with,
         warnings = length(capture.output(invisible(vq_call("py_get_process_addresses")))))
  }, dir = dir)
  res <- expect_child_ok(child)
  expect_identical(res$without, "Error couldn't load dll file!\n")
  expect_match(res$bad_dir, "dllDir must be a directory", fixed = TRUE)
  expect_identical(res$with, NA_character_)
  # The table was filled from the fake: every lookup failed.
  expect_gt(res$warnings, 50)
})

test_that("bad arguments to the entry points give an R error or a value, never a crash", {
  # Each entry point with arguments, with valid values; each bad value is
  # tried in each position in turn.
  entries <- list(
    py_set_major_version = list(3L),
    py_connect = list(python_library(), character(0), NULL),
    py_initialize = list(0L),
    py_set_program_name = list("python3"),
    py_set_home = list("/usr"),
    py_run_simple_string = list("pass"),
    py_run_string_single_input = list("pass"),
    vq_run_statements = list("pass"),
    Test_api_entries_same = list("Py_Initialize", "Py_Finalize"),
    Test_api_entry_is_set = list("Py_Initialize"))
  # A release build has no test entries.
  if (!has_test_entries()) entries <- entries[!startsWith(names(entries), "Test_")]
  # Those without arguments are given one.
  no_args <- c("py_get_process_addresses", "py_is_connected", "py_get_info", "py_get_version",
               "isDllVersion", "py_close", "py_free_dll")
  child <- run_child({
    try_all <- function(phase) {
      rows <- list()
      for (e in c(names(entries), no_args)) {
        valid <- if (e %in% no_args) list(NULL) else entries[[e]]
        for (pos in seq_along(valid)) for (b in names(bad_values)) {
          args <- valid
          args[pos] <- list(bad_values[[b]])
          msg <- tryCatch({
            do.call(.Call, c(list(e), args, list(PACKAGE = "Vantorq")))
            NA_character_
          }, error = conditionMessage)
          rows[[length(rows) + 1]] <- data.frame(phase = phase, entry = e, position = pos,
                                                 value = b, error = msg, stringsAsFactors = FALSE)
        }
      }
      do.call(rbind, rows)
    }
    before <- try_all("before connecting")
    vq_connect()
    running <- try_all("running")
    vq_call("py_set_major_version", 3L)
    list(rows = rbind(before, running), connected = vq_call("py_is_connected"),
         rc = vq_call("py_run_simple_string", "vq_x = 6 * 7\nassert vq_x == 42"))
  }, entries = entries, no_args = no_args)
  res <- expect_child_ok(child)
  rows <- res$rows
  expect_gt(nrow(rows), 0)
  label <- sprintf("%s(%s in position %d), %s", rows$entry, rows$value, rows$position, rows$phase)
  # Only the major version and py_connect's optional arguments may take
  # these values; everything else refuses them.
  may_pass <- rows$entry == "py_set_major_version" | (rows$entry == "py_connect" & rows$position > 1)
  for (i in which(!may_pass)) expect_false(is.na(rows$error[i]), label = label[i])
  for (i in which(!is.na(rows$error)))
    expect_match(rows$error[i], "must|no dllName provided|Incorrect number of arguments",
                 label = label[i])
  # The interpreter took no harm.
  expect_identical(res$connected, 1L)
  expect_identical(res$rc, 0L)
})

test_that("py_set_major_version takes what R coerces to an integer and refuses what names no version", {
  child <- run_child({
    values <- list("NULL" = NULL, "integer(0)" = integer(0), "character(0)" = character(0),
                   "list(3)" = list(3), "an environment" = new.env(), "a function" = function() 3,
                   "a symbol" = quote(x),
                   "3L" = 3L, "3" = 3, "\"3\"" = "3", "NA" = NA, "c(3, 2)" = c(3, 2), "TRUE" = TRUE)
    vapply(values, function(v) error_of(vq_call("py_set_major_version", v)), "")
  })
  res <- expect_child_ok(child)
  refused <- c("NULL", "integer(0)", "character(0)", "list(3)", "an environment", "a function",
               "a symbol")
  for (v in refused) expect_match(res[[v]], "'version' must be the major version", label = v)
  for (v in setdiff(names(res), refused)) expect_identical(res[[v]], NA_character_, label = v)
})

test_that("without a program name the interpreter takes its prefix from its own library", {
  # Each library is started with the PATH's first python3 being another
  # build: without a program name of its own the interpreter would take
  # that build's prefix, standard library and extension modules.
  debian <- python_library()
  others <- unique(c(Sys.which("python3"), "/usr/bin/python3"))
  others <- others[nzchar(others) & file.exists(others)]
  libs <- list()
  for (exe in others) {
    probe <- tryCatch(Vantorq:::vq_probe_python(exe), error = function(e) NULL)
    if (!is.null(probe) && nzchar(probe$library)) libs[[probe$library]] <- probe
  }
  if (!debian %in% names(libs)) libs[[debian]] <- python_probe()
  for (lib in names(libs)) {
    probe <- libs[[lib]]
    other_bin <- setdiff(dirname(others), dirname(probe$executable))
    child <- run_child({
      Sys.setenv(PATH = paste(c(other_bin, strsplit(Sys.getenv("PATH"), ":")[[1]]),
                              collapse = ":"))
      vq_call("py_set_major_version", 3L)
      vq_call("py_connect", lib, character(0), NULL)
      invisible(vq_call("py_get_process_addresses"))
      vq_call("py_import_append_logCatcher")
      vq_call("py_initialize", 0L)
      out <- tempfile()
      vq_call("py_run_simple_string", sprintf(
        "import sys, os\nopen(%s, 'w').write(sys.prefix + '\\n' + sys.base_prefix + '\\n' + sys.executable)",
        deparse(out)))
      readLines(out, warn = FALSE)
    }, lib = lib, other_bin = other_bin)
    res <- expect_child_ok(child)
    real <- function(p) normalizePath(p, mustWork = FALSE)
    expect_identical(real(res[[1]]), real(probe$prefix), label = paste(lib, "prefix"))
    expect_identical(real(res[[2]]), real(probe$prefix), label = paste(lib, "base prefix"))
    expect_match(res[[3]], "/bin/python3[.0-9]*$", label = paste(lib, "executable"))
    expect_identical(real(dirname(dirname(res[[3]]))), real(probe$prefix),
                     label = paste(lib, "executable's prefix"))
  }
})
