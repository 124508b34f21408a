# Values sent from R pickle, copy and travel to other processes as
# themselves: back in R they are what the original gives.

pickle_cases <- list(
  "named integer vector" = c(a = 1L, b = NA, c = 3L),
  "logical with NA" = c(TRUE, NA, FALSE),
  "double scalar" = 2.5,
  "strings" = c("x", NA, "\u00e9t\u00e9"),
  "factor" = factor(c("lo", "hi", "lo")),
  "double matrix with dimnames" = matrix(c(1.5, 2, 3, 4, 5, 6), 2,
                                         dimnames = list(c("r", "s"), c("a", "b", "c"))),
  "character matrix" = matrix(letters[1:4], 2),
  "integer 3-d array" = array(1:24, 2:4),
  "data frame with row names" = data.frame(u = c(1L, NA), v = c("p", "q"), row.names = c("k", "l")),
  "nested list" = list(1L, "a", list(x = TRUE, y = c(1, 2))),
  "tuple hint" = as_tuple(list(1L, "a")),
  "sparse triplets" = Vantorq:::vq_as_triplets(matrix(c(0, 1.5, 0, 2), 2))
)

test_that("a pickle or deep-copy round trip gives back what the original gives", {
  connect_python()
  vq_run("import pickle as pk_pickle, copy as pk_copy")
  for (name in names(pickle_cases)) {
    vq_set("pk_value", pickle_cases[[name]])
    want <- vq_get("pk_value")
    for (expr in c(sprintf("pk_pickle.loads(pk_pickle.dumps(pk_value, %d))", c(0L, 2L, 5L)),
                   "pk_copy.deepcopy(pk_value)", "pk_copy.copy(pk_value)")) {
      expect_identical(vq_eval(expr), want, info = paste(name, expr))
    }
    expect_identical(vq_eval("type(pk_pickle.loads(pk_pickle.dumps(pk_value))) is type(pk_value)"),
                     TRUE, info = name)
  }
})

test_that("multiprocessing pools, process executors and joblib carry values sent from R", {
  skip_if_no_python()
  res <- run_child({
    vq_connect()
    vq_set("pk_values", unname(cases))
    vq_run(paste(
      "import copy, multiprocessing",
      "pk_back = {}",
      "for method in ('fork', 'spawn'):",
      "    with multiprocessing.get_context(method).Pool(2) as pool:",
      "        pk_back[method] = pool.map(copy.deepcopy, pk_values)",
      "import concurrent.futures",
      "# left running: R's exit must still stop its workers and end",
      "pk_executor = concurrent.futures.ProcessPoolExecutor(2)",
      "pk_back['futures'] = list(pk_executor.map(copy.deepcopy, pk_values))",
      "try:",
      "    import joblib",
      "except ImportError:",
      "    pass",
      "else:",
      "    pk_back['joblib'] = joblib.Parallel(n_jobs=2)(",
      "        joblib.delayed(copy.deepcopy)(v) for v in pk_values)",
      sep = "\n"))
    list(want = vq_get("pk_values"), back = vq_get("pk_back"))
  }, cases = pickle_cases, timeout = 100)
  expect_identical(res$status, 0L, info = paste(res$stderr, collapse = "\n"))
  back <- res$result$back
  expect_true(all(c("fork", "spawn", "futures") %in% names(back)))
  for (method in names(back)) {
    for (i in seq_along(pickle_cases)) {
      expect_identical(back[[method]][[i]], res$result$want[[i]],
                       info = paste(method, names(pickle_cases)[[i]]))
    }
  }
})
