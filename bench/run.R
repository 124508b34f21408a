# Runs the benchmark suite: every workload with Vantorq and with the peer
# bridge (bench/peer.R), each bridge in its own long-lived R process, one
# workload at a time alternating between the two, and writes
# bench/RESULTS.md.  Usage (from the package root): Rscript bench/run.R
# Environment: VQ_BENCH_MIN_TIME (seconds per expression, default 0.5),
# VQ_BENCH_ONLY (a regular expression selecting workloads),
# VQ_BENCH_OUT (output file, default bench/RESULTS.md), VQ_BENCH_PARTS
# (which parts run: "workloads,sizes,startup" by default), VQ_BENCH_MAX_N
# (largest size of the per-size rows, default 1e7), VQ_BENCH_SIZES_ONLY (a
# regular expression selecting per-size rows), VQ_BENCH_BRIDGES (which
# bridges run: "vantorq,peer" by default), VQ_BENCH_STARTUP_RUNS
# (fresh processes per start-up measurement, default 10).  VQ_BENCH_QUICK=1
# is a quick pass for iterating on single rows: 0.1 s per expression, sizes
# up to 1e5, 3 fresh processes per start-up measurement (each of these
# still set by its own variable when given).

bench_dir <- local({
  arg <- grep("^--file=", commandArgs(trailingOnly = FALSE), value = TRUE)
  normalizePath(if (length(arg)) dirname(sub("^--file=", "", arg[[1]])) else "bench")
})
if (Sys.getenv("VQ_BENCH_QUICK") == "1") {
  for (v in list(c("VQ_BENCH_MIN_TIME", "0.1"), c("VQ_BENCH_MAX_N", "1e5"), c("VQ_BENCH_STARTUP_RUNS", "3")))
    if (!nzchar(Sys.getenv(v[[1]]))) do.call(Sys.setenv, stats::setNames(list(v[[2]]), v[[1]]))
}
source(file.path(bench_dir, "common.R"))
source(file.path(bench_dir, "sizes.R"))
source(file.path(bench_dir, "report.R"))
parts <- strsplit(Sys.getenv("VQ_BENCH_PARTS", "workloads,sizes,startup"), ",")[[1]]

only <- Sys.getenv("VQ_BENCH_ONLY", "")
names_run <- if (nzchar(only)) grep(only, WORKLOAD_NAMES, value = TRUE) else WORKLOAD_NAMES
out_file <- Sys.getenv("VQ_BENCH_OUT", file.path(bench_dir, "RESULTS.md"))

# The plain-copy reference and the floors, compiled for this machine.
build_dir <- tempfile("vq-bench-")
dir.create(build_dir)
compile_c <- function(name) {
  invisible(file.copy(file.path(bench_dir, paste0(name, ".c")), build_dir))
  lib <- file.path(build_dir, paste0(name, .Platform$dynlib.ext))
  status <- system2(file.path(R.home("bin"), "R"),
                    c("CMD", "SHLIB", "-o", shQuote(lib), shQuote(file.path(build_dir, paste0(name, ".c")))),
                    stdout = FALSE, stderr = FALSE)
  if (status != 0) stop(sprintf("could not compile bench/%s.c", name))
  lib
}
memcpy_lib <- compile_c("memcpy")
floor_lib <- compile_c("floor")

start_bridge <- function(file) {
  s <- callr::r_session$new(wait = TRUE)
  info <- s$run(function(dir, file) {
    source(file.path(dir, "common.R"))
    source(file.path(dir, "sizes.R"))
    source(file.path(dir, "data.R"))
    source(file.path(dir, file))
    bridge_setup(dir)
  }, list(bench_dir, file))
  list(session = s, info = info)
}

bridges <- strsplit(Sys.getenv("VQ_BENCH_BRIDGES", "vantorq,peer"), ",")[[1]]
skipped <- list(session = NULL, info = list(version = "not run", python = "", python_version = ""))
cat("starting the Vantorq process\n")
vq <- if ("vantorq" %in% bridges) start_bridge("vantorq.R") else skipped
if (!is.null(vq$session)) vq$session$run(function(lib) floor_setup(lib), list(floor_lib))
cat("starting the peer process\n")
peer <- if ("peer" %in% bridges) start_bridge("peer.R") else skipped
run_in <- function(b, name) {
  if (is.null(b$session)) return(list(name = name, error = "bridge not run"))
  b$session$run(function(n) run_workload(n), list(name))
}

results <- list()
if (!"workloads" %in% parts) names_run <- character()
for (name in names_run) {
  cat(sprintf("%-32s", name))
  r_vq <- run_in(vq, name)
  r_peer <- run_in(peer, name)
  r_floor <- if (is.null(vq$session)) NULL else vq$session$run(function(n) run_floor(n), list(name))
  results[[name]] <- list(vantorq = r_vq, peer = r_peer, floor = r_floor)
  cat(sprintf(" Vantorq %10s   peer %10s   floor %10s\n", fmt_time(r_vq$median),
              fmt_time(r_peer$median), fmt_time(r_floor$median)))
}
refs <- if (is.null(vq$session)) list() else
  c(vq$session$run(function(lib) bench_references(lib), list(memcpy_lib)),
    list(gil = vq$session$run(function() gil_references())))

# The per-size rows: for each size, the data made in both processes, then
# each conversion in the Vantorq process, the peer's and the floor; for
# n >= 1e6 the peak memory of one conversion in the Vantorq process.
size_results <- list()
max_n <- as.numeric(Sys.getenv("VQ_BENCH_MAX_N", "1e7"))
sizes_only <- Sys.getenv("VQ_BENCH_SIZES_ONLY", "")
rows_run <- names(SIZE_ROWS)
if (nzchar(sizes_only)) rows_run <- grep(sizes_only, rows_run, value = TRUE)
if ("sizes" %in% parts) for (n in SIZES[SIZES <= max_n]) {
  rows <- Filter(function(r) n <= SIZE_ROWS[[r]]$max_n, rows_run)
  if (!length(rows)) next
  for (b in list(vq, peer)) if (!is.null(b$session)) b$session$run(function(n) sizes_setup(n), list(n))
  if (!is.null(vq$session)) vq$session$run(function(n) size_floor_bind(n), list(n))
  for (name in rows) {
    cat(sprintf("%-20s n = %-8g", name, n))
    r <- list(n = n,
              vantorq = if (is.null(vq$session)) NULL else vq$session$run(function(x) run_size(x), list(name)),
              peer = if (is.null(peer$session)) NULL else peer$session$run(function(x) run_size(x), list(name)),
              floor = if (is.null(vq$session)) NULL else vq$session$run(function(x) run_size_floor(x), list(name)))
    if (n >= 1e6 && !is.null(vq$session))
      r$memory <- tryCatch(vq$session$run(function(x) memory_of(x), list(name)),
                           error = function(e) list(error = conditionMessage(e)))
    size_results[[name]][[format(n, scientific = TRUE)]] <- r
    cat(sprintf(" Vantorq %10s   peer %10s   floor %10s\n", fmt_time(r$vantorq$median),
                fmt_time(r$peer$median), fmt_time(r$floor$median)))
  }
}
for (b in list(vq, peer)) if (!is.null(b$session)) b$session$run(function() sizes_clear())
for (b in list(vq, peer)) if (!is.null(b$session)) b$session$close()

# Start-up: fresh R processes, alternating between the bridges.
startup <- NULL
if ("startup" %in% parts) {
  cat("start-up\n")
  startup <- measure_startup(bench_dir, as.integer(Sys.getenv("VQ_BENCH_STARTUP_RUNS", "10")), bridges)
}

write_results(out_file, results, refs, vq$info, peer$info, file.path(bench_dir, "bounds.md"),
              size_results, startup)
cat("wrote", out_file, "\n")

# Peak memory of whole processes beside the peer: a script and a report of
# its own (bench/memory.R writes bench/MEMORY.md); the "memory" part, run by
# default.
if ("memory" %in% parts || !nzchar(Sys.getenv("VQ_BENCH_PARTS"))) {
  cat("peak memory\n")
  system2(file.path(R.home("bin"), "Rscript"), shQuote(file.path(bench_dir, "memory.R")))
}
