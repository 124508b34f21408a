#' Connect to a Python interpreter
#'
#' Loads the shared library of a Python 3 installation into the R process,
#' starts its interpreter and prepares it for use from R.  Every other
#' function connects on first use with the defaults, so calling this
#' yourself is needed only to choose the Python or the optional libraries.
#'
#' One R session holds one interpreter.  Once connected, `vq_connect()`
#' with no `python`, or the Python in use, just describes it; asking for a
#' different Python is an error, as switching needs a new R session.  A
#' virtual environment counts as a Python of its own, even when it was
#' made from the Python in use.  After [vq_close()] no Python can be
#' started again in the same R session (extension modules such as numpy
#' cannot be loaded into a second interpreter): `vq_connect()` then says
#' that a new R session is needed.
#'
#' The Python is found as follows: `python` when given, else the
#' environment variable `VANTORQ_PYTHON`; when neither names one, the
#' first of these that can be embedded: the active virtual environment's
#' `$VIRTUAL_ENV/bin/python3`, the active conda environment's
#' `$CONDA_PREFIX/bin/python3`, `python3` on the `PATH`, `/usr/bin/python3`
#' ([vq_discover()] lists them and marks the one taken).  Vantorq asks that
#' executable for its shared library (`libpython3.x.so`) in one short
#' process; a Python built without one cannot be embedded, and the error
#' says what to do.  When the Python taken (not one you chose) has no
#' numpy and another candidate has it, the first connection says so.  A
#' virtual environment's executable gives that environment's packages; so
#' does the folder of a virtual environment (made by `python3 -m venv`) or
#' of a conda environment, whose `bin/python3` (or `bin/python`) is used.
#' Once connected, `VANTORQ_PYTHON` names the Python in use, so that worker
#' processes started from the session (callr, parallel, future) use it too.
#'
#' When another package has already started Python in the R session,
#' `vq_connect()` shares that interpreter rather than loading a second one:
#' without `python` and `VANTORQ_PYTHON` it takes whatever runs; with them,
#' the running interpreter must be that Python (same executable and
#' prefix), else the error names both.  [vq_info()] then says "shared with
#' another embedder", and [vq_close()] only lets go of it.
#'
#' @param python Path of a Python executable or of an environment's folder,
#'   or `NULL` for the default.
#' @param numpy,scipy,nltk Whether to bind these optional libraries' types
#'   for conversion (ignored when the library is not installed).  They take
#'   effect when the interpreter starts.
#' @return The interpreter's description (see [vq_info()]), invisibly.
#' @seealso [vq_info()], [vq_close()], [vq_discover()]
#' @examplesIf vq_module_available("sys")
#' \donttest{
#' vq_connect()
#' vq_is_connected()
#' # In a new R session, a virtual environment's folder:
#' # vq_connect(python = "~/venvs/analysis")
#' }
#' @export
vq_connect <- function(python = NULL, numpy = TRUE, scipy = TRUE, nltk = TRUE) {
  if (isTRUE(.vq$closed)) vq_closed_error()
  if (isTRUE(.vq$connected)) {
    if (!is.null(python) && !vq_same_python(python)) {
      stop(sprintf(paste0("Vantorq is already connected to the Python at '%s' (Python %s); ",
                          "switching to '%s' needs a new R session"),
                   .vq$python$executable, .vq$python$version, python), call. = FALSE)
    }
    wanted <- c(numpy = isTRUE(numpy), scipy = isTRUE(scipy), nltk = isTRUE(nltk))
    bound <- .vq$libraries
    if (!is.null(bound) && !identical(wanted, bound)) {
      differ <- names(wanted)[wanted != bound]
      warning(sprintf(paste0("Python was started with %s; the optional libraries are bound ",
                             "at start-up, so a change needs a new R session"),
                      paste(sprintf("%s = %s", differ, bound[differ]), collapse = ", ")),
              call. = FALSE)
    }
    return(invisible(vq_info()))
  }
  running <- .Call(C_vq_python_in_process)
  chosen <- vq_chosen_python(python)
  if (length(running) && identical(running[["running"]], "TRUE")) {
    # Another embedder runs Python in this process: it is the only one.
    wanted <- if (!is.null(chosen)) vq_probe_python(vq_find_python(chosen$path))
    py <- vq_attach(running[["library"]], wanted)
    vq_prepare(py, numpy = numpy, scipy = scipy, nltk = nltk)
  } else {
    py <- if (is.null(chosen)) vq_discovered_python() else
      vq_probe_python(vq_find_python(chosen$path))
    if (length(running) && !vq_same_file(running[["library"]], py$library))
      stop(sprintf(paste0(
        "another Python library is already loaded in this R session ('%s'), and Vantorq ",
        "cannot load a second one ('%s', of the Python at '%s'); choose the Python that ",
        "library belongs to (VANTORQ_PYTHON or vq_connect(python = ...))"),
        running[["library"]], py$library, py$executable), call. = FALSE)
    vq_start(py, numpy = numpy, scipy = scipy, nltk = nltk)
    if (is.null(chosen)) vq_suggest_numpy(py)
  }
  vq_remember_python(py$executable)
  invisible(vq_info())
}

# The Python the user chose, as list(path, source), or NULL when neither
# `python` nor VANTORQ_PYTHON names one.
vq_chosen_python <- function(python = NULL) {
  if (!is.null(python)) return(list(path = python, source = "the python argument"))
  env <- Sys.getenv("VANTORQ_PYTHON", "")
  if (nzchar(env)) return(list(path = env, source = "VANTORQ_PYTHON"))
  NULL
}

vq_same_file <- function(a, b) {
  identical(normalizePath(a, mustWork = FALSE), normalizePath(b, mustWork = FALSE))
}

# Attaches to the interpreter another embedder started from `library`:
# the table is filled from the library already loaded, and the interpreter
# describes itself.  `wanted` (a probe's description, or NULL) is the
# Python the user chose: it must be the running one.
vq_attach <- function(library, wanted = NULL) {
  file <- basename(library)
  major <- suppressWarnings(as.integer(sub("^libpython([0-9]+).*", "\\1", file)))
  if (is.na(major)) major <- 3L
  .Call(C_py_set_major_version, major)
  .Call(C_py_connect, library, character(0), NULL)
  .Call(C_py_get_process_addresses)
  .Call(C_vq_attach_interpreter)
  paths <- .Call(C_vq_interpreter_paths)
  py <- list(major = major, version = sub("[[:space:]].*", "", .Call(C_py_get_version)),
             library = library, executable = paths[[1]], prefix = paths[[2]])
  if (!is.null(wanted) && !(vq_same_file(wanted$executable, py$executable) &&
                            vq_same_file(wanted$prefix, py$prefix)))
    stop(sprintf(paste0(
      "another package already runs Python in this R session: the Python at '%s' (prefix ",
      "'%s'), while Vantorq was asked for the Python at '%s' (prefix '%s'). One R session ",
      "holds one Python: to share the running one, unset VANTORQ_PYTHON (or set it to '%s') ",
      "and call vq_connect() without 'python'; to use '%s', start a new R session and ",
      "connect Vantorq before the other package starts Python"),
      py$executable, py$prefix, wanted$executable, wanted$prefix, py$executable,
      wanted$executable), call. = FALSE)
  py
}

# After a connection VANTORQ_PYTHON names the Python in use, so that worker
# processes (callr, parallel's PSOCK clusters, future's sessions) started
# from here use it too.
vq_remember_python <- function(executable) {
  current <- Sys.getenv("VANTORQ_PYTHON", "")
  if (!nzchar(executable) || identical(current, executable)) return(invisible(FALSE))
  # An environment's folder names its Python.
  named <- path.expand(current)
  if (nzchar(named) && dir.exists(named))
    named <- tryCatch(vq_environment_python(named), error = function(e) named)
  same <- nzchar(named) && (identical(named, executable) || (
    vq_same_file(dirname(named), dirname(executable)) && vq_same_file(named, executable)))
  if (same) return(invisible(FALSE))
  if (nzchar(current))
    message(sprintf(paste0("VANTORQ_PYTHON named '%s'; it now names '%s', the Python in use, ",
                           "so that worker processes started from this session use it too"),
                    current, executable))
  Sys.setenv(VANTORQ_PYTHON = executable)
  invisible(TRUE)
}

# Whether the executable `python` is the Python in use: the same path, or
# an executable of the same installation (same binary, same sys.prefix; a
# virtual environment's python links to its base's binary but has a prefix
# of its own).
vq_same_python <- function(python) {
  if (!is.character(python) || length(python) != 1L || is.na(python)) return(FALSE)
  used <- .vq$python
  if (identical(path.expand(python), used$executable)) return(TRUE)
  if (!file.exists(python)) return(FALSE)
  if (dir.exists(python)) {
    python <- tryCatch(vq_environment_python(path.expand(python)), error = function(e) NULL)
    if (is.null(python)) return(FALSE)
  }
  other <- tryCatch(vq_probe_python(path.expand(python)), error = function(e) NULL)
  if (is.null(other)) return(FALSE)
  same_file <- function(a, b) identical(normalizePath(a, mustWork = FALSE),
                                        normalizePath(b, mustWork = FALSE))
  same_file(other$executable, used$executable) && same_file(other$prefix, used$prefix)
}

# Runs the start-up order: version, library, API table, program name,
# output capture, interpreter, reference objects, helper namespace, bound
# optional libraries.
vq_start <- function(py, numpy = TRUE, scipy = TRUE, nltk = TRUE) {
  .Call(C_py_set_major_version, py$major)
  .Call(C_py_connect, py$library, character(0), NULL)
  .Call(C_py_get_process_addresses)
  .Call(C_py_set_program_name, py$executable)
  if (py$major > 2) .Call(C_py_import_append_logCatcher)
  .Call(C_py_initialize, 0L)
  vq_prepare(py, numpy = numpy, scipy = scipy, nltk = nltk)
  # Another embedder loaded already may start using this interpreter.
  if (isNamespaceLoaded("reticulate")) vq_other_embedder_joined()
  invisible(NULL)
}

# Another embedder came to the interpreter Vantorq started (R/zzz.R sees
# its namespace loading): R's main thread keeps the interpreter's lock from
# then on, as that embedder expects.
vq_other_embedder_joined <- function(...) {
  if (isTRUE(.vq$connected)) .Call(C_vq_other_embedder_joined)
  invisible(NULL)
}

# The steps after the interpreter runs (started here or attached to): output
# capture, reference objects, helper namespace, bound optional libraries.
vq_prepare <- function(py, numpy = TRUE, scipy = TRUE, nltk = TRUE) {
  .Call(C_py_init_redirect_stderrout)
  .vq$connected <- TRUE
  # What the R objects standing for Python objects carry to show that they
  # belong to this interpreter.
  .vq$session <- .Call(C_vq_session_token)
  .vq$python <- py
  .vq$libraries <- c(numpy = isTRUE(numpy), scipy = isTRUE(scipy), nltk = isTRUE(nltk))
  .Call(C_py_init_py_values)
  .Call(C_vq_run_statements, vq_helper_start_code())
  .Call(C_init_Vantorq_External_References, as.integer(isTRUE(numpy)),
        as.integer(isTRUE(scipy)), as.integer(isTRUE(nltk)))
  vq_apply_library_defaults()
  # Python functions held for the session: those of an earlier session are gone.
  .vq$unit_modules <- list()
  .vq$unit_functions <- list()
  # Date-times in R's local zone come back with R's local tzone "".
  # (Called by name: nothing is registered, and a bad option leaves it be.)
  tryCatch(vq_call("__import__('vantorq.dates').dates.set_local_zone", vq_local_zone()),
           error = function(e) NULL)
  tryCatch(vq_call("__import__('vantorq.python_warnings').python_warnings.install",
                   vq_note_python_warning), error = function(e) NULL)
  invisible(NULL)
}

# The statements that define __R__ in __main__ and nothing else there: the
# folder holding the package's Python package `vantorq` goes first on
# sys.path (only that package lives in it, so it shadows nothing), and
# vantorq.namespace.build() makes the helper namespace.  The folder travels
# as hex-encoded UTF-8, so no path can change the code.
vq_helper_start_code <- function() {
  folder <- system.file("python", package = "Vantorq")
  hex <- paste(as.character(charToRaw(enc2utf8(folder))), collapse = "")
  paste(
    "def __vantorq_start(folder):",
    "    import sys",
    "    if folder in sys.path:",
    "        sys.path.remove(folder)",
    "    sys.path.insert(0, folder)",
    "    import vantorq.namespace",
    "    return vantorq.namespace.build()",
    sprintf("__R__ = __vantorq_start(bytes.fromhex('%s').decode('utf-8', 'surrogateescape'))", hex),
    "del __vantorq_start",
    sep = "\n")
}

# The Pythons vq_connect() considers, in its order: `python`, VANTORQ_PYTHON,
# the active virtual environment's and conda environment's python3, python3
# on the PATH, /usr/bin/python3.  A data frame of `python` (the path) and
# `source`, each path once (at its first place).
vq_python_candidates <- function(python = NULL) {
  env_python <- function(var) {
    dir <- Sys.getenv(var, "")
    if (nzchar(dir)) file.path(dir, "bin", "python3") else ""
  }
  paths <- c(if (!is.null(python)) python, Sys.getenv("VANTORQ_PYTHON", ""),
             env_python("VIRTUAL_ENV"), env_python("CONDA_PREFIX"),
             unname(Sys.which("python3")), "/usr/bin/python3")
  sources <- c(if (!is.null(python)) "python argument", "VANTORQ_PYTHON", "VIRTUAL_ENV",
               "CONDA_PREFIX", "PATH", "system")
  keep <- !is.na(paths) & nzchar(paths)
  paths <- path.expand(paths[keep])
  sources <- sources[keep]
  first <- !duplicated(paths)
  data.frame(python = paths[first], source = sources[first], stringsAsFactors = FALSE)
}

# The Python vq_connect() takes when none was chosen: the first candidate
# after VANTORQ_PYTHON that exists and can be embedded (one probe when the
# first one can).
vq_discovered_python <- function() {
  candidates <- vq_python_candidates()
  candidates <- candidates[!candidates$source %in% c("python argument", "VANTORQ_PYTHON"), ]
  failures <- character(0)
  for (path in candidates$python) {
    if (!file.exists(path)) next
    py <- tryCatch(vq_probe_python(vq_find_python(path)), error = function(e) e)
    if (!inherits(py, "error")) return(py)
    failures <- c(failures, conditionMessage(py))
  }
  stop(paste(c(sprintf("no usable Python found (looked for %s)",
                       paste(candidates$python, collapse = ", ")), failures,
               "Set VANTORQ_PYTHON or pass vq_connect(python = ...) the path of a Python 3 executable."),
             collapse = "\n"), call. = FALSE)
}

# When the Python taken (not chosen by the user) lacks numpy, the other
# candidates are asked once whether one has it; one message names both.
vq_suggest_numpy <- function(py) {
  if (isTRUE(py$numpy) || isTRUE(.vq$numpy_suggested)) return(invisible(NULL))
  .vq$numpy_suggested <- TRUE
  candidates <- vq_python_candidates()$python
  for (path in candidates[file.exists(candidates)]) {
    other <- tryCatch(vq_probe_python(vq_find_python(path)), error = function(e) NULL)
    if (is.null(other) || !isTRUE(other$numpy) || vq_same_file(other$executable, py$executable))
      next
    message(sprintf(paste0(
      "The Python in use, '%s', has no numpy; the Python at '%s' has it. To use that one, ",
      "set VANTORQ_PYTHON=%s (or call vq_connect(python = \"%s\")) in a new R session, ",
      "before Python starts; vq_discover() lists the Pythons found."),
      py$executable, other$executable, other$executable, other$executable))
    break
  }
  invisible(NULL)
}

# The Python executable at `python` (a folder: the environment's python).
vq_find_python <- function(python = NULL) {
  if (is.null(python)) {
    candidates <- vq_python_candidates()$python
    found <- candidates[file.exists(candidates)]
    if (!length(found))
      stop("no Python found: set VANTORQ_PYTHON or pass the path of a Python 3 executable",
           call. = FALSE)
    python <- found[[1]]
  }
  if (!is.character(python) || length(python) != 1L || is.na(python))
    stop("'python' must be the path of a Python executable", call. = FALSE)
  python <- path.expand(python)
  if (!file.exists(python)) stop(sprintf("no Python executable at '%s'", python), call. = FALSE)
  if (dir.exists(python)) python <- vq_environment_python(python)
  python
}

# The environment of the probe: R's own library directories (and the
# system's, searched anyway) taken off LD_LIBRARY_PATH.  They come before a
# Python's run path, so a Python built with a shared library would run with
# a system libpython of the same name, and the probe would describe that
# library instead of the one it finds and that is loaded.
vq_probe_env <- function() {
  dirs <- strsplit(Sys.getenv("LD_LIBRARY_PATH"), ":", fixed = TRUE)[[1]]
  multiarch <- c("", paste0("/", R.version$arch, "-linux-gnu"))
  ours <- c(file.path(R.home(), "lib"), paste0(rep(c("/lib", "/usr/lib"), each = 2), multiarch))
  keep <- dirs[nzchar(dirs) & !sub("/+$", "", dirs) %in% ours]
  paste0("LD_LIBRARY_PATH=", shQuote(paste(keep, collapse = ":")))
}

# The Python executable inside a virtual environment's or a conda
# environment's folder.
vq_environment_python <- function(folder) {
  candidates <- file.path(folder, c("bin/python3", "bin/python"))
  found <- candidates[file.exists(candidates) & !dir.exists(candidates)]
  if (!length(found))
    stop(sprintf(paste0("'%s' is a folder without a Python executable (looked for bin/python3 ",
                        "and bin/python); give a Python executable or an environment's folder"),
                 folder), call. = FALSE)
  found[[1L]]
}

# Asks the executable for its major version, its shared library, its own
# path and its prefix (one short subprocess).  The probe runs with the site
# initialisation the embedded interpreter gets too, which is what makes a
# virtual environment's prefix its own.
vq_probe_python <- function(exe) {
  fields <- vq_probe_fields(exe)
  if (!is.null(fields$error))
    stop(sprintf("could not run the Python at '%s': %s", exe, fields$error), call. = FALSE)
  major <- suppressWarnings(as.integer(fields[["major"]]))
  if (is.na(major) || major < 3L)
    stop(sprintf("the Python at '%s' is version %s; Vantorq needs Python 3", exe,
                 fields[["version"]]), call. = FALSE)
  if (!nzchar(fields[["library"]]))
    stop(sprintf(paste0(
      "the Python at '%s' was built without a shared library (libpython), which Vantorq ",
      "loads into R. Install your system's libpython package (on Debian: libpython3-dev), ",
      "or rebuild that Python with --enable-shared (for pyenv: ",
      "PYTHON_CONFIGURE_OPTS=--enable-shared pyenv install <version>), ",
      "or point VANTORQ_PYTHON at another Python."), exe), call. = FALSE)
  list(major = major, version = fields[["version"]], library = fields[["library"]],
       executable = fields[["executable"]], prefix = fields[["prefix"]],
       numpy = identical(fields[["numpy"]], "1"), pandas = identical(fields[["pandas"]], "1"))
}

# What the probe printed, by field ("" for a field it did not print), or
# list(error = <what the Python printed>) when it could not run.
# `check_import`: numpy and pandas are imported, not only looked for.
vq_probe_fields <- function(exe, check_import = FALSE) {
  script <- system.file("python", "vantorq", "probe.py", package = "Vantorq")
  out <- suppressWarnings(tryCatch(
    system2(exe, c("-E", shQuote(script), if (check_import) "--import"), stdout = TRUE,
            stderr = TRUE, env = vq_probe_env()),
    error = function(e) structure(conditionMessage(e), status = 127L)))
  status <- attr(out, "status")
  if (!is.null(status) && status != 0L) return(list(error = paste(out, collapse = "\n")))
  # Only the probe's own lines count (site customisation may print more).
  keys <- c("major", "version", "library", "executable", "prefix", "numpy", "pandas")
  out <- grep(sprintf("^(%s)=", paste(keys, collapse = "|")), out, value = TRUE)
  kv <- strsplit(out, "=", fixed = TRUE)
  found <- stats::setNames(vapply(kv, function(x) paste(x[-1], collapse = "="), ""),
                           vapply(kv, `[`, "", 1))
  as.list(vapply(keys, function(k) if (k %in% names(found)) found[[k]] else "", ""))
}

#' Which Pythons Vantorq finds
#'
#' Lists the Python executables that [vq_connect()] considers, in its order,
#' without starting any of them: the `python` argument, the environment
#' variable `VANTORQ_PYTHON`, the active virtual environment's
#' (`$VIRTUAL_ENV/bin/python3`) and conda environment's
#' (`$CONDA_PREFIX/bin/python3`) Python, `python3` on the `PATH`, and
#' `/usr/bin/python3`.  Each one is asked (in a short process of its own)
#' for its version, its shared library and whether numpy and pandas are
#' installed.
#'
#' `vq_connect()` takes the Python given by `python` or `VANTORQ_PYTHON`
#' when one is set; otherwise the first of the others that can be embedded
#' (it has a shared library): the row marked `chosen`.
#'
#' @param python Path of a Python executable (or an environment's folder)
#'   to list first, as `vq_connect(python = )` would take it.
#' @param check_import Whether to import numpy and pandas to see that they
#'   work, instead of only looking for them (slower).
#' @return A data frame of class "vq_discovery" (its print method shows
#'   one candidate in two lines), one row per candidate: `python` (the path looked
#'   at), `source` (where it came from), `exists`, `executable` (the
#'   interpreter's own path), `version`, `shared_library` (whether it can be
#'   embedded), `library` (its path), `numpy`, `pandas` (`NA` when the
#'   Python could not be asked) and `chosen`.
#' @seealso [vq_connect()]
#' @examples
#' vq_discover()
#' @export
vq_discover <- function(python = NULL, check_import = FALSE) {
  candidates <- vq_python_candidates(python)
  n <- nrow(candidates)
  out <- data.frame(python = candidates$python, source = candidates$source,
                    exists = file.exists(candidates$python), executable = NA_character_,
                    version = NA_character_, shared_library = NA, library = NA_character_,
                    numpy = NA, pandas = NA, chosen = FALSE, stringsAsFactors = FALSE)
  for (i in seq_len(n)) {
    if (!out$exists[[i]]) next
    exe <- tryCatch(vq_find_python(out$python[[i]]), error = function(e) NULL)
    if (is.null(exe)) next
    f <- vq_probe_fields(exe, check_import = isTRUE(check_import))
    if (!is.null(f$error)) next
    out$executable[[i]] <- f$executable
    out$version[[i]] <- f$version
    out$shared_library[[i]] <- nzchar(f$library)
    out$library[[i]] <- if (nzchar(f$library)) f$library else NA_character_
    out$numpy[[i]] <- identical(f$numpy, "1")
    out$pandas[[i]] <- identical(f$pandas, "1")
  }
  usable <- out$exists & out$shared_library %in% TRUE &
    suppressWarnings(as.integer(sub("\\..*", "", out$version))) %in% 3:99
  explicit <- out$source %in% c("python argument", "VANTORQ_PYTHON")
  pick <- if (any(explicit)) which(explicit)[1] else which(usable)[1]
  if (length(pick) && !is.na(pick) && usable[[pick]]) out$chosen[[pick]] <- TRUE
  class(out) <- c("vq_discovery", class(out))
  out
}

#' @rdname vq_discover
#' @param x A "vq_discovery" object.
#' @param ... Passed on to the data frame's print method when columns were
#'   dropped.
#' @export
print.vq_discovery <- function(x, ...) {
  fields <- c("python", "source", "exists", "version", "shared_library", "numpy", "pandas",
              "chosen")
  if (!all(fields %in% names(x))) return(NextMethod())
  yes_no <- function(v) ifelse(is.na(v), "?", ifelse(v, "yes", "no"))
  for (i in seq_len(nrow(x))) {
    what <- if (!x$exists[[i]]) "not found" else if (is.na(x$version[[i]])) "does not run" else
      sprintf("Python %s, shared library %s, numpy %s, pandas %s", x$version[[i]],
              yes_no(x$shared_library[[i]]), yes_no(x$numpy[[i]]), yes_no(x$pandas[[i]]))
    cat(if (x$chosen[[i]]) "* " else "  ", sprintf("%-15s", x$source[[i]]), " ", x$python[[i]],
        "\n", "                    ", what, "\n", sep = "")
  }
  if (any(x$chosen)) cat("* the Python vq_connect() takes\n")
  else cat("vq_connect() finds no Python it can take\n")
  invisible(x)
}

#' Is Python connected?
#'
#' Never connects and never fails.
#'
#' @return `TRUE` while Vantorq is connected to a running interpreter (one
#'   it started, or one another embedder started that it shares), `FALSE`
#'   before the first connection, after [vq_close()], and when no Python
#'   could be started.
#' @examples
#' vq_is_connected()
#' @export
vq_is_connected <- function() {
  isTRUE(.vq$connected) && isTRUE(tryCatch(.Call(C_py_is_connected) == 1L,
                                           error = function(e) FALSE))
}

#' Describe the connected Python
#'
#' Connects first when needed.
#'
#' @param x A "vq_info" object.
#' @param ... Ignored.
#' @return A list of class "vq_info": `version`, `platform`, `compiler`,
#'   `build`, `library` (the shared library loaded), `executable` and
#'   `interpreter`: "started by Vantorq", or "shared with another embedder"
#'   when another package that embeds Python started it or uses it too; its
#'   print method shows them one a line.
#' @examplesIf vq_module_available("sys")
#' \donttest{
#' vq_info()
#' vq_info()$library
#' }
#' @export
vq_info <- function() {
  vq_ensure_connected()
  parts <- .Call(C_py_get_info)
  structure(list(version = .Call(C_py_get_version), platform = parts[[1]],
                 compiler = parts[[2]], build = parts[[3]],
                 library = .vq$python$library, executable = .vq$python$executable,
                 interpreter = if (.Call(C_vq_interpreter_sharing) > 0L)
                   "shared with another embedder" else "started by Vantorq"),
            class = "vq_info")
}

#' @rdname vq_info
#' @export
print.vq_info <- function(x, ...) {
  cat("Python ", sub("\n.*", "", x$version), "\n", sep = "")
  cat("  platform:   ", x$platform, "\n", sep = "")
  cat("  compiler:   ", x$compiler, "\n", sep = "")
  cat("  build:      ", x$build, "\n", sep = "")
  cat("  library:    ", x$library, "\n", sep = "")
  cat("  executable: ", x$executable, "\n", sep = "")
  if (!is.null(x$interpreter)) cat("  interpreter: ", x$interpreter, "\n", sep = "")
  invisible(x)
}

#' Stop the Python interpreter
#'
#' Finalises the interpreter (Python's exit handlers run) and unloads its
#' library.  A new interpreter cannot be started in the same R session; R
#' objects that stood for Python objects are dead afterwards.  Closing is
#' never needed: at R's exit Python's exit handlers run by themselves.
#'
#' An interpreter that another package started (see [vq_info()]) is not
#' Vantorq's to stop: `vq_close()` only lets go of it, and a later
#' [vq_connect()] shares it again.
#'
#' @return `TRUE` when an interpreter was stopped (or let go of), `FALSE`
#'   when none ran, invisibly.
#' @export
vq_close <- function() {
  if (!isTRUE(.vq$connected)) return(invisible(FALSE))
  if (.Call(C_vq_interpreter_sharing) == 1L) {
    .Call(C_vq_detach_interpreter)
    .vq$connected <- FALSE
    .vq$session <- NULL
    return(invisible(TRUE))
  }
  .Call(C_py_close)
  .vq$connected <- FALSE
  .vq$closed <- TRUE
  .vq$session <- NULL
  invisible(TRUE)
}

vq_ensure_connected <- function() {
  if (!isTRUE(.vq$connected)) {
    if (isTRUE(.vq$closed)) vq_closed_error()
    vq_connect()
  }
  invisible(TRUE)
}

vq_closed_error <- function() {
  stop(paste0("the Python interpreter was closed with vq_close(), and Python cannot be ",
              "started again in the same R session (extension modules such as numpy do ",
              "not survive a second start); restart R (a new R session) to use Python again"),
       call. = FALSE)
}
