# The library's own steps that give a converted value its R shape.  The
# native library calls these functions by value (it finds them in the
# package's namespace by name; src/R_Run_Fun/r_services.cpp), each with one
# argument `x`; a failure comes back as an error record whose message is
# the function's text as the library states it.

# An R array with its axes in reverse order: R's column-major element order
# becomes numpy's row-major order.
vq_permute_to_numpy <- function(x) aperm(x, rev(seq_len(length(dim(x)))))

# The R array of list(values, dim), the values in row-major order.
vq_permute_from_numpy <- function(x) aperm(array(x$values, rev(x$dim)), rev(seq_len(length(x$dim))))

# A matrix from list(data, nrow, ncol, dimnames), the data row by row or
# column by column.
vq_matrix_byrow <- function(x) {
  base::matrix(data = x$data, nrow = x$nrow, ncol = x$ncol, dimnames = x$dimnames, byrow = TRUE)
}
vq_matrix_bycol <- function(x) {
  base::matrix(data = x$data, nrow = x$nrow, ncol = x$ncol, dimnames = x$dimnames, byrow = FALSE)
}

# A data frame from list(data = columns, rownames, colnames); without
# colnames the columns keep their names.  as.data.frame() would spread a
# list or matrix column over several columns (or rows), so those columns
# pass through it wrapped in I() and are unwrapped after: the data frame
# has the columns it was given.
vq_df_from_list <- function(x) {
  y <- vq_df_of_columns(x$data, x$rownames)
  colnames(y) <- x$colnames
  y
}
vq_df_from_list2 <- function(x) vq_df_of_columns(x$data, x$rownames)

vq_df_of_columns <- function(d, rownames) {
  keep <- vapply(d, function(v) is.list(v) || !is.null(dim(v)), NA)
  d[keep] <- lapply(d[keep], I)
  y <- as.data.frame(d, rownames, stringsAsFactors = FALSE)
  for (k in which(keep)) {
    v <- y[[k]]
    oldClass(v) <- setdiff(oldClass(v), "AsIs")
    y[[k]] <- v
  }
  y
}
