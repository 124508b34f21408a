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
  assign("loop_call", py$loop_call, globalenv())
  assign("rf", function(v) v + 1L, globalenv())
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
    `np_array, then py$xr` = quote({ py$xr <- np_array(x); py$xr }))),
  chr_utf8_na_to_py_1e5 = list(variants = list(
    r_to_py = quote(r_to_py(chr_u)), `py$s <-` = quote(py$s <- chr_u))),
  chr_vec_to_py_list_hint_1e5 = list(variants = list(
    r_to_py = quote(r_to_py(chr)), `py$s <-` = quote(py$s <- chr))),
  df_str_to_pandas_1e5x10 = list(variants = list(
    r_to_py = quote(r_to_py(df_str)), `py$df <-` = quote(py$df <- df_str))),
  pandas_str_to_df_1e5x10 = list(variants = list(`py$pdf_str` = quote(py$pdf_str))),
  df_classes_to_pandas_1e6 = list(variants = list(
    r_to_py = quote(r_to_py(df5)), `py$df <-` = quote(py$df <- df5))),
  pandas_classes_to_df_1e6 = list(variants = list(`py$pdf5` = quote(py$pdf5))),
  factor_to_categorical_1e6 = list(variants = list(
    r_to_py = quote(r_to_py(df_fac)), `py$df <-` = quote(py$df <- df_fac))),
  categorical_to_factor_1e6 = list(variants = list(`py$pdf_cat` = quote(py$pdf_cat))),
  iterate_generator_1e5 = list(variants = list(
    `iterate(gen, f)` = quote(iterate(py_eval("gen(100000)"), rf)))),
  r_callback_loop_1e5 = list(variants = list(
    `loop_call(f, 1e5) (f converted by the peer)` = quote(loop_call(rf, 100000L)))),
  class_lookup_no_methods = list(variants = list(`py$small_arr` = quote(py$small_arr)))
)

# The per-size rows (bench/sizes.R).
bridge_run_python <- function(code) py_run_string(code)
bridge_python_value <- function(code) py_eval(code)
SIZE_EXPRS <- list(
  dbl_vec_to_py = quote(py$z_o <- z_x),
  int_vec_to_py = quote(py$z_o <- z_ix),
  chr_vec_to_py = quote(py$z_o <- z_chr),
  vec_to_numpy = quote(py$z_o <- np_array(z_x)),
  named_list_to_py = quote(py$z_o <- z_nl),
  records_to_py = quote(py$z_o <- z_rec),
  df_to_pandas = quote(py$z_o <- z_df),
  dbl_list_to_r = quote(py$z_l),
  int_list_to_r = quote(py$z_il),
  str_list_to_r = quote(py$z_sl),
  numpy_to_r = quote(py$z_v),
  dict_to_r = quote(py$z_d),
  dict_list_to_r = quote(py$z_dl),
  pandas_to_df = quote(py$z_pdf)
)
sizes_hints <- function() invisible(TRUE)

# Start-up in a fresh R process: the script each measurement runs.
STARTUP_SCRIPT <- sprintf('suppressPackageStartupMessages(library(%s)); use_python("/usr/bin/python3", required = TRUE); invisible(py_eval("1"))', peer_package)
