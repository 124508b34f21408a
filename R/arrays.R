# numpy arrays of a chosen dtype and memory order, and row-major reshapes.

vq_require_numpy <- function(what) {
  if (!isTRUE(.vq$connected)) vq_ensure_connected()
  if (!vq_module_available("numpy"))
    stop(sprintf("%s needs numpy, which the Python in use (%s) does not have", what,
                 .vq$python$executable), call. = FALSE)
}

#' numpy arrays of a chosen dtype and memory order
#'
#' `vq_np_array()` makes a numpy array, held in Python, of the elements of
#' `x` with the dtype asked for: element `[i, j, ...]` of the array (counted
#' from 1 in R) is element `[i, j, ...]` of `x`, whatever the memory
#' `order`, which sets only how the elements are laid out (`"C"`, row-major,
#' as numpy makes arrays by default; `"F"`, column-major, as R stores them).
#' A dtype that cannot hold a value of `x` is an error of class
#' [vantorq_conversion_error] naming the first such element (in R's order):
#' a value out of the dtype's range (300 for `"uint8"`, 1e300 for
#' `"float32"`), a fraction for an integer dtype, a complex number for a
#' real one, or `NA` for a dtype without a missing value (integers, `"bool"`,
#' strings).  Values are never wrapped round or truncated.
#'
#' @param x An R vector, matrix or array, or a [Vantorq_Object] that numpy
#'   reads as an array (a numpy array, a list).
#' @param dtype A numpy dtype name, e.g. `"float32"`, `"int32"`, `"uint8"`,
#'   `"bool"`, `"complex128"`; `NULL` for the dtype the package's numpy
#'   conversion gives (see [as_numpy()]).
#' @param order The memory layout: `"C"` (row-major) or `"F"` (column-major).
#' @return A [Vantorq_Object] standing for the numpy array.
#' @seealso [vq_array_reshape()]
#' @examplesIf vq_module_available("sys")
#' \donttest{
#' if (vq_module_available("numpy")) {
#'   a <- vq_np_array(matrix(1:6, 2), dtype = "float32")
#'   a
#'   a$dtype
#'   f <- vq_np_array(matrix(1:6, 2), dtype = "int32", order = "F")
#'   f$flags$f_contiguous
#'   vq_to_r(f)
#'   tryCatch(vq_np_array(c(1, 300), dtype = "uint8"),
#'            vantorq_conversion_error = function(e) conditionMessage(e))
#' }
#' }
#' @export
vq_np_array <- function(x, dtype = NULL, order = c("C", "F")) {
  order <- match.arg(order)
  if (!is.null(dtype)) dtype <- vq_string_arg(dtype, "dtype")
  if (!inherits(x, "Vantorq_Object") && !(is.atomic(x) && !is.null(x)))
    stop("'x' must be an R vector, matrix or array, or a Python object", call. = FALSE)
  vq_require_numpy("vq_np_array()")
  # Converted once, checked and copied in Python.
  src <- if (inherits(x, "Vantorq_Object")) x else vq_py(as_numpy(x))
  if (!is.null(dtype)) {
    problem <- vq_helper_call("dtype_problem", src, dtype)
    if (!is.null(problem)) vq_conversion_stop(problem, type = "ValueError", domain = "vq_np_array")
  }
  vq_helper_call("np_array", src, dtype, order, convert = FALSE)
}

#' Reshape an array as numpy does
#'
#' Gives `x` the dimensions `dim`, reading and placing the elements in
#' row-major order (`"C"`, numpy's default: the last index varies fastest),
#' or in column-major order (`"F"`, R's own, the same as setting `dim(x)`).
#' One entry of `dim` may be `-1`: it is worked out from the length of `x`.
#' An R vector or array gives an R array (its names and dimnames are
#' dropped); a held numpy array gives a held numpy array.  Reshaping
#' an R array needs no Python.
#'
#' @param x An R vector, matrix or array, or a [Vantorq_Object] standing for
#'   a numpy array.
#' @param dim The new dimensions (whole numbers, one of them may be `-1`).
#' @param order `"C"` (row-major) or `"F"` (column-major).
#' @return An R array, or a [Vantorq_Object] for a held `x`.
#' @seealso [vq_np_array()]
#' @examples
#' vq_array_reshape(1:6, c(2, 3))        # rows filled first: 1 2 3 / 4 5 6
#' vq_array_reshape(1:6, c(2, 3), "F")   # as matrix(1:6, 2)
#' vq_array_reshape(matrix(1:6, 2), c(-1, 2))
#' \donttest{
#' if (vq_module_available("numpy")) {
#'   a <- vq_call("__import__('numpy').arange", 6L, convert = FALSE)
#'   vq_array_reshape(a, c(3, 2))         # a held numpy array
#' }
#' }
#' @export
vq_array_reshape <- function(x, dim, order = c("C", "F")) {
  order <- match.arg(order)
  if (!is.numeric(dim) || !length(dim) || anyNA(dim) || any(dim != trunc(dim)) ||
      any(dim < -1) || sum(dim == -1) > 1L)
    stop("'dim' must be whole numbers of at least 0, one of them may be -1", call. = FALSE)
  if (inherits(x, "Vantorq_Object")) {
    vq_require_numpy("vq_array_reshape()")
    return(vq_helper_call("reshape", x, as.integer(dim), order, convert = FALSE))
  }
  if (!is.atomic(x) && !is.list(x) || is.data.frame(x) || is.null(x))
    stop("'x' must be an R vector, matrix or array, or a numpy array held in Python",
         call. = FALSE)
  n <- length(x)
  known <- prod(dim[dim != -1])
  if (any(dim == -1)) {
    if (known == 0 || n %% known != 0)
      vq_reshape_error(n, dim)
    dim[dim == -1] <- n %/% known
  }
  if (prod(dim) != n) vq_reshape_error(n, dim)
  dim <- as.integer(dim)
  old <- base::dim(x)
  values <- x
  attributes(values) <- NULL
  if (order == "F") return(array(values, dim))
  # Row-major: the elements in C order, then placed in C order.
  if (length(old) > 1L) {
    values <- aperm(array(values, old), rev(seq_along(old)))
    attributes(values) <- NULL
  }
  hook_array(list(values = values, dim = dim))
}

vq_reshape_error <- function(n, dim) {
  stop(sprintf("cannot reshape an array of %.0f elements into the dimensions (%s)", n,
               paste(dim, collapse = ", ")), call. = FALSE)
}
