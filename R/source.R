#' Source a Python file into R
#'
#' Runs the Python file `file` in `__main__`, as [vq_run_file()] does
#' (`__file__` is the file's path while it runs, its folder comes first on
#' `sys.path`), then binds into `envir` the names that the file bound or
#' rebound at its top level (assignments, `def`, `class`, imports, loop
#' targets..., and bindings it changed otherwise, as [vq_exec()] finds
#' them).  Names starting with `_` and names bound to modules are left out.
#' Python functions and classes become R functions; other values are
#' converted to R as [vq_eval()] converts them, or held as
#' [Vantorq_Object]s with `convert = FALSE`.  The names stay globals of
#' `__main__` too.
#'
#' @param file The path of a Python file.
#' @param envir The R environment to bind the names in.
#' @param convert When `FALSE`, values other than callables are bound as
#'   [Vantorq_Object]s instead of being converted.
#' @return The names bound, invisibly.
#' @seealso [vq_run_file()] to run a file without binding anything in R.
#' @examplesIf vq_module_available("sys")
#' \donttest{
#' path <- tempfile(fileext = ".py")
#' writeLines(c("import math",
#'              "def hypot(a, b):",
#'              "    return math.sqrt(a * a + b * b)",
#'              "sides = [3, 4]",
#'              "_private = 1"), path)
#' e <- new.env()
#' vq_source(path, envir = e)      # binds hypot and sides, not math or _private
#' ls(e)
#' e$hypot(3, 4)
#' e$sides
#' }
#' @export
vq_source <- function(file, envir = parent.frame(), convert = TRUE) {
  file <- vq_string_arg(file, "file")
  if (!file.exists(file) || dir.exists(file))
    stop(sprintf("no Python file at '%s'", file), call. = FALSE)
  if (!is.environment(envir)) stop("'envir' must be an environment", call. = FALSE)
  if (!isTRUE(.vq$connected)) vq_ensure_connected()
  path <- enc2utf8(normalizePath(file, mustWork = TRUE))
  bound <- vq_helper_call("source_file", path, convert = FALSE)
  names <- as.character(unlist(vq_call("list", bound)))
  for (name in names) {
    # Callables have no R form: they come as R functions either way.
    value <- .Call(C_vq_obj_getitem, vq_id(bound), name, TRUE, isTRUE(convert))
    assign(name, vq_result(value), envir = envir)
  }
  invisible(names)
}
