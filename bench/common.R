# What both bridges' R processes share: the list of workloads, their
# targets, and the measuring of one workload with bench::mark.
#
# Each bridge file (vantorq.R, peer.R) defines bridge_setup() and a list
# WORKLOADS: for each workload name, `variants` (named quoted expressions
# that do the same work; the fastest one is reported) and optionally
# `extras` (related expressions reported only as notes).

WORKLOAD_NAMES <- c(
  "call_overhead", "call_1arg_scalar", "eval_overhead", "run_overhead",
  "dbl_vec_to_py_1e6", "dbl_vec_to_py_list_1e6", "dbl_list_to_r_1e6", "int_list_to_r_1e6",
  "chr_vec_to_py_1e5", "str_list_to_r_1e5",
  "dbl_matrix_to_numpy_1000x1000", "numpy_to_r_matrix_1000x1000",
  "numpy_vec_to_r_1e6", "numpy_readonly_vec_to_r_1e6",
  "df_to_pandas_1e5x10", "pandas_to_df_1e5x10",
  "nested_list_to_py_1e4", "dict_list_to_r_1e4",
  "sparse_to_scipy", "scipy_to_sparse",
  "dbl_vec_numpy_roundtrip_1e6"
)

# Largest Vantorq/peer ratio of the median times that meets the target.
PEER_TARGET <- 1 / 2
# Largest Vantorq/floor ratio that meets the target: calls and runs of code
# against the bare calls, conversions against the bare loop.
FLOOR_TARGET <- c(call_overhead = 5, call_1arg_scalar = 5, eval_overhead = 5, run_overhead = 10)
# Rows that are not workloads of their own but show a related path.
INFORMATIONAL <- c("dbl_vec_to_py_list_1e6", "dbl_vec_numpy_roundtrip_1e6")
target_ratio <- function(name) if (name %in% INFORMATIONAL) NA_real_ else PEER_TARGET
floor_target <- function(name) {
  if (name %in% INFORMATIONAL) return(NA_real_)
  if (name %in% names(FLOOR_TARGET)) FLOOR_TARGET[[name]] else 1.5
}

# Keeps the processor busy for a moment before the first measurement, so
# that the first workload is not measured on a cold, down-clocked core.
warm_up <- function(seconds = 1) {
  end <- Sys.time() + seconds
  while (Sys.time() < end) sum(runif(1e4))
  invisible(NULL)
}

bench_min_time <- function() as.numeric(Sys.getenv("VQ_BENCH_MIN_TIME", "0.5"))

# Median time (s), memory allocated in R (bytes) and iterations of one
# expression, evaluated in the global environment after one warm-up run.
measure <- function(expr) {
  env <- globalenv()
  eval(expr, env)
  res <- bench::mark(exprs = list(expr), env = env, min_time = bench_min_time(),
                     min_iterations = 3, max_iterations = 20000, check = FALSE,
                     memory = TRUE, time_unit = "s")
  list(median = as.numeric(res$median), mem = as.numeric(res$mem_alloc),
       n = as.integer(res$n_itr))
}

expr_text <- function(e) gsub("\\s+", " ", paste(deparse(e, width.cutoff = 500L), collapse = " "))

# One workload of this bridge: the fastest variant, and the extras.
run_workload <- function(name) {
  w <- WORKLOADS[[name]]
  if (identical(name, WORKLOAD_NAMES[[1]])) warm_up()
  if (is.null(w)) return(list(name = name, error = "not defined for this bridge"))
  out <- tryCatch({
    best <- NULL
    for (v in names(w$variants)) {
      r <- measure(w$variants[[v]])
      r$variant <- v
      r$expr <- expr_text(w$variants[[v]])
      if (is.null(best) || r$median < best$median) best <- r
    }
    extras <- lapply(names(w$extras), function(v) {
      r <- measure(w$extras[[v]])
      r$variant <- v
      r$expr <- expr_text(w$extras[[v]])
      r
    })
    c(best, list(name = name, extras = extras))
  }, error = function(e) list(name = name, error = conditionMessage(e)))
  gc()
  out
}
