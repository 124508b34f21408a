# Every registered entry point called with bad arguments, in every argument
# position, before connecting and while Python runs: the R process must
# survive, and every call must end in an R error or return a value.
# The calls run in child processes (child-bad-inputs.R), one child per
# entry point and pass; when a child dies, its cases are rerun one child
# per case to name the case that killed it.

bad_value_names <- names(make_bad_values())

# Entry points that end the interpreter or unload its library: tested alone.
ending_entries <- c("py_close", "py_free_dll")

registered_entries <- function() {
  routines <- getDLLRegisteredRoutines("Vantorq")$.Call
  data.frame(entry = vapply(routines, function(r) r$name, ""),
             nargs = vapply(routines, function(r) as.integer(r$numParameters), 1L),
             stringsAsFactors = FALSE)
}

# Entry points that reach one of several library functions by name (in
# argument 1): the bad values go to every other position for every name.
multiplexed_entries <- function() {
  src <- test_path("..", "..", "src")
  names_in <- function(file) {
    path <- file.path(src, file)
    if (!file.exists(path)) return(character(0))
    lines <- grep('^ *\\{"[A-Za-z_0-9]+", ', readLines(path), value = TRUE)
    sub('^ *\\{"([A-Za-z_0-9]+)".*$', "\\1", lines)
  }
  list(Test_r_to_py_with = names_in("r_to_py/test_entries.cpp"),
       Test_r_service = names_in("R_Run_Fun/test_services.cpp"))
}

# The cases of one entry point: all arguments benign, then each bad value
# in each position.
entry_cases <- function(entry, nargs) {
  grid <- expand.grid(bad = bad_value_names, pos = seq_len(nargs), stringsAsFactors = FALSE)
  cases <- data.frame(entry = entry, nargs = nargs, variant = "", pos = c(0L, grid$pos),
                      bad = c("", grid$bad), stringsAsFactors = FALSE)
  variants <- multiplexed_entries()[[entry]]
  if (length(variants)) {
    grid <- expand.grid(bad = bad_value_names, pos = seq_len(nargs)[-1], variant = variants,
                        stringsAsFactors = FALSE)
    cases <- rbind(cases, data.frame(entry = entry, nargs = nargs, variant = c(variants, grid$variant),
                                     pos = c(rep(0L, length(variants)), grid$pos),
                                     bad = c(rep("", length(variants)), grid$bad),
                                     stringsAsFactors = FALSE))
  }
  cases
}

child_script <- function() test_path("child-bad-inputs.R")

# Starts one child on `cases`; returns what is needed to collect it.
start_bad_input_child <- function(mode, cases) {
  dir <- tempfile("bad-inputs-")
  dir.create(dir)
  job_file <- file.path(dir, "job.rds")
  out_file <- file.path(dir, "out.txt")
  saveRDS(list(mode = mode, lib = python_library(), cases = cases), job_file)
  proc <- callr::rscript_process$new(callr::rscript_process_options(
    script = child_script(), cmdargs = c(job_file, out_file), libpath = .libPaths(),
    stdout = file.path(dir, "stdout"), stderr = file.path(dir, "stderr")))
  list(proc = proc, dir = dir, out = out_file, cases = cases, mode = mode, started = Sys.time())
}

# Waits for a child; returns its cases' outcomes and whether it finished.
collect_bad_input_child <- function(job, timeout = 120) {
  if (timeout > 0) job$proc$wait(timeout * 1000)
  timed_out <- job$proc$is_alive()
  if (timed_out) job$proc$kill()
  status <- job$proc$get_exit_status()
  lines <- if (file.exists(job$out)) readLines(job$out, warn = FALSE) else character(0)
  fields <- strsplit(lines, "\t", fixed = TRUE)
  done <- Filter(function(f) identical(f[[1]], "DONE"), fields)
  rows <- Filter(function(f) !identical(f[[1]], "DONE"), fields)
  stderr <- tryCatch(readLines(file.path(job$dir, "stderr"), warn = FALSE), error = function(e) "")
  unlink(job$dir, recursive = TRUE)
  list(status = if (timed_out) NA_integer_ else status, timed_out = timed_out,
       finished = length(done) == 1 && identical(status, 0L),
       done = if (length(done)) done[[1]] else NULL,
       outcomes = vapply(rows, function(f) f[[2]], ""),
       indices = as.integer(vapply(rows, function(f) f[[1]], "")),
       stderr = utils::tail(stderr, 15))
}

# Runs `jobs` (a list of case tables) in children, `workers` at a time;
# a child that runs longer than `timeout` seconds is killed.
run_bad_input_children <- function(mode, jobs, workers, timeout = 120) {
  results <- vector("list", length(jobs))
  running <- list()
  next_job <- 1L
  repeat {
    while (length(running) < workers && next_job <= length(jobs)) {
      running[[as.character(next_job)]] <- start_bad_input_child(mode, jobs[[next_job]])
      next_job <- next_job + 1L
    }
    if (!length(running)) break
    over <- vapply(running, function(j) !j$proc$is_alive() ||
                     difftime(Sys.time(), j$started, units = "secs") > timeout, TRUE)
    if (!any(over)) {
      Sys.sleep(0.02)
      next
    }
    for (key in names(running)[over]) {
      results[[as.integer(key)]] <- collect_bad_input_child(running[[key]], timeout = 0)
      running[[key]] <- NULL
    }
  }
  results
}

describe_case <- function(cs) {
  entry <- if (nzchar(cs$variant)) sprintf("%s [%s]", cs$entry, cs$variant) else cs$entry
  if (cs$pos == 0) sprintf("%s(<benign arguments>)", entry)
  else sprintf("%s: argument %d = %s", entry, cs$pos, cs$bad)
}

# Runs the matrix for one mode; returns the failures as texts.
bad_input_failures <- function(mode, entries) {
  # As many children at a time as this process may use cores.
  cores <- tryCatch(length(parallel::mcaffinity()), error = function(e) NA_integer_)
  if (is.na(cores) || cores < 1L) cores <- parallel::detectCores()
  workers <- max(2L, min(8L, cores, na.rm = TRUE))
  jobs <- lapply(seq_len(nrow(entries)), function(i) {
    cs <- entry_cases(entries$entry[i], entries$nargs[i])
    cs$index <- seq_len(nrow(cs))
    cs
  })
  results <- run_bad_input_children(mode, jobs, workers)
  failures <- character(0)
  for (i in seq_along(jobs)) {
    r <- results[[i]]
    cases <- jobs[[i]]
    entry <- cases$entry[1]
    if (!r$finished) {
      # Which case killed it: each case alone in its own child.
      singles <- lapply(seq_len(nrow(cases)), function(k) cases[k, , drop = FALSE])
      again <- run_bad_input_children(mode, singles, workers)
      culprits <- which(!vapply(again, function(a) length(a$outcomes) == 1 && identical(a$status, 0L), TRUE))
      why <- if (isTRUE(r$timed_out)) "timed out" else sprintf("exited with status %s", r$status)
      if (!length(culprits)) {
        failures <- c(failures, sprintf("[%s] %s: the child %s, but no case alone does:\n%s",
                                        mode, entry, why, paste(r$stderr, collapse = "\n")))
      }
      for (k in culprits) {
        a <- again[[k]]
        failures <- c(failures, sprintf("[%s] %s: the process %s\n%s", mode, describe_case(cases[k, ]),
                                        if (isTRUE(a$timed_out)) "hung" else sprintf("died (status %s)", a$status),
                                        paste(a$stderr, collapse = "\n")))
      }
      next
    }
    bad <- !(r$outcomes %in% c("error", "value"))
    if (any(bad)) failures <- c(failures, sprintf("[%s] %s: outcome %s", mode,
                                                  vapply(which(bad), function(k) describe_case(cases[r$indices[k], ]), ""),
                                                  r$outcomes[bad]))
    missing <- setdiff(cases$index, r$indices)
    if (length(missing)) failures <- c(failures, sprintf("[%s] %s: %d cases left no outcome", mode, entry, length(missing)))
    # Done line: pending exceptions, protection imbalances, health.
    if (entry != "Test_internal_check_probe" && (r$done[[2]] != "0" || r$done[[3]] != "0"))
      failures <- c(failures, sprintf("[%s] %s: the internal checks counted %s pending exceptions and %s protection imbalances",
                                      mode, entry, r$done[[2]], r$done[[3]]))
    if (r$done[[4]] != "ok")
      failures <- c(failures, sprintf("[%s] %s: the session was not usable afterwards: %s", mode, entry, r$done[[4]]))
  }
  failures
}

test_that("every entry point survives bad arguments before connecting", {
  skip_if_no_python()
  skip_if_not_installed("callr")
  entries <- registered_entries()
  expect_gt(nrow(entries), 40)
  failures <- bad_input_failures("fresh", entries)
  expect(length(failures) == 0, paste(c("", failures), collapse = "\n"))
})

test_that("every entry point survives bad arguments while Python runs", {
  skip_if_no_python()
  skip_if_not_installed("callr")
  entries <- registered_entries()
  entries <- entries[!entries$entry %in% ending_entries, ]
  failures <- bad_input_failures("running", entries)
  expect(length(failures) == 0, paste(c("", failures), collapse = "\n"))
})

test_that("ending the interpreter or unloading its library leaves a usable R session", {
  skip_without_test_entries()
  skip_if_no_python()
  for (entry in ending_entries) {
    child <- run_child({
      vq_connect()
      vq_eval("1")
      first <- error_of(vq_call(entry))
      # Whatever Python entry point comes next is an R error, not a crash.
      after <- c(error_of(vq_call("py_run_simple_string", "x = 1")),
                 error_of(vq_call("vq_eval_text", "1", TRUE, TRUE)),
                 error_of(vq_call("vq_registry_size")),
                 error_of(vq_call(entry)))
      list(first = first, after = after, connected = vq_call("py_is_connected"),
           r_works = sum(1:10))
    }, entry = entry)
    res <- expect_child_ok(child)
    expect_identical(res$first, NA_character_, info = entry)
    expect_false(anyNA(res$after[1:3]), info = entry)
    expect_identical(res$connected, 0L, info = entry)
    expect_identical(res$r_works, 55L, info = entry)
  }
})

test_that("Python values that are not what they claim convert to a value or an R error", {
  skip_if_no_python()
  skip_without_test_entries()
  skip_without_python_modules("numpy")
  values_py <- test_path("bad_values.py")
  converters_cpp <- test_path("..", "..", "src", "py_to_r", "test_entries.cpp")
  skip_if_not(file.exists(converters_cpp), "the package sources are not at hand")
  # Every converter Test_py_converter reaches, by name.
  src <- readLines(converters_cpp)
  names_in_tables <- sub('^\\{"', "", regmatches(src, regexpr('^ *\\{"[A-Za-z_]+"', trimws(src))))
  names_in_ifs <- sub('^.*fn == "([A-Za-z_]+)".*$', "\\1", grep('fn == "', src, value = TRUE))
  converters <- unique(c(names_in_tables, names_in_ifs))
  expect_gt(length(converters), 30)
  progress <- tempfile("adversarial-")
  child <- run_child({
    vq_connect()
    vq_run(paste(readLines(values_py, encoding = "UTF-8"), collapse = "\n"))
    keys <- vq_eval("sorted(vq_adversarial)")
    outcome <- function(expr) tryCatch({
      suppressWarnings(utils::capture.output(expr))
      "value"
    }, error = function(e) "error")
    seen <- character(0)
    for (k in keys) {
      expr <- sprintf("vq_adversarial[%s]", deparse(k))
      # The case is on record before it runs: after a crash the last line
      # names it.
      cat(k, "\n", file = progress, append = TRUE)
      for (simplify in c(TRUE, FALSE)) seen <- c(seen, outcome(vq_eval(expr, simplify = simplify)))
      for (conv in converters) for (arg in list(13L, 0L, 99L, -1L))
        seen <- c(seen, outcome(vq_call("Test_py_converter", expr, conv, arg)))
    }
    list(n = length(keys), outcomes = table(seen), checks = vq_call("vq_internal_checks"),
         after = vq_eval("40 + 2"))
  }, values_py = values_py, converters = converters, progress = progress)
  last <- if (file.exists(progress)) utils::tail(readLines(progress), 1) else "(none)"
  res <- expect_child_ok(child)
  if (is.null(res)) fail(paste("the last value the child started on:", last))
  expect_gt(res$n, 50)
  expect_setequal(names(res$outcomes), c("value", "error"))
  expect_identical(unname(res$checks[1:2]), c(0L, 0L))
  expect_identical(res$after, 42L)
})
