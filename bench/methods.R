# The cost of consulting users' conversion methods (vq_py(), vq_to_r()) on
# calls that have none: the look-ups made per call, against the same calls
# with the look-ups answered at once.  Separate from bench/run.R; usage
# (from the package root, after make install): R_LIBS=.lib Rscript
# bench/methods.R.  Writes bench/METHODS.md (VQ_BENCH_OUT to choose).
suppressMessages(library(Vantorq))
vq_connect(python = Sys.getenv("VANTORQ_PYTHON", "/usr/bin/python3"))
ns <- asNamespace("Vantorq")
min_time <- as.numeric(Sys.getenv("VQ_BENCH_MIN_TIME", "0.5"))

vq_run("class BenchPlain:\n    pass\nimport numpy as np\nbench_arr = np.arange(10.0)")
held <- vq_eval("BenchPlain()", convert = FALSE)
dates <- rep(list(as.Date("2024-01-01")), 100)
workloads <- list(
  # A result of built-in types only: no look-up at all.
  builtin_result = quote(vq_eval("[1, 2.5, 'a']")),
  # A result holding an object without an R form: one vq_to_r() look-up
  # per type per call.
  object_result = quote(vq_eval("BenchPlain()")),
  object_list_result_100 = quote(vq_eval("[BenchPlain() for _ in range(100)]")),
  # A result the library converts natively: one look-up too.
  numpy_result = quote(vq_get("bench_arr")),
  # Classed R arguments: one vq_py() look-up per classed value.
  date_args_100 = quote(vq_call("len", dates)),
  factor_arg = quote(vq_call("len", factor(c("a", "b"))))
)

measure <- function(expr) {
  m <- bench::mark(eval(expr), min_time = min_time, check = FALSE, filter_gc = FALSE)
  as.numeric(m$median) * 1e6
}
# The look-ups answered at once: vq_py()'s as a cache hit answers "no
# method", vq_to_r()'s left out (the native library looks up nothing
# without the entry ".vq_to_r" of the units' table py_to_r_types).
without_lookups <- function(expr) {
  saved <- list(py = get("vq_py_method_class", ns), types = get("py_to_r_types", ns))
  unlockBinding("vq_py_method_class", ns)
  assign("vq_py_method_class", function(x) NULL, envir = ns)
  ns$vq_set_table("py_to_r_types", saved$types[names(saved$types) != ".vq_to_r"])
  on.exit({
    assign("vq_py_method_class", saved$py, envir = ns)
    lockBinding("vq_py_method_class", ns)
    ns$vq_set_table("py_to_r_types", saved$types)
  })
  measure(expr)
}

rows <- vapply(names(workloads), function(name) {
  with_lookups <- measure(workloads[[name]])
  bare <- without_lookups(workloads[[name]])
  sprintf("| %s | %.1f | %.1f | %.1f |", name, with_lookups, bare, with_lookups - bare)
}, "")
out <- c("# Users' conversion methods: look-up cost on calls without methods", "",
         sprintf("Median times in microseconds (bench::mark, %.1f s per expression); %s.",
                 min_time, format(Sys.time(), "%Y-%m-%d")), "",
         "| workload | with look-ups | look-ups answered at once | look-up cost |",
         "|---|---|---|---|", rows)
writeLines(out, Sys.getenv("VQ_BENCH_OUT", "bench/METHODS.md"))
writeLines(out)
