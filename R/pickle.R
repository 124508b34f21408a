# Saving Python objects to files with pickle, and reading them back.

#' Save and load Python objects with pickle
#'
#' `vq_save()` writes a Python object to `file` with Python's `pickle`, in
#' its highest protocol: a [Vantorq_Object], or an R value, which is
#' converted to Python first (as [vq_set()] converts values).  `vq_load()`
#' reads the object back, converted to R as [vq_eval()] converts values, or
#' held with `convert = FALSE`.  Objects that pickle cannot write (open
#' files, lambdas, R functions) are an error of class
#' [vantorq_python_error].
#'
#' **Loading a pickle runs code that the file names**: a file made to do
#' harm runs whatever it wants when it is loaded.  Load only files that you
#' made or that come from a source you trust.
#'
#' @param x A [Vantorq_Object] or an R value.
#' @param file The path of the file.
#' @param convert When `FALSE`, `vq_load()` returns the object as a
#'   [Vantorq_Object].
#' @return `vq_save()`: `file`, invisibly.  `vq_load()`: the object.
#' @examplesIf vq_module_available("sys")
#' \donttest{
#' path <- tempfile(fileext = ".pkl")
#' vq_save(vq_dict(keys = list(1L, "b"), values = list("one", 2L)), path)
#' vq_load(path, convert = FALSE)
#' vq_save(list(a = 1:3, b = "text"), path)
#' vq_load(path)
#' }
#' @export
vq_save <- function(x, file) {
  file <- vq_string_arg(file, "file")
  if (!isTRUE(.vq$connected)) vq_ensure_connected()
  vq_helper_call("save_pickle", x, enc2utf8(path.expand(file)))
  invisible(file)
}

#' @rdname vq_save
#' @export
vq_load <- function(file, convert = TRUE) {
  file <- vq_string_arg(file, "file")
  if (!file.exists(file) || dir.exists(file))
    stop(sprintf("no file at '%s'", file), call. = FALSE)
  if (!isTRUE(.vq$connected)) vq_ensure_connected()
  vq_helper_call("load_pickle", enc2utf8(path.expand(file)), convert = isTRUE(convert))
}
