# Writing bench/RESULTS.md from the measurements.

fmt_time <- function(s) {
  if (is.null(s) || !length(s) || is.na(s)) return("n/a")
  if (s < 1e-3) sprintf("%.1f µs", s * 1e6)
  else if (s < 1) sprintf("%.2f ms", s * 1e3)
  else sprintf("%.2f s", s)
}

fmt_bytes <- function(b) {
  if (is.null(b) || !length(b) || is.na(b)) return("n/a")
  if (b < 1024) sprintf("%d B", as.integer(b))
  else if (b < 1024^2) sprintf("%.1f KB", b / 1024)
  else sprintf("%.2f MB", b / 1024^2)
}

machine_lines <- function(py_info, peer_info, vq_info) {
  cpu <- tryCatch({
    l <- grep("^model name", readLines("/proc/cpuinfo"), value = TRUE)
    if (length(l)) sub(".*:\\s*", "", l[[1]]) else "unknown"
  }, error = function(e) "unknown")
  pyv <- function(mod) tryCatch(
    system2("/usr/bin/python3", c("-c", shQuote(sprintf("import %s; print(%s.__version__)", mod, mod))),
            stdout = TRUE, stderr = FALSE)[[1]], error = function(e) "?")
  c(sprintf("- date: %s", format(Sys.time(), "%Y-%m-%d %H:%M %Z")),
    sprintf("- machine: %s cores (nproc), %s", system2("nproc", stdout = TRUE), cpu),
    sprintf("- R: %s", R.version.string),
    sprintf("- Python: %s (%s); numpy %s, pandas %s, scipy %s", py_info$python_version,
            py_info$python, pyv("numpy"), pyv("pandas"), pyv("scipy")),
    sprintf("- bridges: Vantorq %s, reticulate %s; bench %s", vq_info$version,
            peer_info$version, as.character(utils::packageVersion("bench"))),
    sprintf("- each expression ran for at least %.1f s (bench::mark, one warm-up run first); times are medians",
            bench_min_time()))
}

write_results <- function(path, results, refs, vq_info, peer_info) {
  lines <- c("# Benchmark results", "",
             "Written by `make bench` (bench/run.R). Each bridge ran in its own R process;",
             "the workloads alternated between the two processes.", "",
             machine_lines(if (nzchar(vq_info$python_version)) vq_info else peer_info, peer_info, vq_info), "",
             "| workload | Vantorq median | peer median | ratio (Vantorq/peer) | target | met | Vantorq mem_alloc | peer mem_alloc |",
             "|---|---:|---:|---:|---:|:-:|---:|---:|")
  notes <- character()
  for (name in names(results)) {
    v <- results[[name]]$vantorq
    p <- results[[name]]$peer
    ratio <- if (!is.null(v$median) && !is.null(p$median)) v$median / p$median else NA
    tr <- target_ratio(name)
    met <- if (is.na(tr)) "—" else if (is.na(ratio)) "n/a" else if (ratio <= tr) "yes" else "no"
    lines <- c(lines, sprintf("| %s | %s | %s | %s | %s | %s | %s | %s |", name,
                              fmt_time(v$median), fmt_time(p$median),
                              if (is.na(ratio)) "n/a" else sprintf("%.3f", ratio),
                              if (is.na(tr)) "—" else if (tr == 1) "≤ 1" else sprintf("≤ 1/%d", round(1 / tr)),
                              met, fmt_bytes(v$mem), fmt_bytes(p$mem)))
    for (side in list(list("Vantorq", v), list("peer", p))) {
      r <- side[[2]]
      if (!is.null(r$error)) notes <- c(notes, sprintf("- %s, %s: error: %s", name, side[[1]], r$error))
      else {
        notes <- c(notes, sprintf("- %s, %s: `%s`", name, side[[1]], r$expr))
        for (e in r$extras)
          notes <- c(notes, sprintf("  - also %s: `%s`: %s, %s allocated", e$variant, e$expr,
                                    fmt_time(e$median), fmt_bytes(e$mem)))
      }
    }
  }
  num <- function(x) if (is.null(x)) NA_real_ else x
  np <- num(results[["numpy_to_r_matrix_1000x1000"]]$vantorq$median)
  rt <- num(results[["dbl_vec_numpy_roundtrip_1e6"]]$vantorq$mem)
  copy <- num(refs$memcpy$median)
  lines <- c(lines, "", "## Against the physical limit", "",
             sprintf("- plain copy of 8e6 bytes into touched memory: %s", fmt_time(copy)),
             sprintf("- allocation of a new 1e6 double R vector plus the copy: %s", fmt_time(refs$alloc_copy$median)),
             sprintf("- numpy_to_r_matrix_1000x1000 (Vantorq): %s = %.2f x the plain copy (target ≤ 2x: %s)",
                     fmt_time(np), np / copy,
                     if (isTRUE(np / copy <= 2)) "met" else "not met"),
             sprintf("- a 1e6 double vector to numpy and back allocates %s in R = %.2f x the data's 8e6 bytes (target ≤ 2x: %s)",
                     fmt_bytes(rt), rt / 8e6, if (isTRUE(rt <= 16e6)) "met" else "not met"),
             sprintf("- one closing run (PyRun_SimpleString(\"\\n\"), after every run and call made for the user): %s",
                     fmt_time(num(refs$closing_run))),
             sprintf("- taking and giving up the interpreter's lock (every entry point called from R, so that Python threads run while R does): %s per call = %.1f%% of call_overhead",
                     fmt_time(num(refs$lock_cycle$median)),
                     100 * num(refs$lock_cycle$median) / num(results[["call_overhead"]]$vantorq$median)),
             "", "## What was measured", "", notes, "")
  writeLines(lines, path)
}
