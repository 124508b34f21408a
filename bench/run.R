# Runs the benchmark suite: every workload with Vantorq and with the peer
# bridge (bench/peer.R), each bridge in its own long-lived R process, one
# workload at a time alternating between the two, and writes
# bench/RESULTS.md.  Usage (from the package root): Rscript bench/run.R
# Environment: VQ_BENCH_MIN_TIME (seconds per expression, default 0.5),
# VQ_BENCH_ONLY (a regular expression selecting workloads),
# VQ_BENCH_OUT (output file, default bench/RESULTS.md).

bench_dir <- local({
  arg <- grep("^--file=", commandArgs(trailingOnly = FALSE), value = TRUE)
  normalizePath(if (length(arg)) dirname(sub("^--file=", "", arg[[1]])) else "bench")
})
source(file.path(bench_dir, "common.R"))
source(file.path(bench_dir, "report.R"))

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
for (b in list(vq, peer)) if (!is.null(b$session)) b$session$close()

write_results(out_file, results, refs, vq$info, peer$info, file.path(bench_dir, "bounds.md"))
cat("wrote", out_file, "\n")
