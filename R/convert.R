# Conversions the R interface adds to the library's own: dates and
# date-times both ways, Matrix's matrices to scipy and numpy, complex
# vectors and data frames bound for pandas to Python.  They are the
# functions of the package's own converter units, registered in R/units.R:
# R values go through the functions registered for their class, Python
# objects without an R form through those registered for their type name,
# applied in vq_wrap_handle() before a handle would become a
# "Vantorq_Object".

# --- the Python helpers ---------------------------------------------------

# helper(...) for a function of the Python module vantorq.r_interface, the
# module of the package's own converter units (R/units.R).
vq_helper_call <- function(name, ..., convert = TRUE) {
  vq_module_call("vantorq.r_interface", name, ..., convert = convert)
}

# A reference to registry entry `id` that r_to_py() accepts as that object,
# for handing a Python object back to Python without building its R object.
vq_entry_ref <- function(id) {
  structure(list(), name = sprintf("__R__.namespace[%d]", id), session = .vq$session,
            class = "Vantorq_Object_ref")
}

# Whether R vectors of length one become Python lists (vq_options()).
vq_vectors_as_lists <- function() .Call(C_get_vec_to_list_flag) != 0L

# --- R to Python ----------------------------------------------------------

# Date: datetime.date; a vector of another length than one a list of them
# (NA gives None).
hook_Date <- function(x) {
  vq_helper_call("dates_from_days", as.vector(unclass(x), "double"),
                 length(x) != 1L || vq_vectors_as_lists(), convert = FALSE)
}

# POSIXct: datetime.datetime in the vector's time zone ("tzone"); without
# one, naive datetimes in local time.
hook_POSIXct <- function(x) {
  tz <- attr(x, "tzone", exact = TRUE)
  tz <- if (is.character(tz) && length(tz) && !is.na(tz[[1L]])) tz[[1L]] else ""
  vq_helper_call("datetimes_from_seconds", as.vector(unclass(x), "double"), tz,
                 length(x) != 1L || vq_vectors_as_lists(), convert = FALSE)
}

hook_POSIXlt <- function(x) as.POSIXct(x)

# The Matrix package's matrices, every class (one hook for all of them: the
# library looks up an S4 object without a hook of its own under its class's
# package).  Sparse ones (general, symmetric, triangular, diagonal,
# permutation; C, R and T forms; double, logical or pattern) become scipy
# CSC matrices with the dtype of their kind (float64, bool; pattern
# matrices True where an entry is stored; logical ones holding NA float64
# with NaN).  Symmetric and triangular matrices are
# expanded to the entries they stand for.  Dense ones convert as the base
# matrix as.matrix() gives, type hints included.
hook_Matrix <- function(x) {
  if (methods::is(x, "sparseVector")) return(keep_hints(as.vector(x), x))
  if (!methods::is(x, "sparseMatrix")) return(keep_hints(as.matrix(x), x))
  x <- methods::as(methods::as(x, "CsparseMatrix"), "generalMatrix")
  kind <- if (methods::is(x, "nMatrix")) "n" else if (methods::is(x, "lMatrix")) "l" else "d"
  values <- if (kind == "n") rep(TRUE, length(x@i)) else x@x
  dtype <- if (kind == "d") "float64" else "bool"
  if (kind == "l" && anyNA(values)) {
    # numpy's bool has no NA: such a matrix goes as float64, NA as NaN.
    values <- as.double(values)
    dtype <- "float64"
  }
  vq_helper_call("sparse_from_parts", "csc", as.vector(values), x@i, x@p, x@Dim, dtype,
                 convert = FALSE)
}

# x with the type hints of `from`.
keep_hints <- function(x, from) {
  hints <- attr(from, "comment", exact = TRUE)
  if (is.character(hints)) attr(x, "comment") <- hints
  x
}

# An empty dgCMatrix, made once a session: the native side copies it and
# sets its slots.
empty_dgCMatrix <- function() {
  if (is.null(.vq$empty_dgCMatrix))
    .vq$empty_dgCMatrix <- methods::new(methods::getClass("dgCMatrix", where = asNamespace("Matrix")))
  .vq$empty_dgCMatrix
}

# Other sparse matrices of Matrix as a dgCMatrix (for as_dgCMatrix()).
hook_sparse_Matrix <- function(x) {
  x <- methods::as(x, "CsparseMatrix")
  x <- methods::as(x, "generalMatrix")
  methods::as(x, "dMatrix")
}

# Complex vectors, for the R interface (vq_set, vq_call, vq_py...): one
# complex number for a vector of length one, a list of them otherwise (NA
# giving None); with the "numpy" hint, or with dimensions, a numpy
# complex128 array of the vector's shape.
hook_complex <- function(x) {
  dim <- dim(x)
  hints <- attr(x, "comment", exact = TRUE)
  numpy <- !is.null(dim) || "numpy" %in% hints
  as_list <- length(x) != 1L || vq_vectors_as_lists() || any(c("vector", "list", "tlist") %in% hints)
  vq_helper_call("complex_from_parts", as.vector(Re(x)), as.vector(Im(x)), as.vector(is.na(x)),
                 if (is.null(dim)) length(x) else dim, numpy, as_list, convert = FALSE)
}

# Data frames bound for pandas (the "pandas" hint, as_pandas()): matrix and
# data frame columns are spread over columns as as.data.frame() does
# ("m.1", "m.2"; "inner.a", "inner.b"); factor columns become pandas
# Categoricals (levels in order, ordered kept), Date and POSIXct columns
# datetime64 (POSIXct with its time zone; without one, naive local times).
# Other data frames are left as they are.
hook_data_frame <- function(x) {
  hints <- attr(x, "comment", exact = TRUE)
  if (!("pandas" %in% hints)) return(x)
  cols <- unclass(x)
  if (!any(vapply(cols, function(col) is.object(col) || is.matrix(col), NA))) return(x)
  out <- list()
  out_names <- character()
  add <- function(col, name) {
    if (is.data.frame(col)) {
      for (k in seq_along(col)) add(col[[k]], paste0(name, ".", names(col)[[k]]))
    } else if (is.matrix(col)) {
      cn <- colnames(col)
      if (is.null(cn)) cn <- seq_len(ncol(col))
      for (k in seq_len(ncol(col))) add(col[, k], paste0(name, ".", cn[[k]]))
    } else {
      out[[length(out) + 1L]] <<- pandas_column(col)
      out_names[[length(out_names) + 1L]] <<- name
    }
  }
  for (k in seq_along(cols)) add(cols[[k]], names(cols)[[k]])
  structure(out, names = out_names, row.names = .row_names_info(x, 0L), class = class(x),
            comment = hints)
}

# One column of a data frame bound for pandas, as a Python array where
# pandas has a type for it.
pandas_column <- function(col) {
  if (is.factor(col)) {
    # The codes go as a numpy array (NA as NaN), not one Python int each.
    return(vq_helper_call("categorical_from_codes", as_numpy(as.vector(unclass(col), "integer")),
                          levels(col), is.ordered(col), convert = FALSE))
  }
  if (inherits(col, "Date")) {
    # The days go as a numpy array; the frame notes that the column was a
    # Date, so that it comes back as one.
    return(vq_helper_call("datetime64_from_days", as_numpy(as.vector(unclass(col), "double")),
                          convert = FALSE))
  }
  if (inherits(col, "POSIXlt")) col <- as.POSIXct(col)
  if (inherits(col, "POSIXct")) {
    tz <- attr(col, "tzone", exact = TRUE)
    tz <- if (is.character(tz) && length(tz) && !is.na(tz[[1L]])) tz[[1L]] else ""
    # R's local time ("") is aware in R's local zone, so that it comes back
    # as the same instants (with tzone "" again); Python learns the zone
    # R has now (TZ may have changed since the connection).
    local <- !nzchar(tz)
    if (local) tz <- vq_local_zone()
    return(vq_helper_call("datetime64_from_seconds", as_numpy(as.vector(unclass(col), "double")),
                          tz, local, convert = FALSE))
  }
  col
}

# --- Python to R ------------------------------------------------------------

# Converters for Python objects that have no R form in the library.  Each
# takes a reference made by vq_entry_ref() and returns the R value.
py_to_r_date <- function(obj) .Date(vq_helper_call("days_from_date", obj))

py_to_r_datetime <- function(obj) {
  parts <- vq_helper_call("seconds_from_datetime", obj)
  .POSIXct(parts[[1L]], tz = parts[[2L]])
}

# The R value of a call, after the library returned: lists of dates and
# date-times that came back from Python become Date or POSIXct vectors when
# the call simplifies.  Conversions of such values set .vq$made_times
# (vq_wrap_handle()); every call passes its converted value through here.
# The value is made first: a caller may hand over the call itself.
vq_result <- function(value, simplify = TRUE) {
  force(value)
  if (length(.vq$python_warnings)) vq_flush_warnings()
  if (!.vq$made_times) return(value)
  .vq$made_times <- FALSE
  if (isTRUE(simplify)) vq_simplify_times(value) else value
}

# Lists of dates (or of date-times in one time zone), None among them
# giving NA, as Date (POSIXct) vectors, in lists within lists too.  Lists
# with names (Python dicts) stay lists, as other dicts do.
vq_simplify_times <- function(x) {
  if (!is.list(x) || is.object(x)) return(x)
  for (k in seq_along(x)) {
    if (is.list(x[[k]]) && !is.object(x[[k]])) x[k] <- list(vq_simplify_times(x[[k]]))
  }
  if (!length(x) || !is.null(names(x))) return(x)
  is_null <- vapply(x, is.null, NA)
  if (all(is_null)) return(x)
  one <- x[!is_null]
  if (!all(lengths(one) == 1L)) return(x)
  if (all(vapply(one, inherits, NA, "Date"))) {
    out <- rep(NA_real_, length(x))
    out[!is_null] <- vapply(one, unclass, 0)
    return(.Date(out))
  }
  if (all(vapply(one, inherits, NA, "POSIXct"))) {
    zones <- unique(vapply(one, function(t) attr(t, "tzone")[[1L]], ""))
    if (length(zones) != 1L) return(x)
    out <- rep(NA_real_, length(x))
    out[!is_null] <- vapply(one, unclass, 0)
    return(.POSIXct(out, tz = zones))
  }
  x
}

#' Convert to a Matrix sparse matrix
#'
#' Sparse matrices come back from Python (scipy and cvxopt sparse matrices)
#' as slam's `simple_triplet_matrix`; `as_dgCMatrix()` turns one, or a
#' Python sparse matrix held as a "Vantorq_Object", or a dense matrix, into
#' a `dgCMatrix` of the Matrix package.  In the other direction a `dgCMatrix`
#' given to Python becomes a scipy CSC matrix by itself.
#'
#' @param x A `simple_triplet_matrix`, a "Vantorq_Object" standing for a
#'   sparse matrix, a Matrix sparse matrix or a dense matrix.
#' @return A `dgCMatrix`.
#' @seealso [as_scipy()] for the other scipy formats.
#' @examples
#' if (requireNamespace("Matrix", quietly = TRUE)) {
#'   as_dgCMatrix(matrix(c(0, 2, 0, 3), 2))
#' }
#' \donttest{
#' if (requireNamespace("Matrix", quietly = TRUE) && vq_module_available("scipy")) {
#'   m <- Matrix::sparseMatrix(i = c(1, 3), j = c(2, 3), x = c(5, 7))
#'   vq_set("m", m)                 # a scipy CSC matrix in Python
#'   vq_eval("m.format")
#'   as_dgCMatrix(vq_get("m"))      # back as a dgCMatrix
#' }
#' }
#' @export
as_dgCMatrix <- function(x) {
  if (!requireNamespace("Matrix", quietly = TRUE))
    stop("as_dgCMatrix() needs the package Matrix", call. = FALSE)
  if (inherits(x, "Vantorq_Object")) {
    # A CSC or CSR matrix in canonical form is built from its arrays
    # directly; anything else through its simple triplet matrix.
    fast <- .Call(C_vq_obj_to_dgCMatrix, vq_id(x), empty_dgCMatrix())
    if (!is.null(fast)) return(fast)
    x <- vq_to_r(x)
  }
  if (methods::is(x, "dgCMatrix")) return(x)
  if (methods::is(x, "sparseMatrix")) return(hook_sparse_Matrix(x))
  if (inherits(x, "simple_triplet_matrix")) {
    dn <- x$dimnames
    if (!is.null(dn) && all(vapply(dn, is.null, NA))) dn <- NULL
    return(Matrix::sparseMatrix(i = as.integer(x$i), j = as.integer(x$j),
                                x = as.numeric(x$v), dims = c(x$nrow, x$ncol),
                                dimnames = dn))
  }
  if (is.matrix(x) && (is.numeric(x) || is.logical(x))) {
    nz <- which(x != 0, arr.ind = TRUE)
    return(Matrix::sparseMatrix(i = nz[, 1L], j = nz[, 2L], x = as.numeric(x[nz]),
                                dims = dim(x), dimnames = dimnames(x)))
  }
  vq_conversion_stop(paste0("as_dgCMatrix() needs a sparse matrix (simple_triplet_matrix, ",
                            "Python or Matrix) or a numeric matrix"), domain = "as_dgCMatrix")
}

# R's local time zone: the TZ environment variable, else the system's zone
# as Sys.timezone() finds it from /etc/timezone or the /etc/localtime link
# (read here without running timedatectl, which prints on machines without
# systemd); "" when neither says.
vq_local_zone <- function() {
  tz <- Sys.getenv("TZ")
  if (nzchar(tz)) return(sub("^:", "", tz))
  if (file.exists("/etc/timezone")) {
    zone <- tryCatch(trimws(readLines("/etc/timezone", n = 1L, warn = FALSE)),
                     error = function(e) character(0))
    if (length(zone) && nzchar(zone)) return(zone)
  }
  link <- Sys.readlink("/etc/localtime")
  if (!is.na(link) && grepl("zoneinfo/", link, fixed = TRUE))
    return(sub(".*zoneinfo/", "", link))
  ""
}
