# The bad arguments of the bad-input matrix, by name.  Sourced by the test
# process (for the names) and by child-bad-inputs.R (for the values): they
# are made in the child itself, because a round trip through a file could
# normalise exactly what makes some of them bad (invalid text, S4 bits).
make_bad_values <- function() {
  if (!methods::isClass("VqProbe")) methods::setClass("VqProbe", representation(x = "numeric"))
  bad_utf8 <- rawToChar(as.raw(c(0x61, 0xff, 0xfe, 0x62)))
  Encoding(bad_utf8) <- "UTF-8"
  bad_native <- rawToChar(as.raw(c(0xc3, 0x28, 0xa0, 0xa1)))
  fake_env_object <- new.env()
  assign(".name", 1, envir = fake_env_object)
  class(fake_env_object) <- "Vantorq_Object"
  list_column <- data.frame(a = 1:2)
  list_column$l <- list(1, "a")
  deep <- 1
  for (i in 1:20000) deep <- list(deep)
  list(
    "NULL" = NULL,
    "logical(0)" = logical(0), "integer(0)" = integer(0), "double(0)" = double(0),
    "character(0)" = character(0), "complex(0)" = complex(0), "raw(0)" = raw(0),
    "list()" = list(),
    "NA" = NA, "NA_integer_" = NA_integer_, "NA_real_" = NA_real_,
    "NA_character_" = NA_character_, "NaN" = NaN,
    "a list" = list(1, "a", NULL),
    "an environment" = new.env(),
    "a function" = function(x) x,
    "a builtin" = sum,
    "a symbol" = quote(vq_no_such_symbol),
    "a call" = quote(stop("evaluated")),
    "a pairlist" = pairlist(a = 1),
    "an expression" = expression(1 + 1),
    "an external pointer" = methods::new("externalptr"),
    "an S4 object" = methods::new("VqProbe", x = 1),
    "invalid UTF-8 (marked UTF-8)" = bad_utf8,
    "invalid UTF-8 (native)" = bad_native,
    "a string of 1e6 characters" = strrep("x", 1e6),
    "strings with NA and invalid UTF-8" = c("a", NA, bad_utf8),
    "-1L" = -1L, "-2147483647L" = -2147483647L, "-1e300" = -1e300, "-Inf" = -Inf,
    "2147483647L" = .Machine$integer.max, "2^31" = 2^31, "1e300" = 1e300, "Inf" = Inf,
    "complex 1i" = 1i, "raw 0xff" = as.raw(255),
    # Values whose attributes promise a shape they do not have.
    "a Vantorq_Object without a location" = structure(list(), class = "Vantorq_Object"),
    "a Vantorq_Object naming nothing" = structure(list(), class = "Vantorq_Object",
                                                  name = "vq_no_such_name"),
    "a Vantorq_Object with a numeric .name" = fake_env_object,
    "a PythonObject handle with a bad id" = structure(list(isCallable = 0L, id = -5L, type = "x"),
                                                      class = "PythonObject"),
    "a vector of class data.frame" = structure(1:3, class = "data.frame"),
    "a data frame without columns" = data.frame(),
    "a data frame with a list column" = list_column,
    "a matrix without rows" = matrix(numeric(0), 0, 3),
    "a matrix of lists" = matrix(list(1, "a", NULL, TRUE), 2),
    "an array with an empty extent" = array(1, c(2, 0, 2)),
    "a factor with NA" = factor(c("a", NA)),
    "a factor without levels" = factor(character(0)),
    "a list of class simple_triplet_matrix" = structure(list(i = 1), class = "simple_triplet_matrix"),
    "a list of class Tree" = structure(list(), class = "Tree"),
    "a vector with every hint" = structure(1:3, comment = c(
      "numpy", "tuple", "list", "tlist", "ttuple", "vector", "pandas", "cvxopt", "int", "string",
      "scicsr", "scidok")),
    "a list with NA and empty names" = stats::setNames(list(1, 2, 3), c(NA, "", "a")),
    "a list named in invalid UTF-8" = stats::setNames(list(1), bad_utf8),
    "a list nested 20000 deep" = deep
  )
}
