# Helpers of the fast-path tests: each case converts the same value with
# the fast paths on and off and compares the two results.

fast_paths <- function(on) invisible(call_entry("vq_set_fast_paths", on, PACKAGE = "Vantorq"))
buffers_alive <- function() call_entry("vq_r_buffers_alive", PACKAGE = "Vantorq")

# Both conversions of an R value to Python, kept as fp_fast and fp_slow.
to_py_both <- function(x) {
  on.exit(fast_paths(TRUE))
  fast_paths(TRUE)
  vq_set("fp_fast", x)
  fast_paths(FALSE)
  vq_set("fp_slow", x)
}

# Both conversions of a Python expression to R, with what each printed.
to_r_both <- function(expr) {
  on.exit(fast_paths(TRUE))
  fast_paths(TRUE)
  fast <- NULL
  fast_printed <- utils::capture.output(fast <- vq_eval(expr))
  fast_paths(FALSE)
  slow <- NULL
  slow_printed <- utils::capture.output(slow <- vq_eval(expr))
  list(fast = fast, slow = slow, printed = list(fast = fast_printed, slow = slow_printed))
}

# The same dtype, shape and values bit for bit (in C order whatever the
# memory layout); object arrays by their items.
same_array <- function() {
  vq_eval(paste(
    "type(fp_fast) is type(fp_slow) and fp_fast.dtype == fp_slow.dtype and",
    "fp_fast.shape == fp_slow.shape and",
    "(fp_fast.tolist() == fp_slow.tolist() if fp_fast.dtype == object else",
    "fp_fast.tobytes(order='C') == fp_slow.tobytes(order='C'))"))
}

# `x` with `k` of its elements, picked at random, set to NA.
with_na <- function(x, k = 3) {
  x[sample.int(length(x), k)] <- NA
  x
}
