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
  assign("spyh", vq_get("spy", convert = FALSE), globalenv())
  assign("chr_l", vq_hint(chr, "list"), globalenv())
  assign("dfsp", as_pandas(df_str), globalenv())
  assign("df5p", as_pandas(df5), globalenv())
  assign("dffp", as_pandas(df_fac), globalenv())
  assign("loop_call", vq_get("loop_call", convert = FALSE), globalenv())
  assign("rf", function(v) v + 1L, globalenv())
  info <- vq_info()
  list(bridge = bridge_label, version = as.character(utils::packageVersion("Vantorq")),
       python = info$executable, python_version = sub(" .*", "", sub("\n.*", "", info$version)))
}

WORKLOADS <- list(
  call_overhead = list(
    variants = list(`f() (the held callable)` = quote(f())),
    extras = list(`vq_call(f)` = quote(vq_call(f)),
                  `vq_call("f") (by name)` = quote(vq_call("f")))),
  call_1arg_scalar = list(
    variants = list(`g(1.5) (the held callable)` = quote(g(1.5))),
    extras = list(`vq_call(g, 1.5)` = quote(vq_call(g, 1.5)))),
  eval_overhead = list(variants = list(vq_eval = quote(vq_eval("1+1")))),
  # (vq_get("l") and the like are evaluations too: one compiled text each)
  run_overhead = list(variants = list(vq_run = quote(vq_run("x = 1")))),
  dbl_vec_to_py_1e6 = list(variants = list(`vq_set(as_numpy(x))` = quote(vq_set("x", xn)))),
  dbl_vec_to_py_list_1e6 = list(variants = list(`vq_set(x) (Vantorq.vector)` = quote(vq_set("x", x)))),
  dbl_list_to_r_1e6 = list(variants = list(vq_get = quote(vq_get("l")))),
  int_list_to_r_1e6 = list(variants = list(vq_get = quote(vq_get("il")))),
  chr_vec_to_py_1e5 = list(variants = list(`vq_set (Vantorq.vector)` = quote(vq_set("s", chr)))),
  str_list_to_r_1e5 = list(variants = list(vq_get = quote(vq_get("sl")))),
  dbl_matrix_to_numpy_1000x1000 = list(variants = list(`vq_set(as_numpy(m))` = quote(vq_set("m", mn)))),
  numpy_to_r_matrix_1000x1000 = list(variants = list(vq_get = quote(vq_get("a")))),
  numpy_vec_to_r_1e6 = list(variants = list(vq_get = quote(vq_get("v")))),
  numpy_readonly_vec_to_r_1e6 = list(variants = list(vq_get = quote(vq_get("vro")))),
  df_to_pandas_1e5x10 = list(variants = list(`vq_set(as_pandas(df))` = quote(vq_set("df", dfp)))),
  pandas_to_df_1e5x10 = list(variants = list(vq_get = quote(vq_get("pdf")))),
  nested_list_to_py_1e4 = list(variants = list(vq_set = quote(vq_set("nl", nested)))),
  dict_list_to_r_1e4 = list(variants = list(vq_get = quote(vq_get("dl")))),
  sparse_to_scipy = list(variants = list(
    `vq_set(m) (the dgCMatrix itself)` = quote(vq_set("sp", sparse))),
    extras = list(`vq_set(as_scipy(m, "csc")) (through triplets)` =
                    quote(vq_set("sp", as_scipy(sparse, "csc"))))),
  scipy_to_sparse = list(variants = list(vq_get = quote(vq_get("spy"))),
                         extras = list(`as_dgCMatrix() of the held matrix` = quote(as_dgCMatrix(spyh)))),
  dbl_vec_numpy_roundtrip_1e6 = list(variants = list(
    `vq_set(as_numpy(x)), then vq_get` = quote({ vq_set("xr", xn); vq_get("xr") }))),
  chr_utf8_na_to_py_1e5 = list(variants = list(`vq_set (Vantorq.vector)` = quote(vq_set("s", chr_u)))),
  chr_vec_to_py_list_hint_1e5 = list(variants = list(`vq_set(vq_hint(chr, "list"))` = quote(vq_set("s", chr_l)))),
  df_str_to_pandas_1e5x10 = list(variants = list(`vq_set(as_pandas(df))` = quote(vq_set("df", dfsp)))),
  pandas_str_to_df_1e5x10 = list(variants = list(vq_get = quote(vq_get("pdf_str")))),
  df_classes_to_pandas_1e6 = list(variants = list(`vq_set(as_pandas(df))` = quote(vq_set("df", df5p)))),
  pandas_classes_to_df_1e6 = list(variants = list(vq_get = quote(vq_get("pdf5")))),
  factor_to_categorical_1e6 = list(variants = list(`vq_set(as_pandas(df))` = quote(vq_set("df", dffp)))),
  categorical_to_factor_1e6 = list(variants = list(vq_get = quote(vq_get("pdf_cat")))),
  iterate_generator_1e5 = list(variants = list(
    `vq_iterate(gen, f)` = quote(vq_iterate(vq_eval("gen(100000)", convert = FALSE), rf)))),
  r_callback_loop_1e5 = list(variants = list(
    `vq_call(loop_call, f, 1e5)` = quote(vq_call(loop_call, rf, 100000L)))),
  # A result the library converts natively (a numpy array of 10 doubles)
  # while no vq_to_r() method is defined: the per-type look-up of one, and
  # the same call without it (the path before users' methods applied to
  # such results).
  class_lookup_no_methods = list(
    variants = list(`vq_get (no vq_to_r() methods)` = quote(vq_get("small_arr"))),
    extras = list(`vq_get without the look-up (no entry ".vq_to_r" in the units' table)` =
                    list(expr = quote(vq_get("small_arr")), setup = function() {
                      types <- Vantorq:::py_to_r_types
                      Vantorq:::vq_set_table("py_to_r_types", types[names(types) != ".vq_to_r"])
                      function() Vantorq:::vq_set_table("py_to_r_types", types)
                    })))
)

# The per-size rows (bench/sizes.R).
bridge_run_python <- function(code) vq_run(code)
bridge_python_value <- function(code) vq_eval(code)
SIZE_EXPRS <- list(
  dbl_vec_to_py = quote(vq_set("z_o", z_x)),
  int_vec_to_py = quote(vq_set("z_o", z_ix)),
  chr_vec_to_py = quote(vq_set("z_o", z_chr)),
  vec_to_numpy = quote(vq_set("z_o", z_xn)),
  named_list_to_py = quote(vq_set("z_o", z_nl)),
  records_to_py = quote(vq_set("z_o", z_rec)),
  df_to_pandas = quote(vq_set("z_o", z_dfp)),
  dbl_list_to_r = quote(vq_get("z_l")),
  int_list_to_r = quote(vq_get("z_il")),
  str_list_to_r = quote(vq_get("z_sl")),
  numpy_to_r = quote(vq_get("z_v")),
  dict_to_r = quote(vq_get("z_d")),
  dict_list_to_r = quote(vq_get("z_dl")),
  pandas_to_df = quote(vq_get("z_pdf"))
)
# The hinted forms, made once per size.
sizes_hints <- function() {
  assign("z_xn", as_numpy(z_x), globalenv())
  if (exists("z_df", globalenv())) assign("z_dfp", as_pandas(z_df), globalenv())
  invisible(TRUE)
}

# The floors of the per-size rows, where bench/floor.c has one (the Python
# values are bound to the floor's by size_floor_bind()).
SIZE_FLOORS <- list(
  dbl_vec_to_py = quote(.Call("floor_dbl_vec_to_list", z_x, PACKAGE = "floor")),
  int_vec_to_py = quote(.Call("floor_int_vec_to_list", z_ix, PACKAGE = "floor")),
  chr_vec_to_py = quote(.Call("floor_chr_vec_to_list", z_chr, PACKAGE = "floor")),
  vec_to_numpy = quote(.Call("floor_dbl_vec_to_numpy", z_x, PACKAGE = "floor")),
  named_list_to_py = quote(.Call("floor_named_list_to_dict", z_nl, PACKAGE = "floor")),
  records_to_py = quote(.Call("floor_nested_to_py", z_rec, PACKAGE = "floor")),
  dbl_list_to_r = quote(.Call("floor_dbl_list", PACKAGE = "floor")),
  int_list_to_r = quote(.Call("floor_int_list", PACKAGE = "floor")),
  str_list_to_r = quote(.Call("floor_str_list", PACKAGE = "floor")),
  numpy_to_r = quote(.Call("floor_numpy_vec_copy", 0L, PACKAGE = "floor")),
  dict_to_r = quote(.Call("floor_dict_to_r", PACKAGE = "floor")),
  dict_list_to_r = quote(.Call("floor_dicts_to_r", PACKAGE = "floor")),
  pandas_to_df = quote(.Call("floor_pandas_to_df", "z_pdf", PACKAGE = "floor"))
)
size_floor_bind <- function(n) {
  for (b in list(c("l", "z_l"), c("il", "z_il"), c("sl", "z_sl"), c("v", "z_v")))
    .Call("floor_rebind", b[[1]], b[[2]], PACKAGE = "floor")
  if (n <= 1e6) for (b in list(c("dl", "z_dl"), c("d", "z_d")))
    .Call("floor_rebind", b[[1]], b[[2]], PACKAGE = "floor")
  invisible(TRUE)
}
run_size_floor <- function(name) {
  e <- SIZE_FLOORS[[name]]
  if (is.null(e)) NULL else measure_size(e)
}

# Start-up in a fresh R process: the script each measurement runs.
STARTUP_SCRIPT <- 'suppressPackageStartupMessages(library(Vantorq)); invisible(vq_eval("1"))'
NUMPY_SCRIPT <- paste('suppressPackageStartupMessages(library(Vantorq)); invisible(vq_eval("1"))',
                      'vq_run("import time\\nt0 = time.perf_counter()\\nimport numpy\\nt1 = time.perf_counter()")',
                      'cat(vq_eval("t1 - t0"))', sep = "; ")

# Reference measurements made in this process: the plain copy of 8e6
# bytes into touched memory, an allocation of a new R vector plus the
# copy, and the cost of one closing pass (the code of "\n" run in __main__).
bench_references <- function(memcpy_lib) {
  dyn.load(memcpy_lib)
  assign("copy_src", runif(1e6), globalenv())
  assign("copy_dst", runif(1e6), globalenv())  # touched
  copy <- measure(quote(.Call("bench_memcpy", copy_dst, copy_src, PACKAGE = "memcpy")))
  alloc <- measure(quote(.Call("bench_alloc_copy", copy_src, PACKAGE = "memcpy")))
  closing <- min(vapply(1:5, function(i) .Call("floor_closing_pass_loop", 100000L, PACKAGE = "floor"), 0))
  list(memcpy = copy, alloc_copy = alloc, closing_run = closing)
}

# The floor of each workload (bench/floor.c): the bare R and CPython API
# calls the work cannot avoid, through .Call.  `calls` lists them.
FLOORS <- list(
  call_overhead = list(expr = quote(.Call("floor_call0", PACKAGE = "floor")),
                       calls = "PyObject_Call(f, (), NULL), Py_DecRef, the closing pass"),
  call_1arg_scalar = list(expr = quote(.Call("floor_call1", 1.5, PACKAGE = "floor")),
                          calls = "PyFloat_FromDouble, PyTuple_New, PyTuple_SetItem, PyObject_Call, PyFloat_AsDouble, Py_DecRef x 2, the closing pass, Rf_ScalarReal"),
  eval_overhead = list(expr = quote(.Call("floor_eval", PACKAGE = "floor")),
                       calls = "PyEval_EvalCode of \"1+1\" compiled once, PyLong_AsLong, Py_DecRef, the closing pass, Rf_ScalarInteger"),
  run_overhead = list(expr = quote(.Call("floor_run", PACKAGE = "floor")),
                      calls = "PyEval_EvalCode of \"x = 1\" compiled once, Py_DecRef"),
  dbl_vec_to_py_1e6 = list(expr = quote(.Call("floor_dbl_vec_to_numpy", x, PACKAGE = "floor")),
                           calls = "PyMemoryView_FromMemory over REAL(x), PyTuple_New, PyTuple_SetItem, PyObject_Call(numpy.frombuffer), PyDict_SetItemString, Py_DecRef x 2"),
  dbl_vec_to_py_list_1e6 = list(expr = quote(.Call("floor_dbl_vec_to_list", x, PACKAGE = "floor")),
                                calls = "PyList_New, per element PyFloat_FromDouble + PyList_SetItem, PyDict_SetItemString, Py_DecRef"),
  dbl_list_to_r_1e6 = list(expr = quote(.Call("floor_dbl_list", PACKAGE = "floor")),
                           calls = "Rf_allocVector, the list's items and each float's value read from their memory"),
  int_list_to_r_1e6 = list(expr = quote(.Call("floor_int_list", PACKAGE = "floor")),
                           calls = "Rf_allocVector, the list's items and each int's digits read from their memory (PyLong_AsLong per element where ints are not stored the classic way)"),
  chr_vec_to_py_1e5 = list(expr = quote(.Call("floor_chr_vec_to_list", chr, PACKAGE = "floor")),
                           calls = "PyList_New, per element PyUnicode_FromStringAndSize(CHAR) + PyList_SetItem, PyDict_SetItemString, Py_DecRef"),
  str_list_to_r_1e5 = list(expr = quote(.Call("floor_str_list", PACKAGE = "floor")),
                           calls = "PyList_Size, Rf_allocVector, per element PyList_GetItem + PyUnicode_AsUTF8AndSize + Rf_mkCharLenCE + SET_STRING_ELT"),
  numpy_to_r_matrix_1000x1000 = list(expr = quote(.Call("floor_numpy_matrix", PACKAGE = "floor")),
                                     calls = "PyObject_GetBuffer, Rf_allocMatrix, 32 x 32 blocked transpose, PyBuffer_Release"),
  numpy_vec_to_r_1e6 = list(expr = quote(.Call("floor_numpy_vec_copy", 0L, PACKAGE = "floor")),
                            calls = "PyObject_GetBuffer, Rf_allocVector, memcpy, PyBuffer_Release"),
  numpy_readonly_vec_to_r_1e6 = list(expr = quote(.Call("floor_numpy_vec_copy", 1L, PACKAGE = "floor")),
                                     calls = "PyObject_GetBuffer, Rf_allocVector, memcpy, PyBuffer_Release (the copying floor)"),
  dbl_vec_numpy_roundtrip_1e6 = list(expr = quote({ .Call("floor_dbl_vec_to_numpy", x, PACKAGE = "floor")
                                                    .Call("floor_numpy_vec_copy", 0L, PACKAGE = "floor") }),
                                     calls = "the floors of dbl_vec_to_py_1e6 and of a copy back"),
  chr_utf8_na_to_py_1e5 = list(expr = quote(.Call("floor_chr_vec_to_list", chr_u, PACKAGE = "floor")),
                               calls = "as chr_vec_to_py_1e5 (an NA is made the string \"NA\")"),
  chr_vec_to_py_list_hint_1e5 = list(expr = quote(.Call("floor_chr_vec_to_list", chr, PACKAGE = "floor")),
                                     calls = "as chr_vec_to_py_1e5"),
  pandas_to_df_1e5x10 = list(expr = quote(.Call("floor_pandas_to_df", "pdf", PACKAGE = "floor")),
                             calls = "one Python call for the columns' numpy arrays; per column PyObject_GetBuffer + Rf_allocVector + memcpy (float64, int32) or a loop (bool; Categorical codes, categories by Rf_mkCharLenCE); per str cell PyUnicode_AsUTF8AndSize + Rf_mkCharLenCE + SET_STRING_ELT; names, compact row names, class"),
  pandas_str_to_df_1e5x10 = list(expr = quote(.Call("floor_pandas_to_df", "pdf_str", PACKAGE = "floor")),
                                 calls = "as pandas_to_df_1e5x10"),
  pandas_classes_to_df_1e6 = list(expr = quote(.Call("floor_pandas_to_df", "pdf5", PACKAGE = "floor")),
                                  calls = "as pandas_to_df_1e5x10"),
  df_str_to_pandas_1e5x10 = list(expr = quote(.Call("floor_df_to_pandas", df_str, PACKAGE = "floor")),
                                 calls = "as df_to_pandas_1e5x10"),
  df_to_pandas_1e5x10 = list(expr = quote(.Call("floor_df_to_pandas", df, PACKAGE = "floor")),
                             calls = "per double column numpy.empty + PyObject_GetBuffer + memcpy; per character column numpy.empty(n, 'O') filled with PyUnicode_FromStringAndSize per cell (no memo); PyDict_New, PyDict_SetItem per column, pandas.DataFrame(dict, copy=False)"),
  nested_list_to_py_1e4 = list(expr = quote(.Call("floor_nested_to_py", nested, PACKAGE = "floor")),
                               calls = "PyList_New; per list PyDict_New, per entry PyFloat_FromDouble / PyUnicode_FromStringAndSize / PyBool_FromLong + PyDict_SetItem with keys made once; PyDict_SetItemString"),
  dict_list_to_r_1e4 = list(expr = quote(.Call("floor_dicts_to_r", PACKAGE = "floor")),
                            calls = "Rf_allocVector(VECSXP) per dict, PyDict_Next, per value Rf_ScalarReal / Rf_ScalarLogical / PyUnicode_AsUTF8AndSize + Rf_mkCharLenCE, one names vector shared (Rf_setAttrib)"),
  sparse_to_scipy = list(expr = quote(.Call("floor_dgc_to_scipy", sparse@x, sparse@i, sparse@p, sparse@Dim, PACKAGE = "floor")),
                         calls = "from the dgCMatrix's slots: three numpy copies (numpy.empty + PyObject_GetBuffer + memcpy), scipy.sparse.csc_matrix((x, i, p), shape=)"),
  scipy_to_sparse = list(expr = quote(.Call("floor_scipy_to_stm", PACKAGE = "floor")),
                         calls = "PyObject_GetAttrString of indptr, indices, data, shape; PyObject_GetBuffer x 3; Rf_allocVector of i, j, v and the list; indptr expanded into j; names and class")
)

# Loads the floor library and binds it to the running interpreter.
floor_setup <- function(floor_lib) {
  dyn.load(floor_lib)
  .Call("floor_prepare", vq_info()$library, PACKAGE = "floor")
  invisible(TRUE)
}

run_floor <- function(name) {
  fl <- FLOORS[[name]]
  if (is.null(fl)) return(NULL)
  r <- tryCatch(measure(fl$expr), error = function(e) list(error = conditionMessage(e)))
  r$calls <- fl$calls
  r
}

# The cost of taking the interpreter lock and giving it up again, which
# every call of the library pays: R's main thread holds it only while the
# library runs.  (The floors take and give it too: bench/floor.c.)
gil_references <- function() {
  noop <- measure(quote(.Call("floor_noop", PACKAGE = "floor")))
  pair <- measure(quote(.Call("floor_gil_pair", PACKAGE = "floor")))
  loop <- min(vapply(1:5, function(i) .Call("floor_gil_pair_loop", 1e6L, PACKAGE = "floor"), 0))
  list(noop = noop, pair = pair, loop = loop)
}
