# The R interface speaks numpy and pandas by default: bare R matrices and
# data frames work with scikit-learn and statsmodels as they are.

test_that("scikit-learn fits, clusters and cross-validates on bare iris columns and matrices", {
  connect_python()
  skip_without_python_modules("sklearn")
  lm <- vq_import("sklearn.linear_model")
  cl <- vq_import("sklearn.cluster")
  ms <- vq_import("sklearn.model_selection")
  X <- iris[, 1:4]
  y <- as.character(iris$Species)
  for (features in list(X, as.matrix(X))) {
    fit <- vq_call(lm$LogisticRegression, max_iter = 1000L, convert = FALSE)
    fit$fit(features, y)
    expect_gt(mean(fit$predict(features) == y), 0.9)
    km <- vq_call(cl$KMeans, n_clusters = 3L, n_init = 10L, random_state = 1L, convert = FALSE)
    labels <- km$fit_predict(features)
    expect_length(labels, 150L)
    expect_setequal(unique(labels), 0:2)
    scores <- ms$cross_val_score(fit, features, y, cv = 5L)
    expect_length(scores, 5L)
    expect_true(all(scores > 0.8))
    parts <- ms$train_test_split(features, y, test_size = 0.2, random_state = 0L)
    expect_length(parts, 4L)
    expect_identical(NROW(parts[[1]]), 120L)
    expect_identical(length(parts[[4]]), 30L)
  }
})

test_that("a statsmodels formula regression on a bare data frame", {
  connect_python()
  skip_without_python_modules("statsmodels")
  smf <- vq_import("statsmodels.formula.api")
  fit <- smf$ols("mpg ~ wt + hp", data = mtcars)$fit()
  want <- coef(stats::lm(mpg ~ wt + hp, data = mtcars))
  expect_equal(unname(fit$params), unname(want), tolerance = 1e-8)
  expect_equal(fit$rsquared, summary(stats::lm(mpg ~ wt + hp, data = mtcars))$r.squared,
               tolerance = 1e-10)
})

test_that("errors say how to get a writable array or how to send numpy and pandas", {
  connect_python()
  skip_without_python_modules("numpy")
  vq_run("def dflt_fill(a):\n    a[0] = 1\n    return a")
  e <- tryCatch(vq_call("dflt_fill", as_numpy(c(5, 6))), error = identity)
  expect_s3_class(e, "builtins.ValueError")
  expect_match(conditionMessage(e), "x.copy() in Python, or send one with vq_np_array() in R",
               fixed = TRUE)
  # With the helper shapes, a TypeError or ValueError points to numpy.
  local_helper_shapes()
  vq_run("def dflt_bad(m):\n    raise TypeError('expected an array')")
  e <- tryCatch(vq_call("dflt_bad", matrix(1:4, 2)), error = identity)
  expect_match(conditionMessage(e), "vq_options(numpy_default = TRUE)", fixed = TRUE)
  e <- tryCatch(vq_call("dflt_bad", 1:4), error = identity)
  expect_false(grepl("numpy_default", conditionMessage(e), fixed = TRUE))
})

test_that("connecting imports neither numpy nor pandas; the first conversion that needs them does", {
  skip_if_no_python()
  res <- run_child({
    vq_connect(python = python)
    before <- vq_eval("[m in __import__('sys').modules for m in ('numpy', 'pandas')]")
    vq_set("dflt_v", c(1, 2))
    after_vector <- vq_eval("[m in __import__('sys').modules for m in ('numpy', 'pandas')]")
    vq_set("dflt_m", matrix(1:4, 2))
    list(before = before, after_vector = after_vector,
         m = vq_eval("type(dflt_m).__module__ + '.' + type(dflt_m).__name__"))
  }, python = test_python())
  expect_identical(res$status, 0L)
  expect_identical(res$result$before, c(FALSE, FALSE))
  expect_identical(res$result$after_vector, c(FALSE, FALSE))
  if (python_has_module("numpy")) expect_identical(res$result$m, "numpy.ndarray")
})

test_that("a data frame keeps its column classes through pandas, in every time zone", {
  skip_if_no_python()
  skip_without_python_modules(c("numpy", "pandas"))
  res <- run_child({
    Sys.setenv(TZ = "Europe/Paris")
    vq_connect(python = python)
    df <- data.frame(i = c(1L, NA, 3L), i2 = 1:3, l = c(TRUE, NA, FALSE), l2 = c(TRUE, FALSE, TRUE),
                     d = c(1.5, NA, 3), s = c("a", NA, "c"),
                     f = factor(c("x", "y", NA), levels = c("y", "x")),
                     o = factor(c("lo", "hi", "lo"), levels = c("lo", "hi"), ordered = TRUE))
    df$lst <- list(1:2, "a", NULL)
    lapply(c("", "America/New_York", "UTC"), function(tz) {
      df$t <- as.POSIXct(c("2024-01-01 12:00:00.25", NA, "2024-06-01 08:30:00"), tz = tz)
      vq_set("dflt_df", df)
      back <- vq_get("dflt_df")
      list(sent = df, back = back, type = vq_eval("type(dflt_df).__name__"),
           zone = vq_eval("str(dflt_df['t'].dt.tz)"))
    })
  }, python = test_python())
  expect_identical(res$status, 0L)
  zones <- c("", "America/New_York", "UTC")
  for (k in seq_along(zones)) {
    r <- res$result[[k]]
    expect_identical(r$type, "DataFrame")
    # The local time zone goes to pandas as that zone, and comes back as "".
    expect_identical(r$zone, if (zones[[k]] == "") "Europe/Paris" else zones[[k]])
    for (n in setdiff(names(r$sent), "t"))
      expect_identical(r$back[[n]], r$sent[[n]], info = paste(zones[[k]], n))
    expect_equal(as.numeric(r$back$t), as.numeric(r$sent$t), tolerance = 1e-6 / 1.7e9)
    expect_identical(attr(r$back$t, "tzone"), zones[[k]])
  }
})
