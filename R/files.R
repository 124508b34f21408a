# Python files, modules in folders, and whether a module is there.

vq_string_arg <- function(x, what) {
  if (!is.character(x) || length(x) != 1L || is.na(x) || !nzchar(x))
    stop(sprintf("'%s' must be a single string", what), call. = FALSE)
  x
}

#' Run a Python file
#'
#' Runs the Python file at `path` in `__main__`, as `python path` would run
#' it: the functions and variables it defines become globals of
#' `__main__`, `__file__` is the file's absolute path while it runs (and
#' `__name__` is `"__main__"`), and the file's folder comes first on
#' `sys.path`, so it imports modules beside it.  `__file__` and `sys.path`
#' are put back afterwards.  A Python exception becomes an R error of
#' class [vantorq_python_error] whose traceback shows the file and line.
#'
#' @param path The path of a Python file.
#' @return `NULL`, invisibly.
#' @seealso [vq_run()] for code given as text.
#' @examplesIf vq_module_available("sys")
#' \donttest{
#' path <- tempfile(fileext = ".py")
#' writeLines(c("import os", "here = os.path.basename(__file__)", "total = 1 + 2"), path)
#' vq_run_file(path)
#' vq_get("total")
#' }
#' @export
vq_run_file <- function(path) {
  path <- vq_string_arg(path, "path")
  if (!file.exists(path) || dir.exists(path))
    stop(sprintf("no Python file at '%s'", path), call. = FALSE)
  if (!isTRUE(.vq$connected)) vq_ensure_connected()
  vq_helper_call("run_file", enc2utf8(normalizePath(path, mustWork = TRUE)))
  invisible(NULL)
}

#' Import a Python module from a folder
#'
#' Imports the module (or package) `module` found in the folder `path`,
#' without putting that folder on `sys.path`.  Its top-level package is
#' looked for in `path` only, and is loaded from there even when a module
#' of the same name was already imported from elsewhere (it then replaces
#' that one in `sys.modules`).  A dotted name imports a module of a package
#' in `path`.
#'
#' @param module The module's name, e.g. `"tools"` or `"mypkg.io"`.
#' @param path The folder that holds the module's file or package folder.
#' @return The module as a [Vantorq_Object].
#' @seealso [vq_import()] for modules on `sys.path`.
#' @examplesIf vq_module_available("sys")
#' \donttest{
#' dir <- tempfile()
#' dir.create(dir)
#' writeLines("def twice(x):\n    return 2 * x", file.path(dir, "helpers_mod.py"))
#' m <- vq_import_from_path("helpers_mod", dir)
#' m$twice(21L)
#' }
#' @export
vq_import_from_path <- function(module, path) {
  module <- vq_string_arg(module, "module")
  path <- vq_string_arg(path, "path")
  if (!dir.exists(path)) stop(sprintf("no folder '%s'", path), call. = FALSE)
  if (!isTRUE(.vq$connected)) vq_ensure_connected()
  vq_helper_call("import_from_path", module, enc2utf8(normalizePath(path, mustWork = TRUE)),
                 convert = FALSE)
}

#' Is a Python module available?
#'
#' Says whether `import name` would find the module, without importing it
#' (Python's `importlib.util.find_spec()`).  For a dotted name the packages
#' above it are imported to search in them; an error while doing so counts
#' as not available.
#'
#' Connects first when needed; when no Python can be connected to (none is
#' installed, or the one found cannot run or be embedded) every module
#' counts as not available.
#'
#' @param name The module's name, e.g. `"numpy"` or `"os.path"`.
#' @return `TRUE` or `FALSE`.
#' @examples
#' \donttest{
#' vq_module_available("json")
#' vq_module_available("no_such_module_here")
#' }
#' @export
vq_module_available <- function(name) {
  name <- vq_string_arg(name, "name")
  if (!isTRUE(.vq$connected) &&
      !isTRUE(tryCatch(vq_ensure_connected(), error = function(e) FALSE)))
    return(FALSE)
  isTRUE(vq_helper_call("module_available", name))
}
