# R-side data of the benchmark workloads, the same in both bridges' R
# processes (fixed seed).
bench_r_data <- function() {
  set.seed(20240501)
  d <- list()
  d$x <- runif(1e6)
  d$chr <- sprintf("s%06d", sample.int(1e6, 1e5, replace = TRUE))
  d$m <- matrix(runif(1e6), 1000, 1000)
  pool <- sprintf("lab%04d", 0:999)
  cols <- c(stats::setNames(lapply(1:5, function(k) runif(1e5)), sprintf("d%d", 0:4)),
            stats::setNames(lapply(1:5, function(k) pool[sample.int(1000, 1e5, TRUE)]),
                            sprintf("c%d", 0:4)))
  d$df <- as.data.frame(cols, stringsAsFactors = FALSE)
  d$nested <- rep(list(list(a = 1, b = "x", c = TRUE)), 1e4)
  d$sparse <- Matrix::rsparsematrix(1000, 1000, density = 0.01)
  d
}
