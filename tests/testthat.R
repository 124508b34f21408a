library(testthat)
library(Vantorq)

test_check("Vantorq")
