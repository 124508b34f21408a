# Conversion hooks.  The native library looks these lists up by name in the
# package namespace: each element is a function of one argument `x`, applied
# to a converted value to give it its final R form.  A missing element means
# the value is used as it is.

# Python to R: applied to the plain data the library converted from a Python
# shape (a tree, a sparse matrix, a data frame, an error, an array).
py_to_r_postprocessing <- list(
  # list(value, children) as a tree of class "Tree"; children are strings
  # (leaves) or subtrees.
  Tree = function(x) {
    as_tree <- function(node) {
      if (!is.list(node)) return(node)
      structure(list(value = node$value, children = lapply(node$children, as_tree)),
                class = "Tree")
    }
    as_tree(x)
  },
  # The components in the layout of a simple triplet matrix.
  simple_triplet_matrix = function(x) {
    structure(list(i = as.integer(x$i), j = as.integer(x$j), v = x$v,
                   nrow = as.integer(x$nrow), ncol = as.integer(x$ncol),
                   dimnames = x$dimnames),
              class = "simple_triplet_matrix")
  },
  # list(data = columns, rownames, colnames) as a data frame; list columns
  # stay list columns.
  data.frame = function(x) {
    cols <- if (is.null(x$data)) list() else x$data
    n <- if (length(cols)) length(cols[[1L]]) else length(x$rownames)
    names(cols) <- if (is.null(x$colnames)) character(length(cols)) else x$colnames
    rn <- if (!is.null(x$rownames)) x$rownames else if (n > 0L) c(NA_integer_, -n) else integer(0)
    structure(cols, row.names = rn, class = "data.frame")
  },
  # An error record.
  error = function(x) {
    structure(list(message = x$message, domain = x$domain, error_type = x$error_type),
              class = "ERROR_MESSAGE")
  },
  # list(values in row-major order, dim) as an R array.
  array = function(x) aperm(array(x$values, rev(x$dim)), rev(seq_along(x$dim)))
)

# R to Python: functions keyed by R class name, applied before conversion.
r_to_py_preprocessing <- list()
