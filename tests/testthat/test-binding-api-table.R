# Filling the Python API table from a loaded library: which entries are
# looked up under which name, which are aliases of others, and the warning
# line printed for each failed lookup.  Each fill runs in its own child.

# Fills the table from `lib` in a child and reports the warnings printed,
# whether each pair in `pairs` holds one address and whether each entry in
# `entries` is set.
table_state <- function(lib, version, pairs = list(), entries = character()) {
  skip_without_test_entries()
  child <- run_child({
    warnings <- fill_table(lib, version)
    list(warnings = warnings,
         same = vapply(pairs, function(p) same(p[[1]], p[[2]]), NA),
         set = vapply(entries, is_set, NA))
  }, lib = lib, version = version, pairs = pairs, entries = entries)
  state <- expect_child_ok(child)
  names(state$same) <- vapply(pairs, paste, "", collapse = " == ")
  state
}

# Expects every pair in `same` to hold one address, the entries in `set` to
# be filled and those in `unset` to be null.
expect_table <- function(lib, version, same = list(), set = character(),
                         unset = character(), warnings = character(0), label = "") {
  state <- table_state(lib, version, same, c(set, unset))
  expect_identical(sort(state$warnings), sort(warning_line(warnings)), label = label)
  expect_false(anyDuplicated(state$warnings) > 0, label = label)
  for (pair in names(state$same)) expect_true(state$same[[pair]], label = paste(label, pair))
  for (e in set) expect_true(state$set[[e]], label = paste(label, e, "is set"))
  for (e in unset) expect_false(state$set[[e]], label = paste(label, e, "is set"))
  invisible(state)
}

test_that("the real library under Python 3 fills the table without a warning", {
  lib <- python_library()
  # Python 2 names are aliases of their Python 3 counterparts; the entries
  # copied from are checked as set so two nulls cannot pass for an alias.
  same <- list(c("PyInt_FromLong", "PyLong_FromLong"),
               c("PyInt_FromSsize_t", "PyLong_FromSsize_t"),
               c("PyInt_AsLong", "PyLong_AsLong"),
               c("PyString_AsString", "PyBytes_AsString"),
               c("PyInternalString_FromString", "PyUnicode_FromString"),
               c("PySys_SetArgv3K", "PySys_SetArgv"),
               c("PyImport_AppendInittab3K", "PyImport_AppendInittab"))
  set <- c("PyLong_FromLong", "PyLong_FromSsize_t", "PyLong_AsLong", "PyBytes_AsString",
           "PyUnicode_FromString", "PySys_SetArgv", "PyImport_AppendInittab",
           "Py_SetProgramName3K", "PyModule_Create2", "PyBytes_FromString")
  unset <- c("PyString_FromString", "PyObject_Unicode")
  # The version arrives from R as an integer, a double or a text.
  for (version in list(3L, 3, "3"))
    expect_table(lib, version, same, set, unset, label = paste("version", deparse(version)))
})

test_that("the real library with the major version unset or NA takes the Python 2 branch", {
  lib <- python_library()
  py2_only <- c("PyObject_Unicode", "PyString_FromString", "PyString_AsString", "Py_InitModule4",
                "PyInt_FromLong", "PyInt_FromSsize_t", "PyInt_AsLong")
  # Under Python 2 PyBytes_FromString is a copy of PyString_FromString: here
  # both are null.
  for (version in list(NULL, NA, NA_integer_))
    expect_table(lib, version, same = list(c("PyBytes_FromString", "PyString_FromString")),
                 unset = c("PyModule_Create2", "PyBytes_FromString", "PyString_FromString"),
                 warnings = py2_only, label = paste("version", deparse(version)))
})

test_that("a library exporting nothing warns once per entry, in table order", {
  lib <- fake_library("vq-fake-empty", source = "fake-empty.c")
  for (version in c(3L, 2L)) {
    state <- table_state(lib, version, entries = c("Py_Initialize", "PyUnicode_FromString"))
    expected <- warning_line(c(common_warnings(version), versioned_warnings[[as.character(version)]]))
    expect_identical(length(state$warnings), length(expected), label = paste("count, version", version))
    expect_identical(state$warnings, expected, label = paste("lines, version", version))
    expect_false(any(state$set), label = paste("entries set, version", version))
  }
})

test_that("a two-byte-Unicode Python 2 library fills the Unicode entries from its variants", {
  tab <- api_table_common()
  # Entries looked up under another symbol (AS) need no symbol of their own.
  plain <- setdiff(tab$name[tab$rule != "AS"],
                   c("PyUnicode_FromString", "PyUnicode_AsUTF8String", "PyUnicode_FromFormat",
                     "PyObject_Bytes"))
  exports <- c(plain, "PyUnicodeUCS2_FromString", "PyUnicodeUCS2_AsUTF8String",
               "PyUnicodeUCS2_FromFormat", "PyObject_Unicode", "PyInt_FromLong",
               "PyInt_FromSsize_t", "PyInt_AsLong", "PyString_FromString", "PyString_AsString",
               "Py_SetProgramName", "Py_InitModule4")
  lib <- fake_library("vq-fake-ucs2", exports = exports)
  expect_table(lib, 2L,
               same = list(c("PyUnicode_FromString", "PyUnicodeUCS2_FromString"),
                           c("PyUnicode_AsUTF8String", "PyUnicodeUCS2_AsUTF8String"),
                           c("PyUnicode_FromFormat", "PyUnicodeUCS2_FromFormat"),
                           c("PyBytes_FromString", "PyString_FromString"),
                           c("PyInternalString_FromString", "PyString_FromString"),
                           c("PyBytes_AsString", "PyString_AsString")),
               set = c("PyUnicode_FromString", "PyUnicode_AsUTF8String", "PyUnicode_FromFormat",
                       "PyString_FromString", "PyString_AsString", "PyInt_FromLong",
                       "Py_SetProgramName", "Py_InitModule4", "PyObject_Unicode"),
               unset = c("PyObject_Bytes", "PyModule_Create2"))
})

test_that("fallback lookups take the first symbol of their chain that the library exports", {
  # `entry` must be filled, without a warning, from the symbol that the
  # entry `equals` names (when that symbol is itself an entry).
  cases <- list(
    list(name = "ucs4 only", version = 3L, source = "fake-ucs4.c",
         entry = "PyUnicode_AsUTF8String", equals = "PyUnicodeUCS4_AsUTF8String"),
    list(name = "ucs2 before ucs4", version = 3L,
         exports = c("PyUnicodeUCS2_AsUTF8String", "PyUnicodeUCS4_AsUTF8String"),
         entry = "PyUnicode_AsUTF8String", equals = "PyUnicodeUCS2_AsUTF8String"),
    list(name = "own name before ucs2", version = 3L,
         exports = c("PyUnicode_FromFormat", "PyUnicodeUCS2_FromFormat"),
         entry = "PyUnicode_FromFormat", differs = "PyUnicodeUCS2_FromFormat"),
    list(name = "64-bit module init", version = 2L, exports = "Py_InitModule4_64",
         entry = "Py_InitModule4")
  )
  for (case in cases) {
    lib <- fake_library(paste0("vq-fake-", gsub("[^a-z0-9]+", "-", case$name)),
                        source = case$source, exports = case$exports)
    pairs <- lapply(c(case$equals, case$differs), function(other) c(case$entry, other))
    state <- table_state(lib, case$version, pairs = pairs, entries = case$entry)
    expect_true(state$set[[case$entry]], label = paste(case$name, ":", case$entry, "is set"))
    if (!is.null(case$equals))
      expect_true(state$same[[1]], label = paste(case$name, ":", names(state$same)[1]))
    if (!is.null(case$differs))
      expect_false(state$same[[1]], label = paste(case$name, ":", names(state$same)[1]))
    expect_false(warning_line(case$entry) %in% state$warnings,
                 label = paste(case$name, ": warning for", case$entry))
  }
})

test_that("the test entries refuse names that are not table entries", {
  skip_without_test_entries()
  child <- run_child(list(same = error_of(same("Py_Initialize", "Py_NoSuchThing")),
                          set = error_of(is_set("NoSuchEntry"))))
  res <- expect_child_ok(child)
  expect_match(res$same, "'Py_NoSuchThing' is not an entry", fixed = TRUE)
  expect_match(res$set, "'NoSuchEntry' is not an entry", fixed = TRUE)
})
