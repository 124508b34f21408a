# Python object handles and the registry; locations of "Vantorq_Object"
# objects.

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

test_that("registering without the helper namespace fails before anything is stored", {
  probe <- voc_call("Test_py_get_py_obj", "0")
  vq_run("voc_saved_R = __R__\ndel __R__")
  on.exit(vq_run("__R__ = voc_saved_R\ndel voc_saved_R"))
  expect_error(voc_call("Test_py_get_py_obj", "1"), "Couldn't find the object '__R__'", fixed = TRUE)
  vq_run("class VocNoNamespace: pass\n__R__ = VocNoNamespace()")
  expect_error(voc_call("Test_py_get_py_obj", "1"), "Couldn't find the object 'namespace'",
               fixed = TRUE)
  vq_run("__R__ = voc_saved_R")
  after <- voc_call("Test_py_get_py_obj", "1")
  expect_identical(after$id, probe$id + 1L)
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
