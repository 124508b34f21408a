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
    sprintf("- bridges: Vantorq %s, the peer %s; bench %s", vq_info$version,
            peer_info$version, as.character(utils::packageVersion("bench"))),
    sprintf("- each expression ran for at least %.1f s (bench::mark, one warm-up run first); times are medians",
            bench_min_time()))
}

fmt_ratio <- function(x) if (is.null(x) || !length(x) || is.na(x)) "n/a" else sprintf("%.3f", x)
fmt_target <- function(t, inverse = TRUE) {
  if (is.na(t)) return("—")
  if (inverse && t < 1) sprintf("≤ 1/%d", round(1 / t)) else sprintf("≤ %g", t)
}
met_of <- function(ratio, target) {
  if (is.na(target)) "—" else if (is.na(ratio)) "n/a" else if (ratio <= target) "yes" else "no"
}

write_results <- function(path, results, refs, vq_info, peer_info, notes_file = NULL) {
  lines <- c("# Benchmark results", "",
             "Written by `make bench` (bench/run.R). Each bridge ran in its own R process;",
             "the workloads alternated between the two processes. The floor of a workload",
             "(bench/floor.c) is the least a bridge must do: the bare R and CPython API calls",
             "the work cannot avoid, through `.Call`, in the Vantorq process and its",
             "interpreter; the calls each floor makes are listed below the table.", "",
             machine_lines(if (nzchar(vq_info$python_version)) vq_info else peer_info, peer_info, vq_info), "",
             "| workload | Vantorq | peer | floor | Vantorq/peer | target | met | Vantorq/floor | target | met | Vantorq mem_alloc | peer mem_alloc |",
             "|---|---:|---:|---:|---:|---:|:-:|---:|---:|:-:|---:|---:|")
  notes <- character()
  floors <- character()
  num <- function(x) if (is.null(x) || !length(x)) NA_real_ else x
  for (name in names(results)) {
    v <- results[[name]]$vantorq
    p <- results[[name]]$peer
    fl <- results[[name]]$floor
    ratio <- num(v$median) / num(p$median)
    fratio <- num(v$median) / num(fl$median)
    tr <- target_ratio(name)
    ft <- if (is.null(fl$median)) NA_real_ else floor_target(name)
    lines <- c(lines, sprintf("| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |", name,
                              fmt_time(v$median), fmt_time(p$median), fmt_time(fl$median),
                              fmt_ratio(ratio), fmt_target(tr), met_of(ratio, tr),
                              fmt_ratio(fratio), fmt_target(ft, FALSE), met_of(fratio, ft),
                              fmt_bytes(v$mem), fmt_bytes(p$mem)))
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
    if (!is.null(fl)) floors <- c(floors, if (!is.null(fl$error)) sprintf("- %s: error: %s", name, fl$error)
                                  else sprintf("- %s: %s (%s allocated)", name, fl$calls, fmt_bytes(fl$mem)))
    else floors <- c(floors, sprintf("- %s: no floor (the work is building Python or R objects of several kinds through library code)", name))
  }
  # Every target not met, with what the floor allows.
  unmet <- character()
  for (name in names(results)) {
    v <- num(results[[name]]$vantorq$median)
    p <- num(results[[name]]$peer$median)
    f <- num(results[[name]]$floor$median)
    tr <- target_ratio(name)
    ft <- if (is.na(f)) NA_real_ else floor_target(name)
    if (!is.na(tr) && !is.na(v / p) && v / p > tr)
      unmet <- c(unmet, sprintf("- %s: Vantorq/peer %.3f (target ≤ %.2f); %s", name, v / p, tr,
                                if (is.na(f)) "no floor measured"
                                else sprintf("the floor is %.3f of the peer%s", f / p,
                                             if (f / p > tr) ", so the target is below what the floor allows" else "")))
    if (!is.na(ft) && v / f > ft)
      unmet <- c(unmet, sprintf("- %s: Vantorq/floor %.3f (target ≤ %g)", name, v / f, ft))
  }
  if (!length(unmet)) unmet <- "- none"
  np <- num(results[["numpy_to_r_matrix_1000x1000"]]$vantorq$median)
  rt <- num(results[["dbl_vec_numpy_roundtrip_1e6"]]$vantorq$mem)
  copy <- num(refs$memcpy$median)
  gil <- refs$gil
  lines <- c(lines, "", "## Targets not met in this run", "", unmet,
             "", "## Floors", "", floors,
             "", "## Against the physical limit", "",
             sprintf("- plain copy of 8e6 bytes into touched memory: %s", fmt_time(copy)),
             sprintf("- allocation of a new 1e6 double R vector plus the copy: %s", fmt_time(refs$alloc_copy$median)),
             sprintf("- numpy_to_r_matrix_1000x1000 (Vantorq): %s = %.2f x the plain copy",
                     fmt_time(np), np / copy),
             sprintf("- a 1e6 double vector to numpy and back allocates %s in R = %.2f x the data's 8e6 bytes (target ≤ 2x: %s)",
                     fmt_bytes(rt), rt / 8e6, if (isTRUE(rt <= 16e6)) "met" else "not met"),
             sprintf("- one closing pass (the code of \"\\n\" compiled once, run with PyEval_EvalCode in __main__, after every run and call made for the user): %.0f ns",
                     num(refs$closing_run) * 1e9),
             "", "## The interpreter lock", "",
             "What the library pays per call for giving up the interpreter lock whenever control is back in R (so that Python threads run while R does), and taking it at every entry:",
             "",
             sprintf("- `.Call` of an empty function: %s", fmt_time(num(gil$noop$median))),
             sprintf("- `.Call` of PyGILState_Ensure() + PyGILState_Release() from R's top level (PyEval_RestoreThread + PyEval_SaveThread and a look-up of the thread's state): %s", fmt_time(num(gil$pair$median))),
             sprintf("- the pair alone, in a C loop of 1e6: %s per pair",
                     if (is.null(gil$loop)) "n/a" else sprintf("%.0f ns", gil$loop * 1e9)),
             "", "## What was measured", "", notes, "")
  if (!is.null(notes_file) && file.exists(notes_file)) lines <- c(lines, readLines(notes_file, encoding = "UTF-8"), "")
  writeLines(lines, path)
}
