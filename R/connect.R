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
#' environment variable `VANTORQ_PYTHON`, else `python3` on the `PATH`,
#' else `/usr/bin/python3`.  Vantorq asks that executable for its shared
#' library (`libpython3.x.so`); a Python built without one cannot be
#' embedded, and the error says what to do.  A virtual environment's
#' executable gives that environment's packages; so does the folder of a
#' virtual environment (made by `python3 -m venv`) or of a conda
#' environment, whose `bin/python3` (or `bin/python`) is used.
#'
#' @param python Path of a Python executable or of an environment's folder,
#'   or `NULL` for the default.
#' @param numpy,scipy,nltk Whether to bind these optional libraries' types
#'   for conversion (ignored when the library is not installed).  They take
#'   effect when the interpreter starts.
#' @return The interpreter's description (see [vq_info()]), invisibly.
#' @seealso [vq_info()], [vq_close()]
#' @examples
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
  exe <- vq_find_python(python)
  py <- vq_probe_python(exe)
  vq_start(py, numpy = numpy, scipy = scipy, nltk = nltk)
  invisible(vq_info())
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
  vq_call("__import__('vantorq.python_warnings').python_warnings.install", vq_note_python_warning)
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

# The Python executable to use.
vq_find_python <- function(python = NULL) {
  if (is.null(python)) {
    env <- Sys.getenv("VANTORQ_PYTHON", "")
    candidates <- c(if (nzchar(env)) env, Sys.which("python3"), "/usr/bin/python3")
    candidates <- candidates[nzchar(candidates)]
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
  script <- system.file("python", "vantorq", "probe.py", package = "Vantorq")
  out <- suppressWarnings(tryCatch(
    system2(exe, c("-E", shQuote(script)), stdout = TRUE, stderr = TRUE,
            env = vq_probe_env()),
    error = function(e) structure(conditionMessage(e), status = 127L)))
  status <- attr(out, "status")
  if (!is.null(status) && status != 0L)
    stop(sprintf("could not run the Python at '%s': %s", exe, paste(out, collapse = "\n")),
         call. = FALSE)
  # Only the probe's own lines count (site customisation may print more).
  out <- grep("^(major|version|library|executable|prefix)=", out, value = TRUE)
  kv <- strsplit(out, "=", fixed = TRUE)
  found <- stats::setNames(vapply(kv, function(x) paste(x[-1], collapse = "="), ""),
                           vapply(kv, `[`, "", 1))
  fields <- vapply(c("major", "version", "library", "executable", "prefix"), function(k)
    if (k %in% names(found)) found[[k]] else "", "")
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
       executable = fields[["executable"]], prefix = fields[["prefix"]])
}

#' Is Python connected?
#'
#' @return `TRUE` while an interpreter started by Vantorq runs, `FALSE`
#'   before the first connection and after [vq_close()].
#' @examples
#' vq_is_connected()
#' @export
vq_is_connected <- function() {
  isTRUE(.vq$connected) && .Call(C_py_is_connected) == 1L
}

#' Describe the connected Python
#'
#' Connects first when needed.
#'
#' @param x A "vq_info" object.
#' @param ... Ignored.
#' @return A list of class "vq_info": `version`, `platform`, `compiler`,
#'   `build`, `library` (the shared library loaded) and `executable`; its
#'   print method shows them one a line.
#' @examples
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
                 library = .vq$python$library, executable = .vq$python$executable),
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
  invisible(x)
}

#' Stop the Python interpreter
#'
#' Finalises the interpreter (Python's exit handlers run) and unloads its
#' library.  A new interpreter cannot be started in the same R session; R
#' objects that stood for Python objects are dead afterwards.  Closing is
#' never needed: at R's exit Python's exit handlers run by themselves.
#'
#' @return `TRUE` when an interpreter was stopped, `FALSE` when none ran,
#'   invisibly.
#' @export
vq_close <- function() {
  if (!isTRUE(.vq$connected)) return(invisible(FALSE))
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
