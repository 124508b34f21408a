# R objects standing for Python objects belong to the interpreter that
# made them: restored from a file, copied from another process, or used
# after vq_close(), they are refused with an error (never another object,
# never a crash).

# Every test here needs the test Python.
skip_if_no_python()

# Every way the R interface uses a held object, as child code over `x` (an
# object) and `f` (a callable); each gives the message of its error.
uses <- quote(list(
  print = error_of(print(x)),
  format = error_of(format(x)),
  dollar = error_of(x$keys),
  item = error_of(x["secret"]),
  assign_item = error_of(x["k"] <- 1),
  assign_attr = error_of(x$k <- 1),
  length = error_of(length(x)),
  names = error_of(names(x)),
  to_r = error_of(vq_to_r(x)),
  as_argument = error_of(Vantorq::vq_call("len", x)),
  in_a_list = error_of(Vantorq::vq_call("len", list(1, x))),
  set_global = error_of(vq_set("copied", x)),
  set_target = error_of(vq_set("k", 1, target = x)),
  call = error_of(f(list(1, 2))),
  vq_call = error_of(Vantorq::vq_call(f, list(1, 2)))
))

expect_all_refused <- function(messages, pattern, label) {
  for (use in names(messages))
    expect_match(messages[[use]], pattern, fixed = TRUE, label = paste(label, use))
}

test_that("objects saved in one process and read in another are refused there", {
  file <- tempfile("held-", fileext = ".rds")
  image <- tempfile("held-", fileext = ".RData")
  on.exit(unlink(c(file, image)))
  expect_child_ok(run_child({
    vq_connect()
    x <- vq_eval("{'secret': 42}", convert = FALSE)
    f <- vq_eval("len")
    saveRDS(list(x = x, f = f), file)
    save(x, f, file = image)
    TRUE
  }, file = file, image = image))
  res <- expect_child_ok(run_child({
    vq_connect()
    # Objects of its own, so the restored ids name something here.
    own <- lapply(1:5, function(i) vq_eval(sprintf("{'secret': %d}", -i), convert = FALSE))
    own_f <- vq_eval("sorted")
    saved <- readRDS(file)
    x <- saved$x
    f <- saved$f
    from_rds <- eval(uses)
    rm(x, f)
    load(image)
    from_image <- eval(uses)
    list(rds = from_rds, image = from_image, own = vq_to_r(own[[1]]),
         leaked = vq_eval("'copied' in globals() or any(isinstance(v, dict) and v.get('k') == 1 for v in __R__.namespace.values())"))
  }, file = file, image = image, uses = uses))
  expect_all_refused(res$rds, "belongs to another session", "readRDS")
  expect_all_refused(res$image, "belongs to another session", "load")
  # The objects of the reading process are untouched.
  expect_identical(res$own, list(secret = -1L))
  expect_false(res$leaked)
})

test_that("objects restored in their own session are refused too, the originals keep working", {
  res <- expect_child_ok(run_child({
    vq_connect()
    x0 <- vq_eval("{'secret': 42}", convert = FALSE)
    f0 <- vq_eval("len")
    file <- tempfile()
    saveRDS(list(x0, f0), file)
    restored <- readRDS(file)
    x <- restored[[1]]
    f <- restored[[2]]
    list(restored = eval(uses), original = list(vq_to_r(x0), f0(list(1, 2)), x0["secret"]))
  }, uses = uses))
  expect_all_refused(res$restored, "belongs to another session", "same session")
  expect_identical(res$original, list(list(secret = 42L), 2L, 42L))
})

test_that("objects used after vq_close() say the interpreter was closed", {
  res <- expect_child_ok(run_child({
    vq_connect()
    x <- vq_eval("{'secret': 42}", convert = FALSE)
    f <- vq_eval("len")
    vq_close()
    out <- eval(uses)
    rm(x, f)
    invisible(gc())  # their finalizers leave the closed interpreter alone
    out
  }, uses = uses))
  for (use in names(res)) {
    expect_match(res[[use]], "closed with vq_close()", fixed = TRUE, label = use)
    expect_false(grepl("belongs to another session", res[[use]]), label = use)
  }
})
