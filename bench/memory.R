# Peak memory of whole processes, beside the peer: each case runs in a
# fresh R process per bridge, and the row is that process's peak resident
# set (VmHWM) at its end.  Writes bench/MEMORY.md (VQ_BENCH_MEMORY_OUT).
# Usage (from the package root): Rscript bench/memory.R; bench/run.R runs
# it as its "memory" part.
#
# Cases:
#   numpy_80mb_loop   30 times: an 80 MB float64 array from numpy to R,
#                     summed, the previous one dropped (no gc() call)
#   thread_output     a Python thread prints for 6 s while R is busy in R
#                     code (its output goes to /dev/null)

bench_dir <- local({
  arg <- grep("^--file=", commandArgs(trailingOnly = FALSE), value = TRUE)
  normalizePath(if (length(arg)) dirname(sub("^--file=", "", arg[[1]])) else "bench")
})
out_file <- Sys.getenv("VQ_BENCH_MEMORY_OUT", file.path(bench_dir, "MEMORY.md"))
python <- "/usr/bin/python3"
# The peer's package name, from the peer's bridge file.
peer_package <- local({
  env <- new.env()
  sys.source(file.path(bench_dir, "peer.R"), envir = env)
  env$peer_package
})

# Each bridge's start, and its ways to run and evaluate Python code.
BRIDGES <- list(
  Vantorq = c(
    "suppressPackageStartupMessages(library(Vantorq))",
    sprintf("vq_connect(%s)", deparse(python)),
    "run_py <- function(code) vq_run(code)",
    "eval_py <- function(code) vq_eval(code)"),
  peer = c(
    sprintf("suppressPackageStartupMessages(library(%s, character.only = TRUE))",
            deparse(peer_package)),
    sprintf("use_python(%s, required = TRUE)", deparse(python)),
    "run_py <- function(code) invisible(py_run_string(paste(code, collapse = '\\n')))",
    "eval_py <- function(code) py_eval(code)")
)

CASES <- list(
  numpy_80mb_loop = c(
    "run_py('import numpy as np')",
    "total <- 0",
    "for (i in 1:30) {",
    "  x <- eval_py('np.full(10**7, 1.0)')",
    "  total <- total + sum(x)",
    "}",
    "stopifnot(total == 3e8)"),
  thread_output = c(
    "run_py(c('import threading, time, sys',",
    "         'def talk():',",
    "         '    t0 = time.time()',",
    "         '    while time.time() - t0 < 6:',",
    "         \"        sys.stdout.write('x' * 1000 + '\\\\n')\",",
    "         'talker = threading.Thread(target=talk)',",
    "         'talker.start()'))",
    "t0 <- Sys.time()",
    "while (difftime(Sys.time(), t0, units = 'secs') < 6) NULL",
    "run_py('talker.join()')")
)

peak_rss_line <- c(
  "status <- readLines('/proc/self/status')",
  "hwm <- as.numeric(sub('[^0-9]*([0-9]+).*', '\\\\1', grep('^VmHWM', status, value = TRUE)))",
  "cat(sprintf('PEAK_RSS_KB %.0f\\n', hwm), file = stderr())")

run_case <- function(bridge, case) {
  script <- tempfile("memory-", fileext = ".R")
  on.exit(unlink(script))
  writeLines(c(BRIDGES[[bridge]], CASES[[case]], peak_rss_line), script)
  err <- tempfile()
  on.exit(unlink(err), add = TRUE)
  status <- system2(file.path(R.home("bin"), "Rscript"), shQuote(script), stdout = FALSE,
                    stderr = err)
  lines <- readLines(err, warn = FALSE)
  kb <- as.numeric(sub("PEAK_RSS_KB ", "", grep("^PEAK_RSS_KB ", lines, value = TRUE)))
  if (status != 0 || length(kb) != 1L)
    return(list(error = paste(utils::tail(lines, 5), collapse = " | ")))
  list(mb = kb / 1024)
}

rows <- lapply(names(CASES), function(case) {
  cat(sprintf("%-18s", case))
  r <- lapply(names(BRIDGES), function(b) run_case(b, case))
  names(r) <- names(BRIDGES)
  show <- function(x) if (is.null(x$mb)) paste("error:", x$error) else sprintf("%.0f MB", x$mb)
  cat(sprintf(" Vantorq %s   peer %s\n", show(r$Vantorq), show(r$peer)))
  r
})
names(rows) <- names(CASES)

fmt <- function(x) if (is.null(x$mb)) "error" else sprintf("%.0f", x$mb)
ratio <- function(r) {
  if (is.null(r$Vantorq$mb) || is.null(r$peer$mb)) return("")
  sprintf("%.2f", r$Vantorq$mb / r$peer$mb)
}
lines <- c(
  "# Peak memory of whole processes",
  "",
  "Written by `bench/memory.R`. Each case runs in a fresh R process per bridge; the figure is",
  "the process's peak resident set (VmHWM) at its end, in MB. Target: within 2x of the peer.",
  "",
  sprintf("Python: %s; R %s.", python, paste(R.version$major, R.version$minor, sep = ".")),
  "",
  "| case | Vantorq (MB) | peer (MB) | Vantorq / peer |",
  "|---|---:|---:|---:|",
  vapply(names(rows), function(case) {
    r <- rows[[case]]
    sprintf("| %s | %s | %s | %s |", case, fmt(r$Vantorq), fmt(r$peer), ratio(r))
  }, ""),
  "",
  "- numpy_80mb_loop: 30 times an 80 MB float64 array from numpy to R, summed, the previous",
  "  one dropped without a call of gc().",
  "- thread_output: a Python thread prints 1000-byte lines for 6 s while R runs an R loop;",
  "  standard output goes to /dev/null.")
writeLines(lines, out_file)
cat("wrote", out_file, "\n")
