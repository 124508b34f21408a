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

write_results <- function(path, results, refs, vq_info, peer_info, notes_file = NULL,
                          size_results = list(), startup = NULL) {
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
             sprintf("- one closing pass (the code of \"\\n\" compiled once and run in __main__ by calling a function of it made once, as the library runs it after every run and call made for the user): %.0f ns",
                     num(refs$closing_run) * 1e9),
             "", "## The interpreter lock", "",
             "What the library pays per call for giving up the interpreter lock whenever control is back in R (so that Python threads run while R does), and taking it at every entry:",
             "",
             sprintf("- `.Call` of an empty function: %s", fmt_time(num(gil$noop$median))),
             sprintf("- `.Call` of PyGILState_Ensure() + PyGILState_Release() from R's top level (PyEval_RestoreThread + PyEval_SaveThread and a look-up of the thread's state): %s", fmt_time(num(gil$pair$median))),
             sprintf("- the pair alone, in a C loop of 1e6: %s per pair",
                     if (is.null(gil$loop)) "n/a" else sprintf("%.0f ns", gil$loop * 1e9)),
             "", size_lines(size_results), startup_lines(startup),
             "## What was measured", "", notes, "")
  if (!is.null(notes_file) && file.exists(notes_file)) lines <- c(lines, readLines(notes_file, encoding = "UTF-8"), "")
  writeLines(lines, path)
}

# The per-size rows: per conversion a table of the time per element at
# each size, beside the peer's and the floor's, the step between
# neighbouring sizes against the floor's own step, and for n >= 1e6 the
# peak memory of one conversion.
size_lines <- function(size_results) {
  if (!length(size_results)) return(character())
  ns <- function(x) if (is.null(x) || !is.null(x$error) || is.null(x$median)) NA_real_ else x$median
  per <- function(t, n) if (is.na(t)) "n/a" else sprintf("%.1f ns", t / n * 1e9)
  out <- c("## Per size", "",
           "Each main conversion at each size: the median time per element (ns), beside the peer's and the floor's at the same n.",
           "*step* is the per-element time's growth from the previous size divided by the floor's own growth (target ≤ 1.5; where",
           "the conversion has no floor, its own growth). For n ≥ 1e6, *peak* is the resident memory added during one conversion",
           "(the kernel's high-water mark, reset before it) against 2 × (input + output), each measured in its own language",
           "(`object.size()`; the elements' `sys.getsizeof()` summed, a frame's `memory_usage(deep=True)`); *R cells* and",
           "*Python blocks* are R's used cells and `sys.getallocatedblocks()` after the output was removed and both collectors ran,",
           "against their values before (given back: at most 5 % above).", "")
  unmet <- character()
  for (name in names(size_results)) {
    rows <- size_results[[name]]
    out <- c(out, sprintf("### %s", name), "",
             "| n | Vantorq | peer | floor | Vantorq/peer | Vantorq/floor | step | peak | 2 × (in + out) | R cells | Python blocks |",
             "|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|")
    prev <- NULL
    for (r in rows) {
      v <- ns(r$vantorq); p <- ns(r$peer); f <- ns(r$floor)
      step <- NA_real_
      if (!is.null(prev)) {
        own <- (v / r$n) / (prev$v / prev$n)
        ref <- if (!is.na(f) && !is.na(prev$f)) (f / r$n) / (prev$f / prev$n) else 1
        step <- own / ref
        if (!is.na(step) && step > 1.5)
          unmet <- c(unmet, sprintf("- %s: step to n = %g is %.2f × the floor's", name, r$n, step))
      }
      m <- r$memory
      mem <- if (is.null(m)) rep("", 4) else if (!is.null(m$error)) c(m$error, "", "", "") else {
        bound <- 2 * (m$input + m$output)
        if (m$peak > bound) unmet <- c(unmet, sprintf("- %s: peak %s at n = %g, above 2 × (in + out) = %s",
                                                      name, fmt_bytes(m$peak), r$n, fmt_bytes(bound)))
        if (m$cells > 1.05 || m$blocks > 1.05)
          unmet <- c(unmet, sprintf("- %s: not given back at n = %g (R cells %.3f, Python blocks %.3f)",
                                    name, r$n, m$cells, m$blocks))
        c(fmt_bytes(m$peak), fmt_bytes(bound), sprintf("%.3f", m$cells), sprintf("%.3f", m$blocks))
      }
      out <- c(out, sprintf("| %g | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |", r$n,
                            per(v, r$n), per(p, r$n), per(f, r$n), fmt_ratio(v / p), fmt_ratio(v / f),
                            fmt_ratio(step), mem[[1]], mem[[2]], mem[[3]], mem[[4]]))
      prev <- list(v = v, f = f, n = r$n)
    }
    out <- c(out, "")
  }
  c(out, "### Per-size targets not met", "", if (length(unmet)) unmet else "- none", "")
}

startup_lines <- function(st) {
  if (is.null(st)) return(character())
  m <- st$median
  ratio <- if (!is.null(m[["vantorq"]]) && !is.null(m[["peer"]])) m[["vantorq"]] / m[["peer"]] else NA_real_
  np <- st$numpy_vantorq / st$numpy_python
  c("## Start-up", "",
    sprintf("Medians of %d fresh processes each, alternating (load average at the end: %s):", st$runs, st$load), "",
    sprintf("- `Rscript -e '%s'` (plain R): %s", st$scripts$plain, fmt_time(m[["plain"]])),
    if (!is.null(m[["vantorq"]])) sprintf("- Vantorq, `%s`: %s", st$scripts$vantorq, fmt_time(m[["vantorq"]])),
    if (!is.null(m[["peer"]])) sprintf("- the peer, `%s`: %s", st$scripts$peer, fmt_time(m[["peer"]])),
    sprintf("- Vantorq/peer: %s (target ≤ 0.3: %s)", fmt_ratio(ratio), met_of(ratio, 0.3)),
    sprintf("- a first `import numpy` through the package (timed in Python): %s; in plain `/usr/bin/python3`: %s; ratio %s (target ≤ 1.1: %s)",
            fmt_time(st$numpy_vantorq), fmt_time(st$numpy_python), fmt_ratio(np), met_of(np, 1.1)),
    "")
}
