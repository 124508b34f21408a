# Living beside other embedders of Python in one R process: attaching to an
# interpreter another one started, and another one joining Vantorq's.  Each
# case runs in a child.  "Another embedder" is the peer package (skipped
# where it is not installed) or the small embedder of tests/fixtures, which
# starts the interpreter itself, gives its lock up and makes a stream of its
# own sys.stdout.

embedder_fixture <- function() {
  fake_library("embedder", source = "embedder.c", flags = "-ldl")
}

test_that("Vantorq attaches to an interpreter another embedder started, and lets it go", {
  probe <- python_probe()
  marker <- tempfile("atexit-")
  child <- run_child({
    Sys.unsetenv("VANTORQ_PYTHON")
    dyn.load(embedder)
    started <- .C("embedder_start", lib, exe, status = 0L)$status
    ember <- function(code) .C("embedder_run", code, status = 0L)$status
    ember(sprintf("import atexit\natexit.register(lambda: open(%s, 'w').write('ran'))",
                  deparse(marker)))
    vq_connect()
    info <- vq_info()
    vq_run("vq_made = 40")
    ember("embedder_made = vq_made + 2")
    printed <- utils::capture.output(vq_run("print('ours')"))
    ember("print('theirs')\nstreams_back = sys.stdout is embedder_stdout")
    res <- list(
      started = started, interpreter = info$interpreter, executable = info$executable,
      made = vq_get("embedder_made"), printed = printed,
      # While Vantorq runs, its stream is sys.stdout; the embedder's is back after.
      ours_while_running = !vq_eval("sys.stdout is embedder_stdout"),
      theirs_after = vq_get("streams_back"), theirs_text = vq_eval("embedder_stdout.text"),
      argv = identical(vq_eval("sys.argv"), vq_eval("embedder_argv")),
      path = vq_eval("[p for p in sys.path if p not in embedder_path]"),
      env = Sys.getenv("VANTORQ_PYTHON"))
    # vq_close() lets go; the embedder goes on, and a new connection shares it again.
    res$closed <- vq_close()
    res$connected_after_close <- vq_is_connected()
    res$ember_after_close <- ember("embedder_made += 1")
    vq_connect()
    res$again <- vq_eval("embedder_made")
    res
  }, embedder = embedder_fixture(), lib = probe$library, exe = probe$executable,
  marker = marker)
  res <- expect_child_ok(child)
  expect_identical(res$started, 0L)
  expect_identical(res$interpreter, "shared with another embedder")
  expect_identical(res$executable, probe$executable)
  expect_identical(res$made, 42L)
  expect_identical(res$printed, "ours")
  expect_true(res$ours_while_running)
  expect_true(res$theirs_after)
  expect_identical(res$theirs_text, "theirs\n")
  expect_true(res$argv)
  # sys.path only gains the folder of the package's own Python code.
  expect_identical(basename(unlist(res$path)), "python")
  expect_identical(res$env, probe$executable)
  expect_true(res$closed)
  expect_false(res$connected_after_close)
  expect_identical(res$ember_after_close, 0L)
  expect_identical(res$again, 43L)
  # Python's exit steps are the business of the embedder that started it.
  expect_false(file.exists(marker))
})

test_that("a running interpreter that is not the Python asked for is an error naming both", {
  probe <- python_probe()
  found <- vq_discover()
  others <- found$executable[found$shared_library %in% TRUE & !is.na(found$executable) &
                               found$executable != probe$executable]
  skip_if(!length(others), "no second Python that can be embedded on this machine")
  child <- run_child({
    dyn.load(embedder)
    .C("embedder_start", lib, exe, status = 0L)
    Sys.setenv(VANTORQ_PYTHON = other)
    refused <- error_of(vq_connect())
    list(refused = refused, connected = vq_is_connected(),
         chosen = error_of(vq_connect(python = exe)), then = vq_eval("1 + 1"))
  }, embedder = embedder_fixture(), lib = probe$library, exe = probe$executable,
  other = others[[1]])
  res <- expect_child_ok(child)
  expect_match(res$refused, others[[1]], fixed = TRUE)
  expect_match(res$refused, sprintf("the Python at '%s'", probe$executable), fixed = TRUE)
  expect_match(res$refused, "unset VANTORQ_PYTHON")
  expect_false(res$connected)
  # Asking for the running one shares it.
  expect_true(is.na(res$chosen))
  expect_identical(res$then, 2L)
})

test_that("Vantorq and the peer share one interpreter, whichever starts it", {
  skip_without_peer()
  probe <- python_probe()
  use_peer <- sprintf("Sys.setenv(RETICULATE_PYTHON = %s)\nlibrary(reticulate)",
                      deparse(probe$executable))
  load_ours <- "suppressPackageStartupMessages(library(Vantorq))"
  # How each order starts, then what both orders check.
  orders <- list(
    "the peer first, before the package is loaded" = c(
      use_peer, "invisible(reticulate::py_eval('1'))", load_ours),
    "the package loaded, the peer starting Python before it connects" = c(
      load_ours, use_peer, "invisible(reticulate::py_eval('1'))"),
    "Vantorq first, the peer joining" = c(
      load_ours, sprintf("vq_connect(python = %s)", deparse(probe$executable)),
      "vq_run('import threading')", use_peer,
      "np <- reticulate::import('numpy', convert = TRUE)"))
  checks <- c(
    "stopifnot(identical(vq_eval('1 + 1'), 2L))",
    "reticulate::py_run_string('peer_made = 5')",
    "stopifnot(identical(vq_get('peer_made'), 5L))",
    "vq_set('ours_made', 3L)",
    "stopifnot(identical(reticulate::py_eval('ours_made'), 3L))",
    "vq_run(\"print('from vantorq')\")",
    "reticulate::py_run_string(\"print('from the peer')\")",
    "cat(vq_info()$interpreter, '\\n')",
    "cat('done\\n')")
  for (order in names(orders)) {
    res <- run_script(c(orders[[order]], checks))
    label <- paste(order, paste(res$out, collapse = "\n"), sep = ":\n")
    expect_identical(res$status, 0L, label = label)
    expect_true(all(c("from vantorq", "from the peer", "shared with another embedder ", "done")
                    %in% res$out), label = label)
  }
  # Letting go of the peer's interpreter leaves it running; a new connection
  # shares it again.
  res <- run_script(c(orders[[1]], checks[4],
    "stopifnot(vq_close(), !vq_is_connected())",
    "stopifnot(identical(reticulate::py_eval('ours_made + 1'), 4L))",
    "stopifnot(identical(vq_eval('ours_made + 2'), 5L))",
    "cat('done\\n')"))
  expect_identical(res$status, 0L, label = paste(res$out, collapse = "\n"))
  expect_identical(utils::tail(res$out, 1), "done")
})

test_that("an R Markdown document mixes the peer's python chunks with Vantorq's", {
  skip_without_peer()
  skip_if_not_installed("rmarkdown")
  skip_if_not(rmarkdown::pandoc_available(), "pandoc is not installed")
  probe <- python_probe()
  dir <- tempfile("rmd-")
  dir.create(dir)
  rmd <- file.path(dir, "mixed.Rmd")
  fence <- "```"
  writeLines(c(
    "---", "title: mixed", "---",
    paste0(fence, "{r}"), "library(Vantorq)", "n <- 3", fence,
    paste0(fence, "{python}"), "peer_made = [i * 2 for i in range(3)]", "print('peer chunk')", fence,
    paste0(fence, "{vantorq}"), "ours = sum(peer_made) + int(r.n)", "print('ours is', ours)",
    "print('r is', type(r).__name__)", fence,
    paste0(fence, "{python}"), "print('peer sees', ours + 1, int(r.n))", fence,
    paste0(fence, "{r}"), "cat('r sees', vq_eval('ours'), '\\n')", fence), rmd)
  res <- run_script(c(
    sprintf("Sys.setenv(RETICULATE_PYTHON = %s)", deparse(probe$executable)),
    sprintf("out <- rmarkdown::render(%s, output_format = 'md_document', quiet = TRUE)",
            deparse(rmd)),
    "writeLines(readLines(out))"))
  expect_identical(res$status, 0L, label = paste(res$out, collapse = "\n"))
  text <- paste(res$out, collapse = "\n")
  for (line in c("peer chunk", "ours is 9", "r is Vantorq.R", "peer sees 10 3", "r sees 9"))
    expect_match(text, line, fixed = TRUE)
})
