# The real Python the suite runs against, and what the tests expect of the
# API table.

# The Python the tests run against: VANTORQ_PYTHON when set (make test sets
# /usr/bin/python3), else the first Python vq_discover() finds that can be
# embedded and has numpy, else "" (the tests that need Python skip).  Asked
# once per process.
test_python <- local({
  chosen <- NULL
  function() {
    if (is.null(chosen)) {
      env <- Sys.getenv("VANTORQ_PYTHON", "")
      chosen <<- if (nzchar(env)) env else {
        found <- tryCatch(vq_discover(), error = function(e) NULL)
        ok <- found$executable[found$shared_library %in% TRUE & found$numpy %in% TRUE]
        if (length(ok)) ok[[1]] else ""
      }
    }
    chosen
  }
})

# Why the tests that need Python cannot run, or NULL when they can.
no_python_reason <- function() {
  py <- test_python()
  if (!nzchar(py))
    return(paste("no Python that can be embedded and has numpy was found",
                 "(set VANTORQ_PYTHON to choose one)"))
  if (!file.exists(py)) return(paste("no Python at", py))
  NULL
}

skip_if_no_python <- function() {
  reason <- no_python_reason()
  if (!is.null(reason)) skip(reason)
}

# The probe's description of the test Python (major, version, library, ...).
python_probe <- local({
  probe <- NULL
  function() {
    skip_if_no_python()
    if (is.null(probe)) probe <<- Vantorq:::vq_probe_python(test_python())
    probe
  }
})

python_library <- function() python_probe()$library

# Connects the test process, once; it is never closed.
connect_python <- function() {
  skip_if_no_python()
  vq_connect(python = test_python())
  invisible(TRUE)
}

# Runs one statement entry point on `code`; returns its value and what it
# printed on R's output and message streams, in the order printed.
run_captured <- function(entry, code) {
  rc <- NULL
  out <- capture_both(rc <- .Call(entry, code, PACKAGE = "Vantorq"))
  list(rc = rc, out = out)
}

# The lines `expr` printed on the output and the message streams together.
capture_both <- function(expr) {
  lines <- character(0)
  con <- textConnection("lines", "w", local = TRUE)
  sink(con)
  sink(con, type = "message")
  on.exit({
    sink(type = "message")
    sink()
    close(con)
  })
  force(expr)
  sink(type = "message")
  sink()
  close(con)
  on.exit()
  lines
}

# The line the table prints for a failed lookup.
warning_line <- function(name) sprintf("GetProcAddress: Warning couldn't load %s", name)

# The common part of the API table as src/binding/api_table.h declares it:
# one row per entry with its name and lookup rule.
api_table_common <- function() {
  header <- test_path("..", "..", "src", "binding", "api_table.h")
  skip_if_not(file.exists(header), "the package sources are not at hand")
  lines <- readLines(header)
  first <- grep("^#define VQ_API_COMMON\\(X\\)", lines)
  last <- first
  while (grepl("\\\\[[:space:]]*$", lines[last])) last <- last + 1
  text <- paste(sub("\\\\[[:space:]]*$", "", lines[(first + 1):last]), collapse = " ")
  # Walk the text: each X( ... ) at depth 0 is one entry, whose fields are
  # separated by the commas at depth 1.
  chars <- strsplit(text, "")[[1]]
  entries <- list()
  depth <- 0
  field <- ""
  fields <- character(0)
  for (i in seq_along(chars)) {
    ch <- chars[i]
    if (ch == "(") {
      depth <- depth + 1
      if (depth == 1) { fields <- character(0); field <- ""; next }
    } else if (ch == ")") {
      depth <- depth - 1
      if (depth == 0) { entries[[length(entries) + 1]] <- trimws(c(fields, field)); next }
    } else if (ch == "," && depth == 1) {
      fields <- c(fields, field)
      field <- ""
      next
    }
    if (depth >= 1) field <- paste0(field, ch)
  }
  stopifnot(all(lengths(entries) == 5))
  data.frame(name = vapply(entries, `[`, "", 1), rule = vapply(entries, `[`, "", 4),
             stringsAsFactors = FALSE)
}

# Names warned for the common part when the library exports none of them.
common_warnings <- function(version) {
  tab <- api_table_common()
  warned <- ifelse(tab$rule == "WARN_PY3", version > 2,
                   ifelse(tab$rule == "WARN_PY2", version <= 2, TRUE))
  tab$name[warned]
}

# Names warned for the version-dependent part, in table order, when the
# library exports none of them.
versioned_warnings <- list(
  "3" = c("PyModule_Create2", "PyBytes_FromString", "PyBytes_AsString", "Py_SetProgramName"),
  "2" = c("PyInt_FromLong", "PyInt_FromSsize_t", "PyInt_AsLong", "PyString_FromString",
          "PyString_AsString", "Py_SetProgramName", "Py_InitModule4")
)

# Whether the test Python can import the module `name`, asked once.
python_has_module <- local({
  known <- list()
  function(name) {
    if (!is.null(no_python_reason())) return(FALSE)
    if (is.null(known[[name]]))
      known[[name]] <<- isTRUE(vq_eval(sprintf(
        "__import__('importlib').util.find_spec('%s') is not None", name)))
    known[[name]]
  }
})

# The libraries whose objects convert when the test Python has them.
python_optional_modules <- c("numpy", "pandas", "scipy", "cvxopt", "nltk")

# Skips the test, naming the first of `modules` the test Python lacks (or
# why there is no test Python).
skip_without_python_modules <- function(modules) {
  skip_if_no_python()
  for (m in modules)
    if (!python_has_module(m)) skip(sprintf("the test Python has no %s module", m))
}

# Python fixtures: code a test runs in __main__ first, with the modules that
# code needs.  setup-*.R files define them; use_py_fixture() runs one.
py_fixtures <- new.env()
define_py_fixture <- function(name, code, needs = character()) {
  assign(name, list(code = code, needs = needs), envir = py_fixtures)
}
use_py_fixture <- function(name) {
  fixture <- get(name, envir = py_fixtures, inherits = FALSE)
  connect_python()
  skip_without_python_modules(fixture$needs)
  vq_run(fixture$code)
  invisible(TRUE)
}

# Runs `code` and returns the lines it printed on the console and on the
# message stream (R errors printed by the library included), so that
# output a test provokes on purpose stays out of the test log.
console_of <- function(code) {
  messages <- character(0)
  out <- utils::capture.output(messages <- utils::capture.output(code, type = "message"))
  c(out, messages)
}

# The helper namespace's shapes for matrices, arrays and data frames
# (vq_options(numpy_default = FALSE)) for the rest of the calling test.
local_helper_shapes <- function(env = parent.frame()) {
  old <- vq_options(numpy_default = FALSE)
  withr::defer(vq_options(old), envir = env)
  invisible(old)
}

# Skips unless the peer is installed.  It is looked for without loading its
# namespace: once that is loaded, Vantorq keeps the interpreter's lock on R's
# main thread for the rest of the process (Python threads then wait while R
# runs), so tests use the peer in child processes only.
skip_without_peer <- function() {
  skip_if(!nzchar(system.file(package = "reticulate")), "the peer is not installed")
}
