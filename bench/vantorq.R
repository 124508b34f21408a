# The Vantorq side of the benchmarks, through the package's user API.

bridge_label <- "Vantorq"

bridge_setup <- function(bench_dir) {
  suppressPackageStartupMessages(library(Vantorq))
  vq_connect("/usr/bin/python3")
  vq_run(readLines(file.path(bench_dir, "setup.py")))
  list2env(bench_r_data(), globalenv())
  assign("f", vq_get("f", convert = FALSE), globalenv())
  assign("g", vq_get("g", convert = FALSE), globalenv())
  # Type hints are attributes: set once, outside the timed expressions
  # (setting one on a shared vector copies it, as any attribute change does).
  assign("xn", as_numpy(x), globalenv())
  assign("mn", as_numpy(m), globalenv())
  assign("dfp", as_pandas(df), globalenv())
  info <- vq_info()
  list(bridge = bridge_label, version = as.character(utils::packageVersion("Vantorq")),
       python = info$executable, python_version = sub(" .*", "", sub("\n.*", "", info$version)))
}

WORKLOADS <- list(
  call_overhead = list(
    variants = list(`vq_call(f)` = quote(vq_call(f))),
    extras = list(`f() (the held callable itself)` = quote(f()))),
  call_1arg_scalar = list(
    variants = list(`vq_call(g, 1.5)` = quote(vq_call(g, 1.5))),
    extras = list(`g(1.5) (the held callable itself)` = quote(g(1.5)))),
  eval_overhead = list(variants = list(vq_eval = quote(vq_eval("1+1")))),
  run_overhead = list(variants = list(vq_run = quote(vq_run("x = 1")))),
  dbl_vec_to_py_1e6 = list(variants = list(`vq_set(as_numpy(x))` = quote(vq_set("x", xn)))),
  dbl_vec_to_py_list_1e6 = list(variants = list(`vq_set(x) (Vantorq.vector)` = quote(vq_set("x", x)))),
  dbl_list_to_r_1e6 = list(variants = list(vq_get = quote(vq_get("l")))),
  int_list_to_r_1e6 = list(variants = list(vq_get = quote(vq_get("il")))),
  chr_vec_to_py_1e5 = list(variants = list(`vq_set (Vantorq.vector)` = quote(vq_set("s", chr)))),
  str_list_to_r_1e5 = list(variants = list(vq_get = quote(vq_get("sl")))),
  dbl_matrix_to_numpy_1000x1000 = list(variants = list(`vq_set(as_numpy(m))` = quote(vq_set("m", mn)))),
  numpy_to_r_matrix_1000x1000 = list(variants = list(vq_get = quote(vq_get("a")))),
  df_to_pandas_1e5x10 = list(variants = list(`vq_set(as_pandas(df))` = quote(vq_set("df", dfp)))),
  pandas_to_df_1e5x10 = list(variants = list(vq_get = quote(vq_get("pdf")))),
  nested_list_to_py_1e4 = list(variants = list(vq_set = quote(vq_set("nl", nested)))),
  dict_list_to_r_1e4 = list(variants = list(vq_get = quote(vq_get("dl")))),
  sparse_to_scipy = list(variants = list(
    `vq_set(as_scipy(m, "csc"))` = quote(vq_set("sp", as_scipy(sparse, "csc"))))),
  scipy_to_sparse = list(variants = list(vq_get = quote(vq_get("spy")))),
  dbl_vec_numpy_roundtrip_1e6 = list(variants = list(
    `vq_set(as_numpy(x)), then vq_get` = quote({ vq_set("xr", xn); vq_get("xr") })))
)

# Reference measurements made in this process: the plain copy of 8e6
# bytes into touched memory, an allocation of a new R vector plus the
# copy, the cost of one closing run (PyRun_SimpleString("\n")) and of one
# take and give-up of the interpreter's lock.
bench_references <- function(memcpy_lib) {
  dyn.load(memcpy_lib)
  assign("copy_src", runif(1e6), globalenv())
  assign("copy_dst", runif(1e6), globalenv())  # touched
  copy <- measure(quote(.Call("bench_memcpy", copy_dst, copy_src, PACKAGE = "memcpy")))
  alloc <- measure(quote(.Call("bench_alloc_copy", copy_src, PACKAGE = "memcpy")))
  vq_run(c(
    "import ctypes as _c, timeit as _t",
    "_api = _c.pythonapi",
    "_api.PyRun_SimpleString.argtypes = [_c.c_char_p]",
    "_n = 100000",
    "_run = min(_t.repeat(lambda: _api.PyRun_SimpleString(b'\\n'), number=_n, repeat=5)) / _n",
    "_base = min(_t.repeat(lambda: _api.Py_IsInitialized(), number=_n, repeat=5)) / _n",
    "closing_run_seconds = _run - _base",
    "del _c, _t, _api, _n, _run, _base"))
  # Taking and giving up the interpreter's lock, 1000 times, from R's top
  # level (where every entry point starts).
  lock <- measure(quote(.Call("bench_lock_cycle", 1000L, PACKAGE = "memcpy")))
  lock$median <- lock$median / 1000
  list(memcpy = copy, alloc_copy = alloc, closing_run = vq_get("closing_run_seconds"),
       lock_cycle = lock)
}
