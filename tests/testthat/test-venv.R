# vq_venv_create() and vq_pip_install(), offline, in a temporary virtual
# environment, from R processes of their own.

# Writes a wheel by hand: a zip holding the module, METADATA, WHEEL and
# RECORD.  Returns its path.
write_wheel <- function(dir, name = "vqdemo", version = "0.1") {
  python <- test_python()
  wheel <- file.path(dir, sprintf("%s-%s-py3-none-any.whl", name, version))
  code <- paste(
    "import base64, hashlib, sys, zipfile",
    "name, version, path = sys.argv[1:4]",
    "info = '%s-%s.dist-info' % (name, version)",
    "files = {",
    "  name + '.py': 'def greet():\\n    return \"hello from %s\"\\n' % name,",
    "  info + '/METADATA': 'Metadata-Version: 2.1\\nName: %s\\nVersion: %s\\n' % (name, version),",
    "  info + '/WHEEL': 'Wheel-Version: 1.0\\nGenerator: hand\\nRoot-Is-Purelib: true\\nTag: py3-none-any\\n',",
    "}",
    "def digest(text):",
    "    d = hashlib.sha256(text.encode()).digest()",
    "    return 'sha256=' + base64.urlsafe_b64encode(d).rstrip(b'=').decode()",
    "record = ''.join('%s,%s,%d\\n' % (f, digest(t), len(t.encode())) for f, t in files.items())",
    "record += info + '/RECORD,,\\n'",
    "with zipfile.ZipFile(path, 'w') as z:",
    "    for f, t in files.items():",
    "        z.writestr(f, t)",
    "    z.writestr(info + '/RECORD', record)",
    sep = "\n")
  status <- system2(python, c("-c", shQuote(code), name, version, shQuote(wheel)))
  if (status != 0L) stop("could not write the wheel")
  wheel
}

venv_usable <- function() {
  skip_if_no_python()
  ok <- system2(test_python(), c("-c", shQuote("import venv, ensurepip")), stdout = FALSE,
                stderr = FALSE) == 0L
  skip_if_not(ok, "the test Python has no venv or ensurepip (python3-venv)")
}

test_that("a virtual environment gets a hand-written wheel offline, from a file and from a folder", {
  venv_usable()
  dir <- withr::local_tempdir("venv-test-")
  wheels <- file.path(dir, "wheels")
  dir.create(wheels)
  wheel <- write_wheel(wheels)
  write_wheel(wheels, "vqother", "1.0")
  child <- run_child({
    env <- file.path(dir, "env")
    made_out <- utils::capture.output(made <- vq_venv_create(env, python = python))
    exe <- file.path(env, "bin", "python")
    out1 <- utils::capture.output(vq_pip_install(wheel, python = env, "--no-index"))
    out2 <- utils::capture.output(vq_pip_install("vqother", python = exe, "--no-index",
                                                 "--find-links", wheels))
    greet <- system2(exe, c("-c", shQuote("import vqdemo, vqother; print(vqdemo.greet(), vqother.greet())")),
                     stdout = TRUE)
    failed <- tryCatch(utils::capture.output(vq_pip_install("vq-not-there", python = env, "--no-index")),
                       error = function(e) conditionMessage(e))
    list(made = made, connected = vq_is_connected(), out1 = out1, out2 = out2, greet = greet,
         failed = failed)
  }, dir = dir, wheel = wheel, wheels = wheels, python = test_python(), timeout = 300)
  got <- expect_child_ok(child)
  expect_identical(got$made, normalizePath(file.path(dir, "env")))
  expect_false(got$connected)            # nothing here needs the interpreter
  expect_true(any(grepl("Successfully installed vqdemo-0.1", got$out1)))
  expect_true(any(grepl("Successfully installed vqother-1.0", got$out2)))
  expect_identical(got$greet, "hello from vqdemo hello from vqother")
  expect_match(got$failed, "pip install with the Python at")
  expect_match(got$failed, "No matching distribution found for vq-not-there")
})

test_that("pip refuses an externally managed Python and says how to get pip where it is missing", {
  venv_usable()
  dir <- withr::local_tempdir("venv-test-")
  bare <- file.path(dir, "bare")
  expect_identical(system2(test_python(), c("-m", "venv", "--without-pip", shQuote(bare))), 0L)
  child <- run_child({
    managed <- error_of(vq_pip_install("anything", python = python))
    no_pip <- error_of(vq_pip_install("anything", python = bare))
    list(managed = managed, no_pip = no_pip,
         marked = vq_eval("__import__('os').path.isfile(__import__('os').path.join(__import__('sysconfig').get_path('stdlib'), 'EXTERNALLY-MANAGED'))"))
  }, python = test_python(), bare = bare, VANTORQ_PYTHON = test_python())
  got <- expect_child_ok(child)
  if (isTRUE(got$marked)) {
    expect_match(got$managed, "externally managed")
    expect_match(got$managed, "vq_venv_create()", fixed = TRUE)
  }
  expect_match(got$no_pip, "has no pip")
  expect_match(got$no_pip, "-m ensurepip", fixed = TRUE)
})

test_that("the arguments of the package tools are checked", {
  expect_error(vq_pip_install(character(0)), "character vector")
  expect_error(vq_pip_install("x", python = NULL, 1), "must be strings")
  expect_error(vq_venv_create(c("a", "b")), "single string")
  expect_error(vq_venv_create(tempfile(), packages = 1), "character vector")
})

test_that("pip installs into the connected Python, whose imports find the package at once", {
  venv_usable()
  dir <- withr::local_tempdir("venv-test-")
  wheel <- write_wheel(dir, "vqthird", "2.0")
  env <- file.path(dir, "env")
  expect_identical(system2(test_python(), c("-m", "venv", shQuote(env)), stdout = FALSE), 0L)
  child <- run_child({
    vq_connect(python = env)
    before <- vq_module_available("vqthird")
    misplaced <- error_of(vq_pip_install(wheel, "--no-index"))
    out <- utils::capture.output(vq_pip_install(wheel, NULL, "--no-index"))
    list(before = before, out = out, misplaced = misplaced, greet = vq_import("vqthird")$greet(),
         prefix = vq_eval("__import__('sys').prefix"))
  }, env = env, wheel = wheel)
  got <- expect_child_ok(child)
  expect_false(got$before)
  expect_match(got$misplaced, "an option of pip")
  expect_true(any(grepl("Successfully installed vqthird-2.0", got$out)))
  expect_identical(got$greet, "hello from vqthird")
  expect_identical(normalizePath(got$prefix), normalizePath(env))
})
