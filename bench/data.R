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
  # UTF-8 strings with NA among them
  d$chr_u <- enc2utf8(sprintf("\u00e9t\u00e9%06d", sample.int(1e6, 1e5, replace = TRUE)))
  d$chr_u[sample.int(1e5, 1e4)] <- NA
  # 5 double and 5 character columns of 1e5 distinct strings each
  u <- sprintf("u%07d", sample.int(5e5) - 1L)
  d$df_str <- as.data.frame(c(
    stats::setNames(lapply(1:5, function(k) runif(1e5)), sprintf("d%d", 0:4)),
    stats::setNames(lapply(1:5, function(k) u[(k - 1) * 1e5 + seq_len(1e5)]), sprintf("c%d", 0:4))),
    stringsAsFactors = FALSE)
  # one column of each class: double, integer, character (distinct
  # strings), factor, logical; and one factor column alone
  lev <- sprintf("lev%03d", 0:99)
  n <- 1e6
  d$df5 <- data.frame(d = runif(n), i = sample.int(1000L, n, TRUE), s = sprintf("s%08d", sample.int(n)),
                      f = factor(lev[sample.int(100L, n, TRUE)], levels = lev), b = runif(n) < 0.5,
                      stringsAsFactors = FALSE)
  d$df_fac <- data.frame(f = factor(lev[sample.int(100L, n, TRUE)], levels = lev))
  d
}
