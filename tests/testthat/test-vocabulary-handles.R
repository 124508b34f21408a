# Python object handles and the registry; locations of "Vantorq_Object"
# objects.

# Every test here needs the test Python.
skip_if_no_python()

located <- function(x) voc_call("test_r_get_py_object_location", x)
vq_object <- function(hash = TRUE) structure(new.env(hash = hash), class = "Vantorq_Object")

test_that("the first handle of a fresh process has id 0, the next id 1", {
  skip_without_test_entries()
  ids <- voc_child(function() {
    library(Vantorq)
    vq_connect()
    a <- .Call("Test_py_get_py_obj", "len", PACKAGE = "Vantorq")
    b <- .Call("Test_py_get_py_obj", "__R__", PACKAGE = "Vantorq")
    c(a$id, b$id)
  })
  expect_identical(ids, c(0L, 1L))
})

test_that("a handle names the object's id, callability and type", {
  skip_without_test_entries()
  vq_run("import types\ndef voc_fun(): pass\nvoc_mod = types")
  cases <- list(
    list("voc_fun", 1L, "function"),
    list("voc_mod", 0L, "module"),
    list("{'a': 1}", 0L, "dict"),
    list("__R__.Vantorq_Error", 1L, "type"),
    list("__R__.Vantorq_Error()", 0L, "Vantorq.error"),
    list("__R__.tlist_int([1])", 0L, "Vantorq.tlist")
  )
  for (case in cases) {
    h <- voc_call("Test_py_get_py_obj", case[[1]])
    expect_s3_class(h, "PythonObject")
    expect_named(h, c("isCallable", "id", "type"))
    expect_identical(h$isCallable, case[[2]], info = case[[1]])
    expect_identical(h$type, case[[3]], info = case[[1]])
    expect_type(h$id, "integer")
  }
})

test_that("each registration makes a new id and registry entry, even for one object", {
  skip_without_test_entries()
  vq_run("voc_same = object()")
  size <- voc_call("vq_registry_size")
  a <- voc_call("Test_py_get_py_obj", "voc_same")
  b <- voc_call("Test_py_get_py_obj", "voc_same")
  expect_identical(b$id, a$id + 1L)
  expect_identical(voc_call("vq_registry_size"), size + 2L)
  expect_identical(voc_py_str(sprintf("%s is voc_same and %s is voc_same",
                                      voc_entry(a), voc_entry(b))), "True")
})

test_that("a registered object lives as long as its registry entry", {
  skip_without_test_entries()
  vq_run("import weakref\nclass VocThing: pass\nvoc_obj = VocThing()\nvoc_ref = weakref.ref(voc_obj)")
  h <- voc_call("Test_py_get_py_obj", "voc_obj")
  vq_run("del voc_obj")
  rm(h)
  gc()
  vq_run("import gc; gc.collect()")
  expect_identical(voc_py_str("voc_ref() is not None"), "True")
  id <- as.integer(voc_py_str("[k for k, v in __R__.namespace.items() if v is voc_ref()][0]"))
  voc_call("vq_registry_drop", id)
  expect_identical(voc_py_str("voc_ref() is None"), "True")
})

test_that("registering before the helper namespace exists fails before anything is stored", {
  skip_without_test_entries()
  res <- expect_child_ok(run_child({
    vq_call("py_set_major_version", 3L)
    vq_call("py_connect", lib, character(0), NULL)
    invisible(vq_call("py_get_process_addresses"))
    vq_call("py_initialize", 0L)
    vq_call("py_init_py_values")
    none <- error_of(vq_call("Test_py_get_py_obj", "1"))
    vq_call("py_run_simple_string", "class NoNamespace: pass\n__R__ = NoNamespace()")
    no_namespace <- error_of(vq_call("Test_py_get_py_obj", "1"))
    vq_call("py_run_simple_string", "__R__.namespace = {}")
    list(none = none, no_namespace = no_namespace, first = vq_call("Test_py_get_py_obj", "1")$id)
  }, lib = python_library()))
  expect_identical(res$none, "Couldn't find the object '__R__'\n")
  expect_identical(res$no_namespace, "Couldn't find the object 'namespace'\n")
  # The counter did not move.
  expect_identical(res$first, 0L)
})

test_that("removing or rebinding __R__ in Python breaks no registration", {
  skip_without_test_entries()
  probe <- voc_call("Test_py_get_py_obj", "0")
  vq_run("voc_saved_R = __R__")
  on.exit(vq_run("__R__ = voc_saved_R\ndel voc_saved_R"))
  # Removed: put back.  Rebound: left as user code made it.
  cases <- list(list("del __R__", "__R__ is voc_saved_R"),
                list("globals().pop('__R__')", "__R__ is voc_saved_R"),
                list("class VocNoNamespace: pass\n__R__ = VocNoNamespace()",
                     "type(__R__).__name__ == 'VocNoNamespace'"),
                list("__R__ = None", "__R__ is None"))
  last <- probe$id
  for (i in seq_along(cases)) {
    vq_run(cases[[i]][[1]])
    h <- voc_call("Test_py_get_py_obj", "1")
    expect_identical(h$id, last + 1L, info = cases[[i]][[1]])
    expect_identical(voc_py_str(sprintf("%s and voc_saved_R.namespace[%d] == 1", cases[[i]][[2]], h$id)),
                     "True", info = cases[[i]][[1]])
    # The library's own helper names reach the kept helper.
    error_class <- voc_call("Test_py_get_py_obj", "__R__.Vantorq_Error")
    expect_identical(error_class$type, "type", info = cases[[i]][[1]])
    last <- error_class$id
  }
})

test_that("a location is read from the binding .name before the attribute name", {
  for (hash in c(TRUE, FALSE)) {
    e <- vq_object(hash)
    assign(".name", c("voc.first", "ignored"), envir = e)
    attr(e, "name") <- "voc.attribute"
    expect_identical(located(e), "voc.first", info = hash)
    rm(".name", envir = e)
    expect_identical(located(e), "voc.attribute", info = hash)
  }
})

test_that("locations come from lists, lazy and active bindings, or not at all", {
  expect_identical(located(structure(list(), name = "x.y", class = "Vantorq_Object")), "x.y")
  expect_identical(located(structure(list(.name = "no"), class = "Vantorq_Object")), NA_character_)
  expect_identical(located(vq_object()), NA_character_)
  expect_identical(located(NULL), NA_character_)
  expect_identical(located(structure(1, name = NA_character_)), NA_character_)

  e <- vq_object()
  assign(".name", 42, envir = e)
  attr(e, "name") <- "fallback"
  expect_identical(located(e), "fallback")

  e <- vq_object()
  delayedAssign(".name", paste0("la", "zy"), assign.env = e)
  expect_identical(located(e), "lazy")

  e <- vq_object()
  makeActiveBinding(".name", function() "active", e)
  expect_identical(located(e), "active")
  e <- vq_object()
  makeActiveBinding(".name", function() stop("no location here"), e)
  expect_error(located(e), "no location here")

  expect_identical(located(structure(list(), name = "caf\u00e9")), "caf\u00e9")
})
