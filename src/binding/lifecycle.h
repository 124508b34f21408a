// The interpreter's life: major version, loading the library, filling the
// table, program name and home, start, queries, stop.
#pragma once
#include <Rinternals.h>

#include "py_types.h"

extern "C" {
// Major version of the interpreter to load; > 2 means Python 3 behaviour.
extern int PYTHON_MAJOR_VERSION;
// Handle of the loaded Python library.
extern void* py_hdll;
// The interpreter's C-API version (sys.api_version).
extern int PYTHON_API_VERSION;

int py_get_api_version(void);

SEXP py_set_major_version(SEXP version);
SEXP py_connect(SEXP dllName, SEXP dllDir, SEXP alteredSearchPath);
SEXP py_get_process_addresses(void);
SEXP py_set_program_name(SEXP name);
SEXP py_set_home(SEXP home);
SEXP py_initialize(SEXP initsigs);
SEXP py_is_connected(void);
SEXP py_get_info(void);
SEXP isDllVersion(void);
SEXP py_close(void);
SEXP py_free_dll(void);
SEXP py_get_version(void);
SEXP Test_api_entries_same(SEXP a, SEXP b);
SEXP Test_api_entry_is_set(SEXP name);
SEXP vq_register_exit(void);
SEXP vq_keep_state(SEXP state);
SEXP vq_python_in_process(void);
SEXP vq_attach_interpreter(void);
SEXP vq_detach_interpreter(void);
SEXP vq_other_embedder_joined(void);
SEXP vq_interpreter_sharing(void);
SEXP vq_interpreter_paths(void);
}

namespace vq {
// True while an interpreter is running (started by this library, or by
// another embedder this library attached to).
bool interpreter_running();
// True once this library attached to an interpreter another embedder
// started: it owns neither the interpreter nor its standard streams.
bool interpreter_attached();
// Raises an orderly R error when no interpreter is running.
void require_interpreter();
// Counts interpreter starts: caches of Python objects keyed by it are void
// once it changes.
unsigned interpreter_generation();
// The run of "\n" that follows every run of code and call made for the user:
// one pass of the evaluation loop in __main__, so that pending calls and
// signal handlers run.
void closing_run();
// Steps run just before the interpreter is finalised (py_close), in the
// order they were added; each step is added once.
using close_step = void (*)();
void on_interpreter_close(close_step step);
// The dictionary of __main__ (borrowed), or null with the exception pending.
PyObject* main_dict();

// Runs the closing run when it goes out of scope, on every exit (errors
// included), so control never returns to R without it.
class closing_run_guard {
 public:
  closing_run_guard() = default;
  ~closing_run_guard() {
    if (interpreter_running()) closing_run();
  }
  closing_run_guard(const closing_run_guard&) = delete;
  closing_run_guard& operator=(const closing_run_guard&) = delete;
};
}  // namespace vq
