# Python dicts and tuples made from R values, held in Python.

#' Python dicts and tuples
#'
#' `vq_dict()` makes a Python dict: named arguments give `str` keys, and
#' `keys` and `values`, two lists of the same length, map key `i` to value
#' `i`, so keys of any hashable type can be had:
#' `vq_dict(keys = list(1L, "a"), values = list(TRUE, 2))` is
#' `{1: True, 'a': 2.0}`.  An atomic key longer than one becomes a tuple
#' (`c(1L, 2L)` is `(1, 2)`).  `vq_tuple()` makes a tuple of its
#' arguments.  Keys and values convert to Python as [vq_set()] converts
#' values (`1` is the float `1.0`; write `1L` for an int); a
#' [Vantorq_Object] is the object it stands for.
#'
#' @param ... For `vq_dict()`, named values (`str` keys); for `vq_tuple()`,
#'   the tuple's elements, unnamed.
#' @param keys,values Lists (or vectors) of the same length: further keys
#'   and their values.
#' @return A [Vantorq_Object] standing for the dict or the tuple.
#' @examplesIf vq_module_available("sys")
#' \donttest{
#' d <- vq_dict(a = 1L, keys = list(2L, c(1L, 2L)), values = list("two", "pair"))
#' d
#' d[2L]
#' t <- vq_tuple(1L, "a", NULL)
#' t
#' length(t)
#' }
#' @export
vq_dict <- function(..., keys = NULL, values = NULL) {
  named <- list(...)
  if (length(named) && (is.null(names(named)) || !all(nzchar(names(named)))))
    stop("the arguments of vq_dict() given in ... must be named; ",
         "give other keys with 'keys' and 'values'", call. = FALSE)
  if (is.null(keys) != is.null(values))
    stop("'keys' and 'values' go together: give both or neither", call. = FALSE)
  keys <- if (is.null(keys)) list() else as.list(keys)
  values <- if (is.null(values)) list() else as.list(values)
  if (length(keys) != length(values))
    stop(sprintf("'keys' has %d elements and 'values' %d: they must have the same length",
                 length(keys), length(values)), call. = FALSE)
  if (!isTRUE(.vq$connected)) vq_ensure_connected()
  vq_helper_call("make_dict", unname(c(as.list(names(named)), keys)),
                 unname(c(unname(named), values)), convert = FALSE)
}

#' @rdname vq_dict
#' @export
vq_tuple <- function(...) {
  elements <- list(...)
  if (!is.null(names(elements)) && any(nzchar(names(elements))))
    stop("the elements of vq_tuple() must be unnamed", call. = FALSE)
  if (!isTRUE(.vq$connected)) vq_ensure_connected()
  vq_call("tuple", elements, convert = FALSE)
}
