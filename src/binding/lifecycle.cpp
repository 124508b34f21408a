#include "lifecycle.h"

#include <R_ext/Print.h>
#include <dlfcn.h>
#include <link.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../core/entry.h"
#include "../core/r_util.h"
#include "api_table.h"
#include "fork_handlers.h"
#include "helper_refs.h"
#include "interrupts.h"
#include "loader.h"
#include "py_error.h"
#include "py_ref.h"
#include "python_lock.h"

extern "C" {
int PYTHON_MAJOR_VERSION = 0;
void* py_hdll = nullptr;
int PYTHON_API_VERSION = 0;
}

namespace {

// The interpreter keeps the pointers it is given for the program name and
// the home, so the library keeps the texts alive until they are replaced.
struct kept_text {
  std::string narrow;
  std::vector<wchar_t> wide;
  void* data() { return wide.empty() ? static_cast<void*>(&narrow[0]) : wide.data(); }
};
std::unique_ptr<kept_text> g_program_name, g_home;
unsigned g_generation = 0;

// UTF-8 to the platform's wide characters (UTF-32 on Linux), independent of
// the locale.  Invalid bytes become U+FFFD.
std::vector<wchar_t> utf8_to_wide(const std::string& s) {
  std::vector<wchar_t> out;
  out.reserve(s.size() + 1);
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    unsigned cp;
    int extra;
    if (c < 0x80) {
      cp = c;
      extra = 0;
    } else if ((c >> 5) == 6) {
      cp = c & 0x1F;
      extra = 1;
    } else if ((c >> 4) == 14) {
      cp = c & 0x0F;
      extra = 2;
    } else if ((c >> 3) == 30) {
      cp = c & 0x07;
      extra = 3;
    } else {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) >> 6) != 2) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    }
    if (!ok) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    out.push_back(static_cast<wchar_t>(cp));
    i += extra + 1;
  }
  out.push_back(0);
  return out;
}

std::unique_ptr<kept_text> make_kept(const std::string& utf8) {
  auto k = std::make_unique<kept_text>();
  if (PYTHON_MAJOR_VERSION > 2) k->wide = utf8_to_wide(utf8);
  else k->narrow = utf8;
  return k;
}

// Gives the interpreter its program name (kept: the interpreter holds the
// pointer).
void set_program_name(const std::string& utf8) {
  auto kept = make_kept(utf8);
  if (PYTHON_MAJOR_VERSION > 2) {
    VQ_REQUIRE(Py_SetProgramName3K);
    Py_SetProgramName3K(kept->wide.data());
  } else {
    VQ_REQUIRE(Py_SetProgramName);
    Py_SetProgramName(&kept->narrow[0]);
  }
  g_program_name = std::move(kept);
}

void set_home(const std::string& utf8) {
  auto kept = make_kept(utf8);
  VQ_REQUIRE(Py_SetPythonHome);
  Py_SetPythonHome(kept->data());
  g_home = std::move(kept);
}

bool is_executable(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Without a program name the interpreter finds its prefix through the
// first `python3` on the PATH, which may belong to another build: its
// standard library and extension modules do not fit the loaded library.
// The name is taken from the loaded library's own path instead: for
// <prefix>/lib/libpython3.X.so* or <prefix>/lib/<multiarch>/libpython3.X.so*
// it is <prefix>/bin/python3.X; without that executable the home is set to
// <prefix>.
void default_program_name() {
  if (g_program_name || g_home) return;
  Dl_info info;
  if (!Py_InitializeEx || !::dladdr(reinterpret_cast<void*>(Py_InitializeEx), &info) ||
      !info.dli_fname)
    return;
  char resolved[PATH_MAX];
  if (!::realpath(info.dli_fname, resolved)) return;
  std::string path = resolved;
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return;
  std::string dir = path.substr(0, slash), file = path.substr(slash + 1);
  // libpython<version>[abi flags].so...: the version is digits and dots.
  const std::string stem = "libpython";
  if (file.compare(0, stem.size(), stem) != 0) return;
  size_t end = stem.size();
  while (end < file.size() && (std::isdigit(static_cast<unsigned char>(file[end])) || file[end] == '.'))
    ++end;
  std::string version = file.substr(stem.size(), end - stem.size());
  while (!version.empty() && version.back() == '.') version.pop_back();
  if (version.empty() || file.find(".so", stem.size()) == std::string::npos) return;
  auto ends_with_lib = [](const std::string& d) {
    return d.size() >= 4 && d.compare(d.size() - 4, 4, "/lib") == 0;
  };
  std::string lib_dir = dir;
  if (!ends_with_lib(lib_dir)) {
    size_t up = lib_dir.rfind('/');
    if (up == std::string::npos) return;
    lib_dir = lib_dir.substr(0, up);
    if (!ends_with_lib(lib_dir)) return;
  }
  std::string prefix = lib_dir.substr(0, lib_dir.size() - 4);
  if (prefix.empty()) prefix = "/";
  std::string exe = (prefix == "/" ? std::string() : prefix) + "/bin/python" + version;
  if (is_executable(exe)) set_program_name(exe);
  else set_home(prefix);
}

// The file name part of a path.
std::string base_name(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// The first loaded object whose file is a libpython (loaded into a local
// scope, where no global lookup sees it), or empty.
int find_libpython(struct dl_phdr_info* info, size_t, void* data) {
  if (!info->dlpi_name || !*info->dlpi_name) return 0;
  std::string name = base_name(info->dlpi_name);
  if (name.compare(0, 9, "libpython") != 0 || name.find(".so") == std::string::npos) return 0;
  *static_cast<std::string*>(data) = info->dlpi_name;
  return 1;
}

// A libpython already in the process (loaded by another embedder, or by
// this library before): its resolved path, or empty.  The global scope is
// asked first (through the main program's handle: a lookup from this
// library, linked -Bsymbolic, would find its own table entry of that name
// first), then the loaded objects are searched by file name.
std::string python_in_process(bool* running) {
  *running = false;
  void* found = nullptr;
  if (void* main = ::dlopen(nullptr, RTLD_NOW)) found = ::dlsym(main, "Py_IsInitialized");
  Dl_info at, own;
  bool have_own = ::dladdr(reinterpret_cast<void*>(&get_proc_addresses), &own) != 0;
  if (found && (!::dladdr(found, &at) || !at.dli_fname ||
                (have_own && own.dli_fbase == at.dli_fbase)))
    found = nullptr;
  std::string path;
  if (found) {
    path = at.dli_fname;
  } else {
    ::dl_iterate_phdr(find_libpython, &path);
    if (path.empty()) return path;
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    found = handle ? ::dlsym(handle, "Py_IsInitialized") : nullptr;
    if (handle) ::dlclose(handle);
    if (!found) return std::string();
  }
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved)) path = resolved;
  // Only a Python library is asked whether it runs.
  if (base_name(path).compare(0, 9, "libpython") != 0) return std::string();
  *running = reinterpret_cast<int (*)(void)>(found)() != 0;
  return path;
}

std::string resolved_path(const std::string& p) {
  char resolved[PATH_MAX];
  return ::realpath(p.c_str(), resolved) ? std::string(resolved) : p;
}

// --- R's exit ----------------------------------------------------------------
// At R's exit Python ends as it does by itself, in the order of its own
// exit: first threading's shutdown (it runs the callbacks registered with
// threading, by which process pools such as concurrent.futures' and
// joblib's stop their workers, and joins the non-daemon threads), then the
// atexit functions, once (multiprocessing's joins the child processes,
// which would wait for ever on workers nobody stopped); the standard
// streams are flushed.  The interpreter itself is not finalised: extension modules
// cannot be relied on to survive it, and the process ends anyway.
bool g_exit_registered = false;
bool g_exited = false;
SEXP g_exit_anchor = R_NilValue;

// Joining the threads ends at a Ctrl-C, as in Python: the traceback is
// printed, the threads left are not waited for (Py_Finalize would wait for
// them again), and the rest goes on.
const char k_shutdown_code[] =
    "def _vq_shutdown(at_exit):\n"
    "    import sys, traceback\n"
    "    threading = sys.modules.get('threading')\n"
    "    if threading is not None and hasattr(threading, '_shutdown'):\n"
    "        try:\n"
    "            threading._shutdown()\n"
    "        except KeyboardInterrupt:\n"
    "            traceback.print_exc()\n"
    "            threading._shutdown = lambda: None\n"
    "        except BaseException:\n"
    "            traceback.print_exc()\n"
    "    if not at_exit:\n"
    "        return\n"
    "    import atexit\n"
    "    atexit._run_exitfuncs()\n"
    "    for stream in (sys.stdout, sys.stderr):\n"
    "        try:\n"
    "            stream.flush()\n"
    "        except BaseException:\n"
    "            pass\n";

// Runs threading's shutdown (and, at R's exit, the atexit functions), with
// Ctrl-C raising KeyboardInterrupt in Python meanwhile.  The caller holds
// the lock.
void shut_down_python(bool at_exit) {
  vq::interrupt_scope interrupts;
  vq::py_ref scope(PyDict_New());
  vq::py_ref builtins(PyImport_ImportModule("builtins"));
  if (!scope || !builtins ||
      PyDict_SetItemString(scope.get(), "__builtins__", builtins.get()) != 0) {
    vq::print_python_error();
    return;
  }
  vq::py_ref done(PyRun_StringFlags(k_shutdown_code, 257, scope.get(), scope.get(), nullptr));
  vq::py_ref call(done ? PyRun_StringFlags(at_exit ? "_vq_shutdown(True)" : "_vq_shutdown(False)",
                                           258, scope.get(), scope.get(), nullptr)
                       : nullptr);
  if (!call) vq::print_python_error();
  PyDict_Clear(scope.get());
}

// Whether a Python thread other than the caller's is still alive (a daemon
// thread, or a non-daemon one whose join a Ctrl-C ended).  The caller holds
// the lock.
bool other_python_threads() {
  vq::py_ref scope(PyDict_New());
  vq::py_ref builtins(PyImport_ImportModule("builtins"));
  vq::py_ref found;
  if (scope && builtins &&
      PyDict_SetItemString(scope.get(), "__builtins__", builtins.get()) == 0)
    found.reset(PyRun_StringFlags(
        "any(k != __import__('_thread').get_ident() "
        "for k in __import__('sys')._current_frames())",
        258, scope.get(), scope.get(), nullptr));
  int yes = found ? PyObject_IsTrue(found.get()) : -1;
  if (yes < 0) {
    PyErr_Clear();
    return true;  // unknown: assume one is
  }
  return yes == 1;
}

// Who started the interpreter: this library (py_initialize), or another
// embedder this library attached to (vq_attach_interpreter).
bool g_started_here = false;
bool g_attached = false;
// Another embedder joined the interpreter this library started.
bool g_joined = false;

void python_at_exit(SEXP) {
  // Python's exit steps belong to whoever started the interpreter.
  if (g_exited || !g_started_here || !vq::interpreter_running()) return;
  g_exited = true;
  // A finalizer run by R, outside every entry point: it takes the
  // interpreter's lock itself.
  vq::python_lock lock;
  try {
    shut_down_python(true);
  } catch (...) {
    // Nothing may leave a finalizer run at R's exit.
  }
  // The Ctrl-C that ended a wait is spent.
  vq::take_owed_interrupt();
}

// What the package's R side knows about its connection (an environment),
// kept across unloading and loading the package's namespace.
SEXP g_kept_state = R_NilValue;

}  // namespace

namespace vq {

// An interpreter another embedder started counts only once this library
// attached to it: before that, this thread may hold none of its state.
bool interpreter_running() {
  return (g_started_here || g_attached) && Py_IsInitialized && Py_IsInitialized();
}

bool interpreter_attached() { return g_attached; }

void require_interpreter() {
  if (!interpreter_running())
    stop("the Python interpreter is not running (connect first, e.g. with vq_connect())");
}

unsigned interpreter_generation() { return g_generation; }

namespace {
// The code of the closing run, compiled once per interpreter, and a function
// of that code with the globals of __main__, made once too: calling it runs
// the code as evaluating it in __main__ does, without making a function for
// each run.
struct closing_code {
  unsigned generation = 0;
  PyObject* code = nullptr;
  PyObject* run = nullptr;
};
closing_code g_closing;

PyObject* closing_run_code() {
  if (g_closing.code && g_closing.generation == g_generation) return g_closing.code;
  // Code of an earlier interpreter went with it: nothing to release.
  g_closing.code = nullptr;
  g_closing.run = nullptr;
  if (!Py_CompileString || !PyEval_EvalCode) return nullptr;
  g_closing.code = Py_CompileString("\n", "<string>", Py_file_input);
  if (!g_closing.code) discard_python_error();
  g_closing.generation = g_generation;
  return g_closing.code;
}

// One run of the closing code in `globals` (those of __main__): a new
// reference to its value, or null with the exception pending.
PyObject* run_closing_code(PyObject* code, PyObject* globals) {
  if (!g_closing.run && PyFunction_New && PyObject_Vectorcall) {
    g_closing.run = PyFunction_New(code, globals);
    if (!g_closing.run) discard_python_error();
  }
  if (g_closing.run) return PyObject_Vectorcall(g_closing.run, nullptr, 0, nullptr);
  return PyEval_EvalCode(code, globals, globals);
}

bool is_keyboard_interrupt(PyObject* type) {
  return type &&
         std::strcmp(reinterpret_cast<PyTypeObject*>(type)->tp_name, "KeyboardInterrupt") == 0;
}
}  // namespace

namespace {
std::vector<close_step> g_close_steps;
}

void on_interpreter_close(close_step step) {
  for (close_step s : g_close_steps)
    if (s == step) return;
  g_close_steps.push_back(step);
}

// The module __main__ stays in sys.modules for the interpreter's life; its
// dictionary is looked up once per interpreter and held.  The helper
// namespace __R__ is bound then when it is there already; the closing run
// puts it back whenever user code removed it (helper_refs.h).
PyObject* main_dict() {
  static unsigned generation = 0;
  static PyObject* dict = nullptr;
  if (dict && generation == g_generation) return dict;
  dict = nullptr;  // an earlier interpreter's went with it
  PyObject* m = PyImport_AddModule("__main__");
  PyObject* d = m ? PyModule_GetDict(m) : nullptr;
  if (!d) return nullptr;
  Py_IncRef(d);
  dict = d;
  generation = g_generation;
  restore_helper(dict);
  return dict;
}

// One pass of the interpreter's evaluation loop in __main__, so that the
// pending calls and signal handlers that wait for it run.  The code is
// compiled once; each run evaluates it in the dictionary of __main__ (as a
// function of that code with those globals, made once).  An
// exception that was pending before is kept as it was.  What a handler
// raises is printed, as the interpreter prints the exceptions of its own
// runs, except KeyboardInterrupt: the entry point ends with an R interrupt.
void closing_run() {
  // A pending Ctrl-C is the caller's R interrupt, not a traceback here.
  settle_sigint();
  PyObject* code = closing_run_code();
  if (!code) {
    PyRun_SimpleString("\n");
    return;
  }
  PyObject* globals = main_dict();
  if (!globals) {
    discard_python_error();
    return;
  }
  PyObject *saved_type = nullptr, *saved_value = nullptr, *saved_tb = nullptr;
  bool saved = PyErr_Occurred();
  if (saved) PyErr_Fetch(&saved_type, &saved_value, &saved_tb);
  // Every call made for the user ends here: __R__ goes back into __main__
  // if the call's code removed it.
  restore_helper(globals);
  PyObject* result = run_closing_code(code, globals);
  if (result) {
    Py_DecRef(result);
  } else if (PyErr_Occurred()) {
    PyObject *type = nullptr, *value = nullptr, *tb = nullptr;
    PyErr_Fetch(&type, &value, &tb);
    bool interrupt = is_keyboard_interrupt(type);
    PyErr_Restore(type, value, tb);
    if (interrupt) {
      // Kept as the last Python error; the entry point ends with an R
      // interrupt instead.
      take_python_error();
      owe_interrupt();
    } else {
      print_python_error();
    }
  }
  if (saved) PyErr_Restore(saved_type, saved_value, saved_tb);
}

}  // namespace vq

extern "C" {

int py_get_api_version(void) {
  vq::py_ref sys(PyImport_ImportModule("sys"));
  vq::py_ref dict;
  if (sys) dict = vq::py_ref::borrow(PyModule_GetDict(sys.get()));
  vq::py_ref item;
  if (dict) item.reset(PyMapping_GetItemString(dict.get(), "api_version"));
  if (!item) {
    vq::discard_python_error();
    PyRun_SimpleString("\n");
    vq::stop("couldn't get api_version");
  }
  long v = PyLong_AsLong(item.get());
  vq::discard_python_error();
  return static_cast<int>(v);
}

SEXP py_set_major_version(SEXP version) {
  VQ_BEGIN
  // Any atomic value R's integer coercion reads ("3", 3, NA); NULL, empty
  // vectors, lists and the like name no version.
  if (!Rf_isVectorAtomic(version) || XLENGTH(version) < 1)
    vq::stop("'version' must be the major version of Python, e.g. 3");
  PYTHON_MAJOR_VERSION = vq::safe[Rf_asInteger](version);
  return R_NilValue;
  VQ_END
}

SEXP py_connect(SEXP dllName, SEXP dllDir, SEXP alteredSearchPath) {
  VQ_BEGIN
  if (Rf_length(dllName) == 0) vq::stop("no dllName provided!");
  if (TYPEOF(dllName) != STRSXP || STRING_ELT(dllName, 0) == NA_STRING)
    vq::stop("dllName must be the path of a shared library (a character string)");
  // The path is taken as given, without re-encoding.
  std::string path = CHAR(STRING_ELT(dllName, 0));
  if (Rf_length(dllDir) > 0) {
    if (TYPEOF(dllDir) != STRSXP || STRING_ELT(dllDir, 0) == NA_STRING)
      vq::stop("dllDir must be a directory (a character string)");
    vq::loader::set_library_dir(vq::utf8_of(STRING_ELT(dllDir, 0)));
  }
  bool altered = Rf_length(alteredSearchPath) > 0;
  // One libpython per process: one already running is the only one.
  bool running = false;
  std::string present = python_in_process(&running);
  if (running && path.find('/') != std::string::npos && resolved_path(path) != present)
    vq::stop(
        "another Python library is already running in this process ('%s'), started by another "
        "embedder; a second one ('%s') cannot be loaded beside it",
        present.c_str(), path.c_str());
  py_hdll = vq::loader::load(path, altered);
  if (!py_hdll) vq::stop("Error couldn't load dll file!\n");
  return R_NilValue;
  VQ_END
}

SEXP py_get_process_addresses(void) {
  VQ_BEGIN
  if (!py_hdll) vq::stop("no Python library is loaded (py_connect first)");
  get_proc_addresses(py_hdll);
  return R_NilValue;
  VQ_END
}

SEXP py_set_program_name(SEXP name) {
  VQ_BEGIN
  set_program_name(vq::string_arg(name, "name"));
  return R_NilValue;
  VQ_END
}

SEXP py_set_home(SEXP home) {
  VQ_BEGIN
  set_home(vq::string_arg(home, "home"));
  return R_NilValue;
  VQ_END
}

SEXP py_initialize(SEXP initsigs) {
  VQ_BEGIN
  int flag = vq::int_arg(initsigs, "initsigs");
  VQ_REQUIRE(Py_InitializeEx);
  VQ_REQUIRE(PyRun_SimpleString);
  VQ_REQUIRE(PyImport_ImportModule);
  if (Py_IsInitialized && Py_IsInitialized())
    vq::stop(g_attached || !g_started_here
                 ? "the Python interpreter is already running, started by another embedder "
                   "(vq_connect() attaches to it)"
                 : "the Python interpreter is already running");
  default_program_name();
  Py_InitializeEx(flag);
  ++g_generation;
  g_started_here = true;
  if (PYTHON_MAJOR_VERSION > 2) {
    VQ_REQUIRE(PySys_SetArgv3K);
    static wchar_t empty_w[1] = {0};
    static wchar_t* argv_w[1] = {empty_w};
    PySys_SetArgv3K(1, argv_w);
  } else {
    VQ_REQUIRE(PySys_SetArgv);
    static char empty[1] = {0};
    static char* argv[1] = {empty};
    PySys_SetArgv(1, argv);
  }
  PyRun_SimpleString("import sys; sys.path.append('.')");
  PYTHON_API_VERSION = py_get_api_version();
  vq::prepare_python_interrupts();
  vq::register_fork_handlers();
  return R_NilValue;
  VQ_END
}

SEXP py_is_connected(void) {
  VQ_BEGIN
  return vq::safe[c_to_r_integer](Py_IsInitialized ? Py_IsInitialized() : 0);
  VQ_END
}

SEXP py_get_info(void) {
  VQ_BEGIN
  VQ_REQUIRE(Py_GetPlatform);
  VQ_REQUIRE(Py_GetCompiler);
  VQ_REQUIRE(Py_GetBuildInfo);
  vq::protect_scope protect;
  SEXP out = protect(vq::safe[Rf_allocVector](STRSXP, 3));
  const char* parts[3] = {Py_GetPlatform(), Py_GetCompiler(), Py_GetBuildInfo()};
  for (int i = 0; i < 3; ++i) SET_STRING_ELT(out, i, vq::safe[Rf_mkChar](parts[i] ? parts[i] : ""));
  return out;
  VQ_END
}

// The interpreter's version text (sys.version).
SEXP py_get_version(void) {
  VQ_BEGIN
  VQ_REQUIRE(Py_GetVersion);
  return vq::safe[c_to_r_string](Py_GetVersion());
  VQ_END
}

SEXP isDllVersion(void) {
  VQ_BEGIN
  return vq::safe[c_to_r_integer](1);
  VQ_END
}

SEXP py_close(void) {
  VQ_BEGIN
  VQ_REQUIRE(Py_Finalize);
  if (!vq::interpreter_running()) vq::stop("the Python interpreter is not running");
  if (g_attached)
    vq::stop("the Python interpreter was started by another embedder: it is not Vantorq's to stop");
  for (vq::close_step step : vq::g_close_steps) step();
  // The last exception goes while the interpreter can still run its
  // finalisers.
  vq::forget_last_python_error();
  // Python's threads are joined first, where Ctrl-C can end the wait.
  shut_down_python(false);
  vq::take_owed_interrupt();
  if (other_python_threads()) {
    // A thread still alive (a daemon thread, or one whose join a Ctrl-C
    // ended) would wake after Py_Finalize into freed interpreter state, or
    // into an unmapped library, and crash the process.  So the interpreter
    // is left as it is, with its lock kept by R's main thread for good:
    // those threads never run again, and the library stays loaded.  The
    // exit handlers run once and the streams are flushed, as Py_Finalize
    // would have done.
    PyRun_SimpleString(
        "import atexit, sys\n"
        "atexit._run_exitfuncs()\n"
        "for _vq_s in (sys.stdout, sys.stderr):\n"
        "    try:\n"
        "        _vq_s.flush()\n"
        "    except BaseException:\n"
        "        pass\n");
  } else {
    Py_Finalize();
    vq::loader::unload(py_hdll);
  }
  py_hdll = nullptr;
  clear_proc_addresses();
  return R_NilValue;
  VQ_END
}

SEXP py_free_dll(void) {
  VQ_BEGIN
  vq::loader::unload(py_hdll);
  py_hdll = nullptr;
  clear_proc_addresses();
  return R_NilValue;
  VQ_END
}

// Makes Python end as it does by itself when R exits (once per process).
SEXP vq_register_exit(void) {
  VQ_BEGIN
  if (!g_exit_registered) {
    SEXP anchor = vq::safe[R_MakeExternalPtr](nullptr, R_NilValue, R_NilValue);
    vq::safe[R_PreserveObject](anchor);
    g_exit_anchor = anchor;
    vq::safe[R_RegisterCFinalizerEx](anchor, python_at_exit, TRUE);
    g_exit_registered = true;
  }
  return R_NilValue;
  VQ_END
}

// Keeps `state` (the R side's connection state) and returns the one kept
// before, or NULL: a namespace loaded again finds the running interpreter.
SEXP vq_keep_state(SEXP state) {
  VQ_BEGIN
  if (TYPEOF(state) != ENVSXP) vq::stop("the state must be an environment");
  SEXP previous = g_kept_state;
  vq::safe[R_PreserveObject](state);
  g_kept_state = state;
  if (previous == R_NilValue) return R_NilValue;
  // The caller receives it before the collector can see it unprotected.
  R_ReleaseObject(previous);
  return previous;
  VQ_END
}

// The libpython already in the process, if any: c(library = path, running
// = "TRUE" or "FALSE"); character(0) when there is none.
SEXP vq_python_in_process(void) {
  VQ_BEGIN
  bool running = false;
  std::string path = python_in_process(&running);
  if (path.empty()) return vq::safe[Rf_allocVector](STRSXP, 0);
  vq::protect_scope protect;
  SEXP out = protect(vq::safe[Rf_allocVector](STRSXP, 2));
  SET_STRING_ELT(out, 0, vq::safe[Rf_mkCharCE](path.c_str(), CE_NATIVE));
  SET_STRING_ELT(out, 1, vq::safe[Rf_mkChar](running ? "TRUE" : "FALSE"));
  SEXP names = protect(vq::safe[Rf_allocVector](STRSXP, 2));
  SET_STRING_ELT(names, 0, vq::safe[Rf_mkChar]("library"));
  SET_STRING_ELT(names, 1, vq::safe[Rf_mkChar]("running"));
  vq::safe[Rf_setAttrib](out, R_NamesSymbol, names);
  return out;
  VQ_END
}

// Takes over, instead of py_initialize, an interpreter that another
// embedder started: its program name, sys.argv and sys.path stay as they
// are; the interpreter's lock is taken and given back per entry
// (python_lock.h).  Needs the filled table.
SEXP vq_attach_interpreter(void) {
  VQ_BEGIN
  VQ_REQUIRE(PyGILState_Ensure);
  VQ_REQUIRE(PyGILState_Release);
  VQ_REQUIRE(PyImport_ImportModule);
  if (!Py_IsInitialized || !Py_IsInitialized())
    vq::stop("no Python interpreter is running to attach to");
  if (g_started_here) vq::stop("the Python interpreter was started by Vantorq itself");
  g_attached = true;
  vq::share_python_lock();
  ++g_generation;
  PYTHON_API_VERSION = py_get_api_version();
  vq::prepare_python_interrupts();
  return R_NilValue;
  VQ_END
}

// vq_close() of an attached interpreter: the interpreter runs on for the
// embedder that started it; a later attach starts a new session.
SEXP vq_detach_interpreter(void) {
  VQ_BEGIN
  if (!g_attached) vq::stop("Vantorq is not attached to another embedder's interpreter");
  vq::forget_last_python_error();
  ++g_generation;
  return R_NilValue;
  VQ_END
}

// Another embedder came to use the interpreter this library started: R's
// main thread keeps the interpreter's lock from now on, as such embedders
// expect.
SEXP vq_other_embedder_joined(void) {
  VQ_BEGIN
  if (g_started_here && !g_attached && vq::interpreter_running()) {
    g_joined = true;
    vq::keep_python_lock();
  }
  return R_NilValue;
  VQ_END
}

// 0: no interpreter, or one Vantorq started alone; 1: Vantorq attached to
// another embedder's interpreter; 2: another embedder joined Vantorq's.
SEXP vq_interpreter_sharing(void) {
  VQ_BEGIN
  int sharing = !vq::interpreter_running() ? 0 : g_attached ? 1 : g_joined ? 2 : 0;
  return vq::safe[c_to_r_integer](sharing);
  VQ_END
}

// c(executable, prefix) of the running interpreter (sys.executable and
// sys.prefix).
SEXP vq_interpreter_paths(void) {
  VQ_BEGIN
  vq::require_interpreter();
  VQ_REQUIRE(PySys_GetObject);
  VQ_REQUIRE(PyUnicode_AsUTF8AndSize);
  std::string parts[2];
  const char* names[2] = {"executable", "prefix"};
  for (int i = 0; i < 2; ++i) {
    PyObject* value = PySys_GetObject(names[i]);  // borrowed
    Py_ssize_t n = 0;
    const char* text = value ? PyUnicode_AsUTF8AndSize(value, &n) : nullptr;
    if (text) parts[i].assign(text, static_cast<size_t>(n));
    vq::discard_python_error();
  }
  vq::protect_scope protect;
  SEXP out = protect(vq::safe[Rf_allocVector](STRSXP, 2));
  for (int i = 0; i < 2; ++i)
    SET_STRING_ELT(out, i, vq::safe[Rf_mkCharLenCE](parts[i].data(), (int)parts[i].size(), CE_UTF8));
  return out;
  VQ_END
}

// Test entries: compiled into the checking build only (-DVANTORQ_CHECKS).
#ifdef VANTORQ_CHECKS
// Test entry: whether two table entries hold the same address.
SEXP Test_api_entries_same(SEXP a, SEXP b) {
  VQ_BEGIN
  std::string na = vq::string_arg(a, "a"), nb = vq::string_arg(b, "b");
  void** ea = vq::api_entry(na.c_str());
  void** eb = vq::api_entry(nb.c_str());
  if (!ea) vq::stop("'%s' is not an entry of the Python API table", na.c_str());
  if (!eb) vq::stop("'%s' is not an entry of the Python API table", nb.c_str());
  return vq::safe[c_to_r_boolean](*ea == *eb);
  VQ_END
}

// Test entry: whether a table entry is filled.
SEXP Test_api_entry_is_set(SEXP name) {
  VQ_BEGIN
  std::string n = vq::string_arg(name, "name");
  void** e = vq::api_entry(n.c_str());
  if (!e) vq::stop("'%s' is not an entry of the Python API table", n.c_str());
  return vq::safe[c_to_r_boolean](*e != nullptr);
  VQ_END
}
#endif  // VANTORQ_CHECKS

}  // extern "C"
