# Child program of the bad-input matrix (test-core-bad-inputs.R).
#
#   Rscript child-bad-inputs.R JOB.rds OUT.txt
#
# JOB is a list(mode, lib, cases), mode "running" (connect first) or
# "fresh" (never connect); cases is a data frame of entry, nargs, variant,
# pos, bad: call entry point `entry` with its benign arguments (for the
# library function `variant` when the entry point reaches several),
# argument `pos` replaced by the bad value named `bad` (pos 0: all
# arguments benign).
# Writes one line per case to OUT, appended and closed at once so that a
# crash leaves every finished case on record:
#   <case index> TAB error|value TAB <detail>
# and, when every case ran, a last line
#   DONE TAB <pending exceptions> TAB <protect imbalances> TAB <health>
suppressPackageStartupMessages(library(Vantorq))
argv <- commandArgs(trailingOnly = TRUE)
job <- readRDS(argv[[1]])
out <- argv[[2]]
record <- function(...) cat(paste(..., sep = "\t"), "\n", file = out, append = TRUE, sep = "")
# One line of plain ASCII (messages may quote the invalid text they got).
one_line <- function(s) {
  s <- iconv(paste(s, collapse = " "), "UTF-8", "ASCII", sub = "byte")
  if (is.na(s)) s <- "<unprintable>"
  substr(gsub("[\t\r\n]+", " ", s, useBytes = TRUE), 1, 200)
}

# The bad values, by name (helper-bad-values.R, beside this file).
script_dir <- dirname(sub("^--file=", "", grep("^--file=", commandArgs(), value = TRUE)[1]))
source(file.path(script_dir, "helper-bad-values.R"))
bad_values <- make_bad_values()

# Session fixtures: a registered plain object, dict, callable and a spare
# entry, by registry id (0 before connecting, when nothing is registered).
ids <- list(box = 0L, dict = 0L, fun = 0L, spare = 0L)
if (identical(job$mode, "running")) {
  vq_connect()
  vq_run("class VqBox:\n    v = 1\nvq_box = VqBox()\nvq_dict = {'k': 1}\nvq_d = {}")
  id_of <- function(expr) Vantorq:::vq_id(vq_get(expr, convert = FALSE))
  ids <- list(box = id_of("vq_box"), dict = id_of("vq_dict"), fun = id_of("abs"),
              spare = id_of("[1]"))
}

# Arguments that make sense for each entry point; an entry point missing
# here gets 1L in every position.  Entry points that reach several library
# functions by name get the name as `variant`.
benign <- function(entry, nargs, variant = "") {
  lib <- job$lib
  if (nzchar(variant)) {
    service_arg <- switch(variant,
      permute_array_to_numpy = array(1:8, c(2, 2, 2)),
      permute_array_from_numpy = list(values = 1:8, dim = c(2L, 2L, 2L)),
      data_frame_from_list = list(data = list(a = 1:2), rownames = NULL, colnames = "a"),
      data_frame_from_list2 = list(data = list(a = 1:2), rownames = NULL),
      list(data = 1:4, nrow = 2, ncol = 2, dimnames = NULL))
    return(switch(entry,
      Test_r_to_py_with = list(variant, 1:2, "vq_x"),
      Test_r_service = list(variant, service_arg)))
  }
  b <- list(
    r_eval_sexp_string = list("1 + 1"),
    Test_R_eval_1_arg = list("function(x) x", 1),
    Test_permute_array_to_numpy = list(array(1:8, c(2, 2, 2))),
    r_call_function = list("sum", list(1, 2)),
    r_to_py_preprocessing = list(1),
    Test_r_to_py_data_frame = list(data.frame(a = 1:2)),
    py_set_major_version = list(3L),
    py_connect = list(lib, character(0), NULL),
    py_set_program_name = list("/usr/bin/python3"),
    py_set_home = list("/usr"),
    py_initialize = list(0L),
    Test_api_entries_same = list("Py_Initialize", "Py_Initialize"),
    Test_api_entry_is_set = list("Py_Initialize"),
    init_Vantorq_External_References = list(0L, 0L, 0L),
    py_run_simple_string = list("vq_x = 1"),
    py_run_string_single_input = list("1"),
    vq_run_statements = list("vq_x = 1"),
    Vantorq_Run_String = list("1 + 1", 258L, 1L, 0L, 0L, 1L, 1L),
    Test_Python_error = list("message"),
    py_call_obj = list("abs", list(-1), NULL, TRUE, TRUE),
    Test_Py_call_1_arg = list("abs", -1),
    get_py_obj = list("1", TRUE, TRUE),
    r_set_py = list("__main__", "vq_x", 1),
    r_set_py_dict = list("vq_d", "k", 1),
    vq_obj_getattr = list(ids$box, "v", TRUE, TRUE),
    vq_obj_setattr = list(ids$box, "v", 1),
    vq_obj_getitem = list(ids$dict, "k", TRUE, TRUE),
    vq_obj_setitem = list(ids$dict, "k", 1),
    vq_obj_call = list(ids$fun, list(-1), NULL, TRUE, TRUE),
    vq_obj_to_r = list(ids$dict, TRUE),
    vq_obj_dir = list(ids$box),
    vq_obj_repr = list(ids$box),
    vq_obj_str = list(ids$box),
    vq_obj_len = list(ids$dict),
    vq_obj_info = list(ids$box),
    vq_py_register = list(1),
    vq_eval_text = list("1 + 1", TRUE, TRUE),
    set_int_long_flag = list(1L),
    set_character_to_py_unicode_flag = list(1L),
    set_vec_to_list_flag = list(0L),
    vq_registry_drop = list(ids$spare),
    vq_set_handle_wrapper = list(Vantorq:::vq_wrap_handle),
    Test_internal_check_probe = list(0L),
    Test_r_service = list("matrix_from_list_bycol", list(data = 1:4, nrow = 2, ncol = 2, dimnames = NULL)),
    Test_Vantorq_sprintf = list("%d", 1L),
    Test_py_to_r_postprocessing = list(list(values = 1:2, dim = 2L), "array"),
    vq_obj_call_list = list(ids$fun, list(-1), TRUE, TRUE),
    Test_py_get_py_obj = list("1"),
    Test_python_call = list("abs", "(-1,)", NULL),
    Test_Py_call_N = list("abs", 1L, "-1"),
    test_get_container_type = list("[1]"),
    Test_py_to_r = list("[1, 2]", TRUE, TRUE),
    Test_py_to_r__ = list("[1, 2]", TRUE, TRUE),
    Test_py_converter = list("[1, 2]", "py_list_to_r_vec", 13L),
    Test_r_to_py = list(1, "vq_x"),
    Test_r_to_py_tuple = list(list(1), "vq_x"),
    Test_r_to_py_dict = list("a", list(1), "vq_x"),
    Test_r_to_py_list = list(list(1), "vq_x"),
    Test_r_matrix_to_py_list = list(matrix(1:4, 2), "vq_x"),
    Test_r_to_py_with = list("r_to_py", 1:2, "vq_x"),
    Test_Py_Tlist = list(1:2, 13L, "vq_x"),
    set_typehint = list(c(1, 2), "numpy"),
    Test_add_typehint = list(c(1, 2), "numpy"),
    test_r_get_py_object_location = list(structure(list(), class = "Vantorq_Object", name = "x")),
    vq_set_fast_paths = list(TRUE)
  )[[entry]]
  if (is.null(b)) b <- rep(list(1L), nargs)
  stopifnot(length(b) == nargs)
  b
}

muffle <- function(expr) withCallingHandlers(expr, warning = function(w) invokeRestart("muffleWarning"),
                                             message = function(m) invokeRestart("muffleMessage"))
cases <- job$cases
for (i in seq_len(nrow(cases))) {
  cs <- cases[i, ]
  args <- benign(cs$entry, cs$nargs, cs$variant)
  if (cs$pos > 0) args[cs$pos] <- list(bad_values[[cs$bad]])
  res <- tryCatch({
    v <- muffle(utils::capture.output(
      val <- do.call(.Call, c(list(cs$entry), args, list(PACKAGE = "Vantorq")), quote = TRUE)))
    c("value", one_line(class(val)))
  }, error = function(e) c("error", one_line(conditionMessage(e))))
  record(cs$index, res[[1]], res[[2]])
}

# Still usable afterwards?  Put back what the cases may have changed on
# purpose (the options, the handle wrapper), connect when not connected,
# and run Python once more.
health <- tryCatch({
  if (!identical(job$mode, "running")) vq_connect()
  .Call("set_int_long_flag", 1L, PACKAGE = "Vantorq")
  .Call("set_character_to_py_unicode_flag", 1L, PACKAGE = "Vantorq")
  .Call("set_vec_to_list_flag", 0L, PACKAGE = "Vantorq")
  .Call("vq_set_handle_wrapper", Vantorq:::vq_wrap_handle, PACKAGE = "Vantorq")
  if (is.loaded("vq_set_fast_paths", PACKAGE = "Vantorq")) .Call("vq_set_fast_paths", TRUE, PACKAGE = "Vantorq")
  if (!identical(vq_eval("40 + 2"), 42L)) "wrong result" else "ok"
}, error = function(e) one_line(paste("error:", conditionMessage(e))))
# Only the checking build counts them.
checks <- if (is.loaded("vq_internal_checks", PACKAGE = "Vantorq")) .Call("vq_internal_checks", PACKAGE = "Vantorq") else
  c(pending_exceptions = 0L, protect_imbalances = 0L)
record("DONE", checks[["pending_exceptions"]], checks[["protect_imbalances"]], health)
