#' Conversion options
#'
#' Reads and sets the conversion options.  Called with no arguments it
#' returns them all; setting options returns the old values invisibly, as
#' [options()] does.
#'
#' @param int_to_long When `TRUE` (the default), R integers become Python
#'   integers through the "long" helpers; `FALSE` selects the "int" helpers.
#' @param character_to_unicode When `TRUE` (the default), R strings become
#'   Python `str`; `FALSE` makes them `bytes`.
#' @param vector_to_list When `TRUE`, every R vector (length one included)
#'   becomes a plain Python list.  Default `FALSE`.
#' @param numpy_default When `TRUE` (the default), matrices and arrays
#'   without a shape hint become numpy arrays (as [as_numpy()] makes them)
#'   and data frames without one pandas DataFrames (as [as_pandas()]), each
#'   only when that library can be imported (and, for numpy, was bound by
#'   [vq_connect()]); whether it can is found out by the first conversion
#'   that needs it.  A matrix hinted "list" or "cvxopt" keeps its hint.  As
#'   with [as_numpy()], an integer matrix with NA becomes float64 with NaN
#'   (and comes back as a double matrix).  `FALSE`: they become the helper
#'   namespace's matrix, array and data frame objects, which numpy
#'   functions still read as arrays of R's dims and element order.
#' @return A named list of the options (their old values when setting).
#' @examples
#' old <- vq_options(vector_to_list = TRUE)
#' vq_options(old)
#' \donttest{
#' if (vq_module_available("numpy")) {
#'   old <- vq_options(numpy_default = TRUE)
#'   vq_set("m", matrix(1:6, 2))
#'   vq_eval("type(m).__name__")  # "ndarray"
#'   vq_options(old)
#' }
#' }
#' @export
vq_options <- function(int_to_long = NULL, character_to_unicode = NULL, vector_to_list = NULL,
                       numpy_default = NULL) {
  if (is.list(int_to_long)) {
    return(do.call(vq_options, int_to_long))
  }
  current <- list(
    int_to_long = .Call(C_get_int_long_flag) != 0L,
    character_to_unicode = .Call(C_get_character_to_py_unicode_flag) != 0L,
    vector_to_list = .Call(C_get_vec_to_list_flag) != 0L,
    numpy_default = isTRUE(.vq$numpy_default)
  )
  args <- list(int_to_long = int_to_long, character_to_unicode = character_to_unicode,
               vector_to_list = vector_to_list, numpy_default = numpy_default)
  args <- args[!vapply(args, is.null, TRUE)]
  if (!length(args)) return(current)
  for (n in names(args)) {
    v <- args[[n]]
    if (!is.logical(v) || length(v) != 1L || is.na(v))
      stop(sprintf("'%s' must be TRUE or FALSE", n), call. = FALSE)
  }
  for (n in names(args)) {
    if (n == "numpy_default") {
      .vq$numpy_default <- args[[n]]
      vq_apply_library_defaults()
    } else {
      value <- as.integer(args[[n]])
      switch(n,
             int_to_long = .Call(C_set_int_long_flag, value),
             character_to_unicode = .Call(C_set_character_to_py_unicode_flag, value),
             vector_to_list = .Call(C_set_vec_to_list_flag, value))
    }
  }
  invisible(current[names(args)])
}

# Sets the native library's library-shape defaults from
# vq_options(numpy_default): numpy where it was bound and can be imported,
# pandas where it can be imported.  Before a connection nothing converts,
# so vq_start() calls this again once Python runs.
vq_apply_library_defaults <- function() {
  numpy <- pandas <- FALSE
  if (isTRUE(.vq$numpy_default) && isTRUE(.vq$connected)) {
    # Whether the libraries import is asked by the first conversion that
    # needs them, never here.
    numpy <- isTRUE(.vq$libraries[["numpy"]])
    pandas <- TRUE
  }
  .Call(C_set_library_defaults, numpy, pandas)
  invisible(c(numpy = numpy, pandas = pandas))
}

#' Type hints
#'
#' Type hints steer how an R value converts to Python.  They are words kept
#' in the value's `comment` attribute: "numpy", "tuple", "list", "tlist",
#' "ttuple", "vector", "pandas", "cvxopt", "int", "string", and the sparse
#' formats "scibsr", "scicoo", "scicsc", "scicsr", "scidia", "scidok",
#' "scilil".
#'
#' @param x An R value.
#' @param ... Hint words.
#' @return `x` with the hints added.
#' @examples
#' x <- as_numpy(c(1, 2, 3))
#' comment(x)
#' @export
vq_hint <- function(x, ...) {
  words <- c(...)
  if (!is.character(words)) stop("hints must be character strings", call. = FALSE)
  old <- attr(x, "comment", exact = TRUE)
  if (!is.character(old)) old <- NULL
  attr(x, "comment") <- unique(c(old, words))
  x
}

#' @rdname vq_hint
#' @export
as_numpy <- function(x) vq_hint(x, "numpy")

#' @rdname vq_hint
#' @export
as_tuple <- function(x) vq_hint(x, "tuple")

#' @rdname vq_hint
#' @export
as_pandas <- function(x) {
  if (!is.data.frame(x)) stop("as_pandas() needs a data frame", call. = FALSE)
  vq_hint(x, "pandas")
}

#' @rdname vq_hint
#' @param format A scipy sparse format: "csr", "csc", "coo", "bsr", "dia",
#'   "dok" or "lil".
#' @export
as_scipy <- function(x, format = c("csr", "csc", "coo", "bsr", "dia", "dok", "lil")) {
  format <- match.arg(format)
  x <- vq_as_triplets(x)
  vq_hint(x, paste0("sci", format))
}

# A simple triplet matrix (slam's layout) from a dense matrix, a Matrix
# sparse matrix or a simple triplet matrix.
vq_as_triplets <- function(x) {
  if (inherits(x, "simple_triplet_matrix")) return(x)
  if (inherits(x, "sparseMatrix")) {
    t <- methods::as(x, "TsparseMatrix")
    dn <- dimnames(x)
    return(structure(list(i = t@i + 1L, j = t@j + 1L, v = as.numeric(t@x),
                          nrow = nrow(x), ncol = ncol(x),
                          dimnames = if (all(vapply(dn, is.null, TRUE))) NULL else dn),
                     class = "simple_triplet_matrix"))
  }
  if (is.matrix(x)) {
    nz <- which(x != 0, arr.ind = TRUE)
    return(structure(list(i = as.integer(nz[, 1]), j = as.integer(nz[, 2]), v = x[nz],
                          nrow = nrow(x), ncol = ncol(x), dimnames = dimnames(x)),
                     class = "simple_triplet_matrix"))
  }
  vq_conversion_stop("expected a matrix, a sparse Matrix or a simple_triplet_matrix",
                     domain = "as_scipy")
}
