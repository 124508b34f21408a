# Random R values and the conversion rules for the whole-package tests
# (round trips, soak, gctorture).

rt_strings <- c("a", "b", "", "NA", "\u00e9", "\u65e5\u672c\u8a9e", "x y", "q\"uote")
rt_names <- c("a", "b", "c", "n1", "\u00e9t\u00e9", "\u65e5\u672c", "x y", "a_longer_name")

# A vector of type `type` ("logical", "integer", "double", "character",
# "factor") and length n, with NA at random.
rt_atomic <- function(type, n, na = 0.2) {
  v <- switch(type,
    logical = sample(c(TRUE, FALSE), n, TRUE),
    integer = sample(c(0L, 1L, -1L, 42L, .Machine$integer.max, -.Machine$integer.max), n, TRUE),
    double = sample(c(0, 1.5, -2.25, 1e300, -1e-300, Inf, -Inf, NaN, -0, pi), n, TRUE),
    character = sample(rt_strings, n, TRUE),
    factor = factor(sample(c("lo", "mid", "hi"), n, TRUE), levels = c("hi", "lo", "mid", "unused")))
  if (n) v[stats::runif(n) < na] <- NA
  v
}

rt_types <- c("logical", "integer", "double", "character")

rt_pick <- function(x) x[[sample.int(length(x), 1L)]]

# A random R value of the shapes the conversions handle: atomic vectors
# (named or not, NA included), factors, matrices (with or without
# dimnames), arrays, data frames, lists and named lists nested up to
# `max_depth`, and NULL.
rt_value <- function(depth = 0L, max_depth = 3L) {
  kinds <- c(atomic = 4, factor = 1, matrix = 1, array = 0.5, data_frame = 1, null = 0.3,
             list = if (depth < max_depth) 2 else 0, named_list = if (depth < max_depth) 2 else 0)
  kind <- sample(names(kinds), 1L, prob = kinds)
  switch(kind,
    null = NULL,
    atomic = {
      n <- rt_pick(c(0L, 1L, 1L, 2L, 3L, 5L))
      v <- rt_atomic(rt_pick(rt_types), n)
      if (n >= 1L && stats::runif(1) < 0.3) names(v) <- sample(rt_names, n)
      v
    },
    factor = rt_atomic("factor", rt_pick(c(0L, 1L, 2L, 4L))),
    matrix = {
      nr <- sample(1:3, 1L)
      nc <- sample(1:3, 1L)
      m <- matrix(rt_atomic(rt_pick(rt_types), nr * nc), nr, nc)
      if (stats::runif(1) < 0.5) {
        dn <- list(if (stats::runif(1) < 0.7) sample(rt_names, nr), if (stats::runif(1) < 0.7) sample(rt_names, nc))
        if (stats::runif(1) < 0.3) names(dn) <- c("rows", "cols")
        if (!is.null(dn[[1]]) || !is.null(dn[[2]])) dimnames(m) <- dn
      }
      m
    },
    array = {
      d <- sample(1:2, 3L, TRUE)
      a <- array(rt_atomic(rt_pick(rt_types), prod(d)), d)
      if (stats::runif(1) < 0.3) dimnames(a) <- lapply(d, function(k) sample(rt_names, k))
      a
    },
    data_frame = {
      n <- rt_pick(c(0L, 1L, 2L, 3L, 4L))
      k <- sample(1:3, 1L)
      cols <- lapply(seq_len(k), function(i) rt_atomic(rt_pick(c(rt_types, "factor")), n))
      names(cols) <- sample(rt_names, k)
      rn <- if (n > 0L && stats::runif(1) < 0.4) sample(rt_names, n)
            else if (n > 0L) c(NA_integer_, -n) else integer(0)
      structure(cols, class = "data.frame", row.names = rn)
    },
    list = lapply(seq_len(rt_pick(0:4)), function(i) rt_value(depth + 1L, max_depth)),
    named_list = {
      n <- rt_pick(0:4)
      stats::setNames(lapply(seq_len(n), function(i) rt_value(depth + 1L, max_depth)),
                      sample(rt_names, n))
    })
}

# What `x` is when it comes back from Python (vq_set then vq_get, or vq_py
# then vq_to_r, simplification on).  The rules:
# - A vector of length one becomes a Python scalar: it comes back without
#   names, and a logical, integer or character NA (Python None) comes back
#   as NULL.  A double NA stays NA and NaN stays NaN.
# - Other vectors keep their type, names and NA (empty ones included).
# - A factor comes back as the character vector of its labels.
# - A matrix keeps its dim and dimnames, without names on the dimnames.
#   An array keeps its dim and loses its dimnames.
# - A named list comes back a named list, each element by these rules.
# - An unnamed list becomes a Python list, which comes back as an atomic
#   vector when its first element is a scalar (a length-one vector) and
#   every other element is a scalar of the same type or a missing value
#   (NULL, or a length-one NA other than double); all missing gives a list
#   of as many NULLs;
#   otherwise it comes back a list, each element by these rules.
# - A data frame keeps its columns (factors with their levels), column
#   names and row names; integer row names come back as character,
#   automatic ones stay automatic.  Columns keep their types, one-row
#   frames' NA cells included.
# - NULL stays NULL.
expected_roundtrip <- function(x) {
  if (is.null(x)) return(NULL)
  if (is.data.frame(x)) return(expected_data_frame(x))
  if (is.list(x)) {
    if (is.null(names(x))) return(expected_unnamed_list(x))
    return(lapply(x, expected_roundtrip))
  }
  v <- if (is.factor(x)) as.character(x) else as.vector(x)
  d <- dim(x)
  if (length(d) == 2L) {
    dim(v) <- d
    if (!is.null(dimnames(x))) dimnames(v) <- unname(dimnames(x))
    return(v)
  }
  if (length(d)) {
    dim(v) <- d
    return(v)
  }
  if (length(v) == 1L) return(if (is.na(v) && !is.double(v)) NULL else v)
  if (!is.null(names(x))) names(v) <- names(x)
  v
}

# The element type code Python gives the converted form of a list element:
# 0 None, 10 bool, 13 int, 14 float, 16 str, -1 anything else.
python_scalar_code <- function(e) {
  if (is.null(e)) return(0L)
  if (!is.atomic(e) || !is.null(dim(e)) || length(e) != 1L) return(-1L)
  if (is.na(e) && !is.double(e)) return(0L)
  if (is.factor(e) || is.character(e)) return(16L)
  c(logical = 10L, integer = 13L, double = 14L)[[typeof(e)]]
}

expected_unnamed_list <- function(x) {
  n <- length(x)
  if (n == 0L) return(list())
  codes <- vapply(x, python_scalar_code, 1L)
  t0 <- codes[[1L]]
  if (t0 < 0L || !all(codes[-1L] %in% c(0L, t0))) return(lapply(x, expected_roundtrip))
  if (t0 == 0L) return(vector("list", n))
  out <- vector(c(`10` = "logical", `13` = "integer", `14` = "double", `16` = "character")[[as.character(t0)]], n)
  for (i in seq_len(n)) {
    e <- x[[i]]
    out[i] <- if (codes[[i]] == 0L) NA else if (is.factor(e)) as.character(e) else unname(e)
  }
  out
}

expected_data_frame <- function(x) {
  rn <- attr(x, "row.names")
  if (.row_names_info(x) > 0L && is.integer(rn)) rn <- as.character(rn)
  structure(unclass(x), names = names(x), class = "data.frame", row.names = rn)
}

# A short description of a value for failure messages.
describe_value <- function(x, width = 400L) {
  s <- paste(utils::capture.output(dput(x)), collapse = " ")
  if (nchar(s) > width) paste0(substr(s, 1, width), " ...") else s
}
