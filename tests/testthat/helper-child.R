# Child R processes and fake Python libraries.
#
# Whatever changes the process for good runs in a child R process: filling
# the API table from a fake library, another major version, closing the
# interpreter, the order of the start-up steps.  The test process itself
# connects once to the real Python and keeps it.

# Defined in every child before its code runs.
child_prelude <- quote({
  suppressPackageStartupMessages(library(Vantorq))
  vq_call <- function(name, ...) .Call(name, ..., PACKAGE = "Vantorq")
  # Fills the API table from the library `lib` under the major version
  # `version` (NULL leaves it unset) and returns the lines printed meanwhile.
  fill_table <- function(lib, version = 3L) {
    if (!is.null(version)) vq_call("py_set_major_version", version)
    vq_call("py_connect", lib, character(0), NULL)
    utils::capture.output(invisible(vq_call("py_get_process_addresses")))
  }
  same <- function(a, b) vq_call("Test_api_entries_same", a, b)
  is_set <- function(a) vq_call("Test_api_entry_is_set", a)
  # The message of the error that `expr` raises, or NA when it raises none.
  error_of <- function(expr) tryCatch({ expr; NA_character_ }, error = conditionMessage)
  # Values no entry point can make sense of.
  bad_values <- list("NULL" = NULL, "integer(0)" = integer(0), "NA" = NA, "list()" = list(),
                     "a function" = function() 1)
})

# Runs `code` (an R expression, not evaluated here) in a fresh R process
# (callr) that has the installed package on its library path.  Named arguments in `...`
# are defined as variables in the child first.  Returns the child's stdout
# and stderr lines, its exit status and the value of `code` (NULL when the
# child did not get to the end); the status is NA when the child ran out of
# time.
run_child <- function(code, ..., timeout = 120) {
  expr <- substitute(code)
  dir <- tempfile("child-")
  dir.create(dir)
  on.exit(unlink(dir, recursive = TRUE), add = TRUE)
  args_file <- file.path(dir, "args.rds")
  result_file <- file.path(dir, "result.rds")
  script <- file.path(dir, "child.R")
  saveRDS(list(...), args_file)
  writeLines(c(
    deparse(child_prelude),
    sprintf("invisible(list2env(readRDS(%s), globalenv()))", deparse(args_file)),
    ".child_result <- local(",
    deparse(expr),
    ")",
    sprintf("saveRDS(.child_result, %s)", deparse(result_file))
  ), script)
  out_file <- file.path(dir, "stdout")
  err_file <- file.path(dir, "stderr")
  res <- callr::rscript(script, libpath = .libPaths(), stdout = out_file, stderr = err_file,
                        show = FALSE, color = FALSE, fail_on_status = FALSE, timeout = timeout)
  read <- function(f) if (file.exists(f)) readLines(f, warn = FALSE) else character(0)
  list(stdout = read(out_file), stderr = read(err_file),
       status = if (isTRUE(res$timeout)) NA_integer_ else as.integer(res$status),
       result = if (file.exists(result_file)) readRDS(result_file))
}

# Expects the child to have run to its end, showing its stderr otherwise.
expect_child_ok <- function(child) {
  expect(identical(child$status, 0L),
         sprintf("the child exited with status %s:\n%s", child$status,
                 paste(utils::tail(child$stderr, 20), collapse = "\n")))
  invisible(child$result)
}

# The C compiler R builds packages with, as a command and its arguments.
r_cc <- local({
  cc <- NULL
  function() {
    if (is.null(cc)) {
      out <- suppressWarnings(system2(file.path(R.home("bin"), "R"), c("CMD", "config", "CC"),
                                      stdout = TRUE, stderr = FALSE))
      cc <<- strsplit(trimws(paste(out, collapse = " ")), "[[:space:]]+")[[1]]
    }
    cc
  }
})

# Builds a shared library and returns its path: `name`.so in `dir`.
# `source` is a C file under tests/fixtures; `exports` instead generates one
# empty function per name.  `flags` are further compiler and linker flags.
fake_library <- function(name, source = NULL, exports = NULL, dir = tempdir(),
                         flags = character()) {
  cc <- r_cc()
  skip_if(!length(cc) || !nzchar(cc[1]), "no C compiler configured for R")
  so <- file.path(dir, paste0(name, ".so"))
  if (is.null(source)) {
    source <- file.path(tempdir(), paste0(name, ".c"))
    writeLines(sprintf("void %s(void) {}", unique(exports)), source)
  } else {
    source <- test_path("..", "fixtures", source)
  }
  out <- suppressWarnings(system2(cc[1], c(cc[-1], "-shared", "-fPIC", "-o", shQuote(so),
                                           shQuote(source), flags),
                                  stdout = TRUE, stderr = TRUE))
  if (!is.null(attr(out, "status")))
    stop("could not build ", name, ":\n", paste(out, collapse = "\n"))
  so
}

# Runs R code (lines, or one text) as a script in a fresh R process with the
# package's library and the test Python; returns the exit status and the
# output lines (standard error folded in).
run_script <- function(lines) {
  script <- tempfile("script-", fileext = ".R")
  on.exit(unlink(script))
  writeLines(lines, script)
  res <- callr::rscript(script, libpath = .libPaths(), show = FALSE, color = FALSE,
                        fail_on_status = FALSE, stderr = "2>&1",
                        env = c(callr::rcmd_safe_env(), VANTORQ_PYTHON = test_python()))
  list(status = as.integer(res$status), out = strsplit(res$stdout, "\n")[[1]])
}
