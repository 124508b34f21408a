# Virtual environments and pip, run as child processes of the Python chosen.

# The Python executable a package tool works with: `python` (an executable
# or an environment's folder), else the connected Python, else the one
# vq_connect() would take.
vq_tool_python <- function(python) {
  if (is.character(python) && length(python) == 1L && startsWith(python, "-"))
    stop(sprintf(paste0("'python' is '%s', an option of pip: pip's options follow ",
                        "'python', as in vq_pip_install(packages, python = NULL, \"%s\")"),
                 python, python), call. = FALSE)
  if (!is.null(python)) return(vq_find_python(python))
  if (isTRUE(.vq$connected) && !is.null(.vq$python$executable)) return(.vq$python$executable)
  vq_find_python(NULL)
}

# Runs `exe` with `args` (each quoted for the shell), showing its output on
# the R console line by line as it comes (standard error too), and returns
# its exit status with the last lines it printed.
vq_run_tool <- function(exe, args) {
  cmd <- paste(c(shQuote(exe), vapply(args, shQuote, ""), "2>&1"), collapse = " ")
  con <- pipe(cmd, open = "r")
  closed <- FALSE
  on.exit(if (!closed) close(con))
  last <- character(0)
  repeat {
    line <- readLines(con, n = 1L, warn = FALSE)
    if (!length(line)) break
    cat(line, "\n", sep = "")
    utils::flush.console()
    last <- utils::tail(c(last, line), 12L)
  }
  closed <- TRUE
  status <- close(con)
  list(status = if (is.null(status)) 0L else as.integer(status), last = last)
}

vq_tool_failed <- function(what, exe, run) {
  stop(sprintf("%s with the Python at '%s' failed; its last lines were:\n%s", what, exe,
               paste(run$last, collapse = "\n")), call. = FALSE)
}

# Runs a short Python snippet with `exe` and returns its output lines (NULL
# when it failed).
vq_ask_python <- function(exe, code) {
  out <- suppressWarnings(tryCatch(system2(exe, c("-E", "-c", shQuote(code)), stdout = TRUE,
                                           stderr = FALSE, env = vq_probe_env()),
                                   error = function(e) NULL))
  if (!is.null(attr(out, "status"))) NULL else out
}

#' Make a Python virtual environment
#'
#' Makes a virtual environment in the folder `path` with the `venv` module
#' of the Python chosen (`python`, else the connected Python, else the one
#' [vq_connect()] would take), with pip in it, and installs `packages` into
#' it with [vq_pip_install()].  What `venv` and pip print is shown on the R
#' console as they print it.  Use it with `vq_connect(python = path)` in a
#' new R session (or before Python is first used).
#'
#' On Debian and Ubuntu, `venv` needs the distribution's package
#' `python3-venv`; without it, the error says so.
#'
#' @param path The folder of the new environment.
#' @param python A Python executable or an environment's folder, or `NULL`
#'   (see above).
#' @param packages `NULL`, or package requirements to install (passed to
#'   pip as they are, e.g. `"numpy"` or `"pandas>=2"`).
#' @param system_site_packages Whether the environment sees the packages of
#'   the Python it was made from.
#' @return The environment's folder, invisibly.
#' @seealso [vq_pip_install()], [vq_connect()]
#' @examplesIf vq_module_available("sys")
#' \donttest{
#' if (vq_module_available("venv")) {
#'   env <- file.path(tempdir(), "example-env")
#'   vq_venv_create(env, system_site_packages = TRUE)
#'   list.files(file.path(env, "bin"), pattern = "^python")
#' }
#' }
#' @export
vq_venv_create <- function(path, python = NULL, packages = NULL, system_site_packages = FALSE) {
  path <- path.expand(vq_string_arg(path, "path"))
  if (!is.null(packages) && (!is.character(packages) || anyNA(packages)))
    stop("'packages' must be a character vector of requirements", call. = FALSE)
  exe <- vq_tool_python(python)
  args <- c("-m", "venv", if (isTRUE(system_site_packages)) "--system-site-packages", path)
  run <- vq_run_tool(exe, args)
  if (run$status != 0L) vq_tool_failed("making the virtual environment", exe, run)
  if (length(packages)) vq_pip_install(packages, python = path)
  invisible(normalizePath(path, mustWork = FALSE))
}

#' Install Python packages with pip
#'
#' Installs `packages` with pip into a Python: `python` when given (an
#' executable, or the folder of a virtual environment), else the connected
#' Python, else the one [vq_connect()] would take.  pip's output is shown on
#' the R console as pip prints it; a failure is an R error that shows pip's
#' last lines.  Modules installed into the connected Python can be imported
#' at once.
#'
#' Packages are never installed into an "externally managed" Python (one
#' that belongs to the system's package manager, such as Debian's
#' `/usr/bin/python3`): that is an R error; make a virtual environment with
#' [vq_venv_create()] and install into it instead.  Where the Python has no
#' pip, the error says how to get it.
#'
#' Local installs work offline: give the path of a wheel file as a package,
#' or pip's options `"--no-index", "--find-links", folder` in `...`.
#'
#' @param packages Package requirements or paths of wheel files, passed to
#'   `pip install` as they are.
#' @param python A Python executable or an environment's folder, or `NULL`.
#' @param ... Further arguments for `pip install` (strings), such as
#'   `"--upgrade"` or `"--no-index"`.
#' @return `packages`, invisibly.
#' @seealso [vq_venv_create()]
#' @examplesIf vq_module_available("sys")
#' \donttest{
#' if (vq_module_available("venv")) {
#'   env <- file.path(tempdir(), "example-pip-env")
#'   vq_venv_create(env)
#'   # Offline: pip is there already, so nothing is fetched.
#'   vq_pip_install("pip", python = env, "--no-index")
#'   # vq_pip_install("pandas", python = env)
#'   # vq_pip_install("/path/to/mypkg-1.0-py3-none-any.whl", python = env)
#'   # vq_pip_install("mypkg", python = env, "--no-index", "--find-links", "/path/to/wheels")
#' }
#' }
#' @export
vq_pip_install <- function(packages, python = NULL, ...) {
  if (!is.character(packages) || !length(packages) || anyNA(packages))
    stop("'packages' must be a character vector of requirements", call. = FALSE)
  extra <- c(...)
  if (length(extra) && (!is.character(extra) || anyNA(extra)))
    stop("the further arguments of vq_pip_install() must be strings", call. = FALSE)
  exe <- vq_tool_python(python)
  state <- vq_ask_python(exe, paste(
    "import os, sys, sysconfig",
    "managed = os.path.isfile(os.path.join(sysconfig.get_path('stdlib'), 'EXTERNALLY-MANAGED'))",
    "print(int(managed and sys.prefix == getattr(sys, 'base_prefix', sys.prefix)))",
    "import importlib.util",
    "print(int(importlib.util.find_spec('pip') is not None))", sep = "\n"))
  if (length(state) < 2L)
    stop(sprintf("could not run the Python at '%s'", exe), call. = FALSE)
  state <- utils::tail(state, 2L)
  if (identical(state[[1L]], "1"))
    stop(sprintf(paste0(
      "the Python at '%s' is externally managed (its packages belong to the system's ",
      "package manager), so pip does not install into it; make a virtual environment ",
      "with vq_venv_create() and install there (then vq_connect(python = <its folder>) ",
      "in a new R session)"), exe), call. = FALSE)
  if (!identical(state[[2L]], "1"))
    stop(sprintf(paste0(
      "the Python at '%s' has no pip; install it with '%s -m ensurepip --upgrade', or ",
      "with the distribution's package (on Debian and Ubuntu: apt install python3-pip)"),
      exe, exe), call. = FALSE)
  args <- c("-m", "pip", "install", "--disable-pip-version-check", "--no-input", extra,
            packages)
  run <- vq_run_tool(exe, args)
  if (run$status != 0L) vq_tool_failed("pip install", exe, run)
  if (isTRUE(.vq$connected) && identical(exe, .vq$python$executable))
    vq_run("__import__('importlib').invalidate_caches()")
  invisible(packages)
}
