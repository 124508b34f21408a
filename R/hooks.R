# Conversion hooks.  The native library looks hooks up by name in these two
# lists (never by pasting a name into R source) and calls them with one
# argument `x`; a missing entry means "no hook".
#
# py_to_r_postprocessing: applied to the R value converted from one of the
# Python-side shapes, keyed by the shape's name.
# r_to_py_preprocessing (R/units.R, filled by the converter units): applied
# to an R value before it is converted to Python, keyed by the first
# element of its class attribute.

# The first element of a component as a character scalar ("" when empty).
hook_text <- function(v) {
  if (is.list(v)) v <- unlist(v, use.names = FALSE)
  if (!length(v) || is.na(v[[1L]])) return("")
  as.character(v[[1L]])
}

# An atomic vector from a component that may have arrived as a list.
hook_atomic <- function(v, empty = logical(0)) {
  if (is.list(v)) v <- unlist(v, use.names = FALSE)
  if (is.null(v)) empty else v
}

# A tree of class "Tree" (value, children) from list(value, children).
# Children that are already trees or strings stay as they are; children
# given as list(value, children) become trees too.
hook_tree <- function(x) {
  value <- x$value
  if (is.list(value) && length(value) == 1L) value <- value[[1L]]
  children <- lapply(as.list(x$children), function(child) {
    if (inherits(child, "Tree") || is.character(child)) return(child)
    if (is.list(child) && all(c("value", "children") %in% names(child)))
      return(hook_tree(child))
    child
  })
  structure(list(value = value, children = children), class = "Tree")
}

# slam's layout: list(i, j, v, nrow, ncol, dimnames) of class
# "simple_triplet_matrix", with integer i, j, nrow and ncol.
hook_simple_triplet_matrix <- function(x) {
  dimnames <- x$dimnames
  if (!is.null(dimnames)) {
    dimnames <- lapply(as.list(dimnames), function(d)
      if (is.null(d)) NULL else as.character(unlist(d, use.names = FALSE)))
    if (all(vapply(dimnames, is.null, NA))) dimnames <- NULL
  }
  structure(list(i = as.integer(hook_atomic(x$i, integer(0))),
                 j = as.integer(hook_atomic(x$j, integer(0))),
                 v = hook_atomic(x$v, numeric(0)),
                 nrow = as.integer(hook_atomic(x$nrow)[1L]),
                 ncol = as.integer(hook_atomic(x$ncol)[1L]),
                 dimnames = dimnames),
            class = "simple_triplet_matrix")
}

# An error record from list(message, domain, error_type).
hook_error <- function(x) {
  structure(list(message = hook_text(x$message), domain = hook_text(x$domain),
                 error_type = hook_text(x$error_type)),
            class = "ERROR_MESSAGE")
}

# An R array from list(values, dim), the values in row-major order; a dim of
# length 1 gives a one-dimensional array.
hook_array <- function(x) {
  dim <- as.integer(hook_atomic(x$dim, integer(0)))
  values <- x$values
  if (is.null(values)) values <- logical(0)
  vq_permute_from_numpy(list(values = values, dim = dim))
}

py_to_r_postprocessing <- list(
  Tree = hook_tree,
  simple_triplet_matrix = hook_simple_triplet_matrix,
  # list(data = columns, rownames, colnames) as a data frame; list columns
  # stay list columns.
  data.frame = function(x) {
    if (is.data.frame(x)) return(x)
    cols <- if (is.null(x$data)) list() else x$data
    n <- if (length(cols)) length(cols[[1L]]) else length(x$rownames)
    names(cols) <- if (is.null(x$colnames)) character(length(cols)) else x$colnames
    rn <- if (!is.null(x$rownames)) x$rownames else if (n > 0L) c(NA_integer_, -n) else integer(0)
    structure(cols, row.names = rn, class = "data.frame")
  },
  error = hook_error,
  array = hook_array
)
