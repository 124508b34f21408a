# What both bridges' R processes share: the list of workloads, their
# targets, and the measuring of one workload with bench::mark.
#
# Each bridge file (vantorq.R, peer.R) defines bridge_setup() and a list
# WORKLOADS: for each workload name, `variants` (named quoted expressions
# that do the same work; the fastest one is reported) and optionally
# `extras` (related expressions reported only as notes; an extra may be
# list(expr = , setup = ), `setup` a function run before it is measured
# that returns the function undoing what it did).

WORKLOAD_NAMES <- c(
  "call_overhead", "call_1arg_scalar", "eval_overhead", "run_overhead",
  "dbl_vec_to_py_1e6", "dbl_vec_to_py_list_1e6", "dbl_list_to_r_1e6", "int_list_to_r_1e6",
  "chr_vec_to_py_1e5", "str_list_to_r_1e5",
  "dbl_matrix_to_numpy_1000x1000", "numpy_to_r_matrix_1000x1000",
  "numpy_vec_to_r_1e6", "numpy_readonly_vec_to_r_1e6",
  "df_to_pandas_1e5x10", "pandas_to_df_1e5x10",
  "nested_list_to_py_1e4", "dict_list_to_r_1e4",
  "sparse_to_scipy", "scipy_to_sparse",
  "dbl_vec_numpy_roundtrip_1e6",
  # strings with NA and UTF-8, frames of distinct strings, factors,
  # iteration and callbacks
  "chr_utf8_na_to_py_1e5", "chr_vec_to_py_list_hint_1e5",
  "df_str_to_pandas_1e5x10", "pandas_str_to_df_1e5x10",
  "df_classes_to_pandas_1e6", "pandas_classes_to_df_1e6",
  "factor_to_categorical_1e6", "categorical_to_factor_1e6",
  "iterate_generator_1e5", "r_callback_loop_1e5",
  # the look-up of users' vq_to_r() methods when there are none
  "class_lookup_no_methods"
)

# Largest Vantorq/peer ratio of the median times that meets the target.
PEER_TARGET <- 1 / 2
# Largest Vantorq/floor ratio that meets the target: calls and runs of code
# against the bare calls, conversions against the bare loop.
FLOOR_TARGET <- c(call_overhead = 2, call_1arg_scalar = 2, eval_overhead = 2, run_overhead = 10)
# Rows whose target against the peer is another than PEER_TARGET.
PEER_TARGETS <- c(call_overhead = 0.1, call_1arg_scalar = 0.1, eval_overhead = 0.2,
                  chr_vec_to_py_1e5 = 1, chr_utf8_na_to_py_1e5 = 1, chr_vec_to_py_list_hint_1e5 = 1)
# Rows that are not workloads of their own but show a related path.
INFORMATIONAL <- c("dbl_vec_to_py_list_1e6", "dbl_vec_numpy_roundtrip_1e6", "class_lookup_no_methods")
target_ratio <- function(name) {
  if (name %in% INFORMATIONAL) NA_real_
  else if (name %in% names(PEER_TARGETS)) PEER_TARGETS[[name]]
  else PEER_TARGET
}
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
measure <- function(expr, min_time = bench_min_time(), memory = TRUE) {
  env <- globalenv()
  eval(expr, env)
  res <- bench::mark(exprs = list(expr), env = env, min_time = min_time,
                     min_iterations = 3, max_iterations = 20000, check = FALSE,
                     memory = memory, time_unit = "s")
  list(median = as.numeric(res$median), mem = if (memory) as.numeric(res$mem_alloc) else NA_real_,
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
      e <- w$extras[[v]]
      if (is.list(e)) {
        undo <- e$setup()
        on.exit(undo())
        e <- e$expr
      }
      r <- measure(e)
      r$variant <- v
      r$expr <- expr_text(e)
      r
    })
    c(best, list(name = name, extras = extras))
  }, error = function(e) list(name = name, error = conditionMessage(e)))
  gc()
  out
}

# Start-up in fresh processes: `library()` and a first evaluation of "1"
# for each bridge, plain `Rscript -e 1`, and a first `import numpy` through
# the package beside plain Python's (each timed inside its own process).
# Runs alternate between the cases; medians of `runs` each.
measure_startup <- function(bench_dir, runs, bridges) {
  rscript <- file.path(R.home("bin"), "Rscript")
  script_of <- function(file) {
    e <- new.env()
    sys.source(file.path(bench_dir, file), e)
    e
  }
  vqe <- script_of("vantorq.R")
  pe <- script_of("peer.R")
  env <- c("VANTORQ_PYTHON=/usr/bin/python3")
  cases <- list(plain = "invisible(1)")
  if ("vantorq" %in% bridges) cases$vantorq <- vqe$STARTUP_SCRIPT
  if ("peer" %in% bridges) cases$peer <- pe$STARTUP_SCRIPT
  times <- lapply(cases, function(x) numeric())
  numpy_vq <- numpy_py <- numeric()
  np_code <- "import time; t0 = time.perf_counter(); import numpy; print(time.perf_counter() - t0)"
  for (i in seq_len(runs)) {
    for (k in names(cases)) {
      t <- system.time(system2(rscript, c("-e", shQuote(cases[[k]])), stdout = FALSE, stderr = FALSE,
                               env = env))[["elapsed"]]
      times[[k]] <- c(times[[k]], t)
    }
    if ("vantorq" %in% bridges) {
      out <- system2(rscript, c("-e", shQuote(vqe$NUMPY_SCRIPT)), stdout = TRUE, stderr = FALSE, env = env)
      numpy_vq <- c(numpy_vq, suppressWarnings(as.numeric(utils::tail(out, 1))))
    }
    out <- system2("/usr/bin/python3", c("-c", shQuote(np_code)), stdout = TRUE, stderr = FALSE)
    numpy_py <- c(numpy_py, as.numeric(utils::tail(out, 1)))
  }
  list(runs = runs, scripts = cases, median = vapply(times, stats::median, 0),
       all = times, numpy_vantorq = stats::median(numpy_vq), numpy_python = stats::median(numpy_py),
       load = tryCatch(readLines("/proc/loadavg")[[1]], error = function(e) "?"))
}
