# The peer bridge, measured as a black box.  Used only by the benchmarks;
# the Vantorq package never depends on it.

peer_package <- "reticulate"
bridge_label <- "peer"

bridge_setup <- function(bench_dir) {
  suppressPackageStartupMessages(library(peer_package, character.only = TRUE))
  use_python("/usr/bin/python3", required = TRUE)
  py_run_file(file.path(bench_dir, "setup.py"))
  list2env(bench_r_data(), globalenv())
  main_noconv <- import_main(convert = FALSE)
  assign("f", py$f, globalenv())
  assign("g", py$g, globalenv())
  assign("f_noconv", main_noconv$f, globalenv())
  assign("g_noconv", main_noconv$g, globalenv())
  cfg <- py_config()
  list(bridge = bridge_label, version = as.character(utils::packageVersion(peer_package)),
       python = cfg$python, python_version = as.character(cfg$version))
}

WORKLOADS <- list(
  call_overhead = list(
    variants = list(`py$f (converts)` = quote(f())),
    extras = list(`convert = FALSE function (result not converted)` = quote(f_noconv()))),
  call_1arg_scalar = list(
    variants = list(`py$g (converts)` = quote(g(1.5))),
    extras = list(`convert = FALSE function (result not converted)` = quote(g_noconv(1.5)))),
  eval_overhead = list(variants = list(py_eval = quote(py_eval("1+1")))),
  run_overhead = list(variants = list(
    py_run_string = quote(py_run_string("x = 1")),
    `py_run_string(convert = FALSE)` = quote(py_run_string("x = 1", convert = FALSE)))),
  dbl_vec_to_py_1e6 = list(
    variants = list(r_to_py = quote(r_to_py(x)), `py$x <-` = quote(py$x <- x)),
    extras = list(`np_array (numpy array)` = quote(np_array(x)))),
  dbl_vec_to_py_list_1e6 = list(variants = list(
    r_to_py = quote(r_to_py(x)), `py$x <-` = quote(py$x <- x))),
  dbl_list_to_r_1e6 = list(variants = list(`py$l` = quote(py$l))),
  int_list_to_r_1e6 = list(variants = list(`py$il` = quote(py$il))),
  chr_vec_to_py_1e5 = list(variants = list(
    r_to_py = quote(r_to_py(chr)), `py$s <-` = quote(py$s <- chr))),
  str_list_to_r_1e5 = list(variants = list(`py$sl` = quote(py$sl))),
  dbl_matrix_to_numpy_1000x1000 = list(variants = list(
    r_to_py = quote(r_to_py(m)), `py$m <-` = quote(py$m <- m))),
  numpy_to_r_matrix_1000x1000 = list(variants = list(`py$a` = quote(py$a))),
  numpy_vec_to_r_1e6 = list(variants = list(`py$v` = quote(py$v))),
  numpy_readonly_vec_to_r_1e6 = list(variants = list(`py$vro` = quote(py$vro))),
  df_to_pandas_1e5x10 = list(variants = list(
    r_to_py = quote(r_to_py(df)), `py$df <-` = quote(py$df <- df))),
  pandas_to_df_1e5x10 = list(variants = list(`py$pdf` = quote(py$pdf))),
  nested_list_to_py_1e4 = list(variants = list(
    r_to_py = quote(r_to_py(nested)), `py$nl <-` = quote(py$nl <- nested))),
  dict_list_to_r_1e4 = list(variants = list(`py$dl` = quote(py$dl))),
  sparse_to_scipy = list(variants = list(
    r_to_py = quote(r_to_py(sparse)), `py$sp <-` = quote(py$sp <- sparse))),
  scipy_to_sparse = list(variants = list(`py$spy` = quote(py$spy))),
  dbl_vec_numpy_roundtrip_1e6 = list(variants = list(
    `np_array, then py$xr` = quote({ py$xr <- np_array(x); py$xr })))
)
