# The per-size rows: each main conversion at n = 1e2 ... 1e7, reported per
# element beside the floor's per-element cost, with the peak memory of one
# conversion for n >= 1e6.  Sourced in both bridges' processes; each
# bridge file gives SIZE_EXPRS (the expression of each conversion) and
# bridge_run_python() (runs Python statements in its interpreter).

SIZES <- 10^(2:7)
# Conversions that build one R list or Python dict per element stop at
# 1e6 (at 1e7 each process would hold several GB for one row).
SIZE_ROWS <- list(
  dbl_vec_to_py = list(max_n = 1e7, input = "z_x"),
  int_vec_to_py = list(max_n = 1e7, input = "z_ix"),
  chr_vec_to_py = list(max_n = 1e7, input = "z_chr"),
  vec_to_numpy = list(max_n = 1e7, input = "z_x"),
  named_list_to_py = list(max_n = 1e6, input = "z_nl"),
  records_to_py = list(max_n = 1e6, input = "z_rec"),
  df_to_pandas = list(max_n = 1e6, input = "z_df"),
  dbl_list_to_r = list(max_n = 1e7, input = "z_l"),
  int_list_to_r = list(max_n = 1e7, input = "z_il"),
  str_list_to_r = list(max_n = 1e7, input = "z_sl"),
  numpy_to_r = list(max_n = 1e7, input = "z_v"),
  dict_to_r = list(max_n = 1e6, input = "z_d"),
  dict_list_to_r = list(max_n = 1e6, input = "z_dl"),
  pandas_to_df = list(max_n = 1e6, input = "z_pdf")
)
size_to_py <- function(name) grepl("_to_py$|_to_numpy$|_to_pandas$", name)
size_min_time <- function() as.numeric(Sys.getenv("VQ_BENCH_SIZE_MIN_TIME", "0.1"))

# The data of size n in this process, R and Python sides (fixed seeds).
sizes_setup <- function(n) {
  sizes_clear()
  set.seed(n)
  heavy <- n <= 1e6
  z <- list(z_x = runif(n), z_ix = sample.int(2e6, n, TRUE) - 1e6L,
            z_chr = sprintf("s%08d", sample.int(n)))
  if (heavy) {
    z$z_nl <- stats::setNames(as.list(runif(n)), sprintf("k%d", seq_len(n)))
    z$z_rec <- rep(list(list(a = 1, b = "x", c = TRUE)), n)
    lev <- sprintf("lev%03d", 0:99)
    z$z_df <- data.frame(d = runif(n), i = sample.int(1000L, n, TRUE),
                         s = sprintf("s%08d", sample.int(n)),
                         f = factor(lev[sample.int(100L, n, TRUE)], levels = lev),
                         b = runif(n) < 0.5, stringsAsFactors = FALSE)
  }
  list2env(z, globalenv())
  bridge_run_python(sprintf("sizes_setup(%d, %s)", as.integer(n), if (heavy) "True" else "False"))
  sizes_hints()
  invisible(TRUE)
}

sizes_clear <- function() {
  suppressWarnings(rm(list = intersect(ls(globalenv(), all.names = TRUE),
                                       c("z_x", "z_ix", "z_chr", "z_nl", "z_rec", "z_df", "z_dfp", "z_xn")),
                      envir = globalenv()))
  bridge_run_python("sizes_clear()")
  gc()
  invisible(TRUE)
}

# One row of one bridge at the current size: the median time of its
# expression.
run_size <- function(name) measure_size(SIZE_EXPRS[[name]])

# Each measurement starts from a collected heap.  At the large sizes the
# process holds millions of R strings, and every collection of R's, even
# one of the youngest generation only, sweeps the whole string cache (about
# 0.7 s with 1e7 distinct strings alive): left to chance, whether the
# garbage of the previous rows makes a conversion's one allocation start a
# collection depended on the order of the rows, not on the conversion.
# (bench::mark then keeps the iterations without one.)
measure_size <- function(e) {
  if (is.null(e)) return(list(error = "not defined for this bridge"))
  gc()
  tryCatch(measure(e, min_time = size_min_time(), memory = FALSE),
           error = function(err) list(error = conditionMessage(err)))
}

status_kb <- function(field) {
  l <- grep(paste0("^", field, ":"), readLines("/proc/self/status"), value = TRUE)
  as.numeric(gsub("[^0-9]", "", l))
}

# The peak resident memory added by one conversion (the kernel's high-water
# mark, reset first), the sizes of its input and output in their own
# languages, and whether R's cells and Python's blocks are given back.
memory_of <- function(name) {
  e <- SIZE_EXPRS[[name]]
  input <- SIZE_ROWS[[name]]$input
  to_py <- size_to_py(name)
  # The timed runs' last output goes first: the baseline holds the input only.
  if (to_py) bridge_run_python("globals().pop('z_o', None)")
  bridge_python_value("__import__('gc').collect()")
  gc(); gc()
  base_cells <- sum(gc()[, 1])
  base_blocks <- bridge_python_value("(__import__('gc').collect(), __import__('sys').getallocatedblocks())[1]")
  writeLines("5", "/proc/self/clear_refs")
  base_rss <- status_kb("VmRSS")
  out <- eval(e, globalenv())
  peak <- status_kb("VmHWM")
  in_size <- if (to_py) as.numeric(utils::object.size(get(input, globalenv())))
             else bridge_python_value(sprintf("py_size('%s')", input))
  out_size <- if (to_py) bridge_python_value("py_size('z_o')") else as.numeric(utils::object.size(out))
  rm(out)
  if (to_py) bridge_run_python("globals().pop('z_o', None)")
  gc(); gc()
  cells <- sum(gc()[, 1])
  blocks <- bridge_python_value("(__import__('gc').collect(), __import__('sys').getallocatedblocks())[1]")
  list(peak = (peak - base_rss) * 1024, input = in_size, output = out_size,
       cells = cells / base_cells, blocks = blocks / base_blocks)
}
