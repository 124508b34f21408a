#include "log_catcher.h"

#include <R_ext/Print.h>
#include <errno.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdio>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "../binding/api_table.h"
#include "../binding/lifecycle.h"
#include "../binding/py_callback.h"
#include "../binding/py_error.h"
#include "../binding/py_ref.h"
#include "../core/handoff_queue.h"
#include "../core/console.h"
#include "../core/entry.h"
#include "../core/errors.h"
#include "../core/r_jump.h"
#include "../core/r_util.h"

namespace {

using stream = vq::console_stream;

pthread_t g_main_thread = pthread_self();
// Text written on other threads, in order, each piece with its stream.
using piece = std::pair<stream, std::string>;
vq::handoff_queue<piece> g_pending;

// What other threads write while R is busy is kept up to this many bytes;
// past it, it goes straight to the process's file descriptor 1 or 2 (what
// was kept first, so the order holds), until the main thread next runs the
// library and reports in one line how many bytes went that way.  A writing
// thread never waits for R.
constexpr size_t k_thread_output_bound = size_t(8) << 20;
std::mutex g_bound_mutex;  // the counts below, and the switch to the descriptors
size_t g_kept_bytes = 0;   // kept now
size_t g_kept_peak = 0;    // the most ever kept (for tests)
size_t g_direct_bytes = 0; // written to the descriptors since the last report
bool g_direct = false;     // writing to the descriptors now
std::atomic<bool> g_to_report{false};

void write_descriptor(stream to, const char* p, size_t n) {
  int fd = to == stream::output ? 1 : 2;
  while (n > 0) {
    ssize_t k = ::write(fd, p, n);
    if (k < 0) {
      if (errno == EINTR) continue;
      return;  // nowhere to write: the text is dropped, never waited for
    }
    p += k;
    n -= static_cast<size_t>(k);
  }
}

// Keeps a piece written on another thread, or writes it to its descriptor
// once the bound is passed.
void keep_thread_output(stream to, const char* text, size_t n) {
  std::lock_guard<std::mutex> lock(g_bound_mutex);
  if (!g_direct && g_kept_bytes + n > k_thread_output_bound) {
    // What R's own streams hold goes first, then what was kept (every
    // stream of the C library is flushed).
    std::fflush(nullptr);
    for (const auto& p : g_pending.take()) {
      write_descriptor(p.first, p.second.data(), p.second.size());
      g_direct_bytes += p.second.size();
    }
    g_kept_bytes = 0;
    g_direct = true;
    g_to_report.store(true, std::memory_order_release);
  }
  if (g_direct) {
    write_descriptor(to, text, n);
    g_direct_bytes += n;
    return;
  }
  // Consecutive pieces of one stream are queued as one.
  g_pending.push(piece(to, std::string(text, n)), [](piece& last, const piece& p) {
    if (last.first != p.first) return false;
    last.second += p.second;
    return true;
  });
  g_kept_bytes += n;
  if (g_kept_bytes > g_kept_peak) g_kept_peak = g_kept_bytes;
}

bool on_main_thread() { return pthread_equal(pthread_self(), g_main_thread) != 0; }

extern "C" PyObject* log_write_message(PyObject* self, PyObject* args) noexcept;

PyMethodDef g_methods[] = {
    {"write", log_write, METH_VARARGS, "write to R's output stream"},
    {"write_message", log_write_message, METH_VARARGS, "write to R's message stream"},
    {"flush", log_flush, METH_VARARGS, "doc for flush"},
    {nullptr, nullptr, 0, nullptr},
};

// The -1 is the module's state size: it keeps its state in C++ globals, not per module object.
PyModuleDef g_module = {
    {{1, nullptr}, nullptr, 0, nullptr},  // the interpreter's standard head
    "logCatcher",
    "This is a logging Module",
    -1,
    g_methods,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

// What ordinary Python code asks of a text stream besides write and flush,
// for the module itself and for its two stream objects: `stdout` writes to
// R's output stream (Rprintf), `stderr` to R's message stream (REprintf),
// so tracebacks, warnings and logging stay apart from printed output.
const char* const k_stream_protocol =
    "encoding = 'utf-8'\n"
    "errors = 'strict'\n"
    "closed = False\n"
    "line_buffering = True\n"
    "def isatty():\n    return False\n"
    "def writable():\n    return True\n"
    "def readable():\n    return False\n"
    "def seekable():\n    return False\n"
    "def fileno():\n"
    "    import io\n"
    "    raise io.UnsupportedOperation('logCatcher has no file descriptor')\n"
    "def writelines(lines):\n"
    "    for line in lines:\n"
    "        write(line)\n"
    "class RCondition(BaseException):\n"
    "    '''R raised a condition (an error, an interrupt, an exiting handler)\n"
    "    while Python wrote to the R console.  Python unwinds; R raises the\n"
    "    condition again once control is back in R.'''\n"
    "class Stream(object):\n"
    "    encoding = 'utf-8'\n"
    "    errors = 'strict'\n"
    "    closed = False\n"
    "    line_buffering = True\n"
    "    def __init__(self, name, write):\n"
    "        self.name = name\n"
    "        self.write = write\n"
    "        self.flush = flush\n"
    "    def isatty(self):\n        return False\n"
    "    def writable(self):\n        return True\n"
    "    def readable(self):\n        return False\n"
    "    def seekable(self):\n        return False\n"
    "    def fileno(self):\n"
    "        import io\n"
    "        raise io.UnsupportedOperation('logCatcher has no file descriptor')\n"
    "    def writelines(self, lines):\n"
    "        for line in lines:\n"
    "            self.write(line)\n"
    "    def __repr__(self):\n"
    "        return '<logCatcher.Stream %s>' % self.name\n"
    "stdout = Stream('<stdout>', write)\n"
    "stderr = Stream('<stderr>', write_message)\n";

// The source runs with the module's own dictionary as its globals, so its definitions become
// module attributes and its calls to `write`, `write_message` and `flush` find the C functions in
// g_methods. These must therefore be in the module first. A failure is dropped, and
// install_streams then falls back to the module itself.
void add_stream_protocol(PyObject* module) {
  PyObject* dict = PyModule_GetDict(module);  // borrowed
  if (!dict) {
    vq::discard_python_error();
    return;
  }
  vq::py_ref r(PyRun_StringFlags(k_stream_protocol, Py_file_input, dict, dict, nullptr));
  if (!r) vq::discard_python_error();
}

// sys.stdout and sys.stderr: the module's two streams (the module itself
// for both when they could not be made).
void install_streams(PyObject* module) {
  const char* names[2] = {"stdout", "stderr"};
  for (const char* name : names) {
    vq::py_ref s(PyObject_GetAttrString(module, name));
    if (!s) vq::discard_python_error();
    // PySys_SetObject takes a reference of its own, so `s` may drop its reference at the end of
    // the loop body.
    PySys_SetObject(name, s ? s.get() : module);
  }
}

// The module of an interpreter this library attached to, and the streams
// its calls lent in place of the other embedder's.
struct lent_streams {
  PyObject* module = nullptr;  // owned; of interpreter `generation`
  unsigned generation = 0;
  PyObject* ours[2] = {nullptr, nullptr};    // owned: the module's two streams
  PyObject* theirs[2] = {nullptr, nullptr};  // owned while lent
  bool lent = false;
};
lent_streams g_lent;
const char* const k_stream_names[2] = {"stdout", "stderr"};

// Creates the module, without installing it as a stream, and puts it into
// sys.modules (an interpreter that is already running reads no table of
// built-in modules any more).  Returns a borrowed reference, or null.
PyObject* attached_module() {
  if (g_lent.module && g_lent.generation == vq::interpreter_generation()) return g_lent.module;
  // A module of an earlier attachment: the interpreter still runs, so the
  // references are released.
  for (PyObject*& o : g_lent.ours)
    if (o) Py_DecRef(o), o = nullptr;
  if (g_lent.module) Py_DecRef(g_lent.module);
  g_lent.module = nullptr;
  VQ_REQUIRE(PyModule_Create2);
  VQ_REQUIRE(PyImport_GetModuleDict);
  PyObject* m = PyModule_Create2(&g_module, PYTHON_API_VERSION);
  if (!m) return nullptr;
  add_stream_protocol(m);
  PyObject* modules = PyImport_GetModuleDict();  // borrowed
  if (!modules || PyDict_SetItemString(modules, "logCatcher", m) != 0) {
    vq::discard_python_error();
    Py_DecRef(m);
    return nullptr;
  }
  for (int i = 0; i < 2; ++i) {
    g_lent.ours[i] = PyObject_GetAttrString(m, k_stream_names[i]);
    if (!g_lent.ours[i]) vq::discard_python_error();
  }
  g_lent.module = m;
  g_lent.generation = vq::interpreter_generation();
  return m;
}

// Called by the interpreter when the module is first imported.
PyObject* log_catcher_init(void) noexcept {
  // Declared outside the try so that the handler can release a module that was made before the
  // exception.
  PyObject* m = nullptr;
  try {
    m = PyModule_Create2(&g_module, PYTHON_API_VERSION);
    if (!m) return nullptr;
    add_stream_protocol(m);
    install_streams(m);
    return m;
  } catch (...) {
    vq::python_callback_failed();
    if (m) Py_DecRef(m);
    return nullptr;
  }
}

// Tells Python that the write failed because R is unwinding.
void set_write_failed() {
  // An exception that is already pending is kept, not replaced.
  if (PyErr_Occurred()) return;
  PyObject* module = PyImport_AddModule("logCatcher");  // borrowed
  PyObject* dict = module ? PyModule_GetDict(module) : nullptr;
  // RCondition derives from BaseException, so an `except Exception` in Python code does not
  // swallow R's condition. If the class is missing, BaseException itself is raised for the same
  // reason.
  PyObject* type = dict ? PyDict_GetItemString(dict, "RCondition") : nullptr;  // borrowed
  if (!type) {
    vq::discard_python_error();
    vq::py_ref builtins(
        PyImport_ImportModule(PYTHON_MAJOR_VERSION > 2 ? "builtins" : "exceptions"));
    vq::py_ref base(builtins ? PyObject_GetAttrString(builtins.get(), "BaseException") : nullptr);
    if (!base) return;
    PyErr_SetString(base.get(), "R raised a condition while Python wrote to the R console");
    return;
  }
  PyErr_SetString(type,
                  "R raised a condition while Python wrote to the R console; R raises it again "
                  "once Python has unwound");
}

PyObject* write_to(stream to, PyObject* args) {
  vq::python_callback_frame frame;
  const char* text = nullptr;
  Py_ssize_t n = 0;
  if (PYTHON_MAJOR_VERSION > 2) {
    PyObject* str = nullptr;
    if (!PyArg_ParseTuple(args, "U", &str)) return nullptr;
    text = PyUnicode_AsUTF8AndSize(str, &n);
    if (!text) return nullptr;
  } else {
    if (!PyArg_ParseTuple(args, "s", &text)) return nullptr;
    n = static_cast<Py_ssize_t>(std::strlen(text));
  }
  if (n == 0) return Py_BuildValue("");
  if (on_main_thread()) {
    // Printed exactly as given: print("a", "b") arrives in four pieces.
    if (!vq::capture::flush_thread_output() ||
        !vq::console_print(to, text, static_cast<size_t>(n))) {
      set_write_failed();
      return nullptr;
    }
  } else {
    keep_thread_output(to, text, static_cast<size_t>(n));
  }
  return Py_BuildValue("");
}

// C++ exceptions must not pass through the interpreter's C frames, so they end here; null tells
// Python that the call raised.
extern "C" PyObject* log_write_message(PyObject* self, PyObject* args) noexcept {
  (void)self;
  try {
    return write_to(stream::message, args);
  } catch (...) {
    vq::python_callback_failed();
    return nullptr;
  }
}

}  // namespace

namespace vq {
namespace capture {

void set_main_thread() { g_main_thread = pthread_self(); }

void lend_streams() {
  if (g_lent.lent || !g_lent.module || !vq::interpreter_attached() ||
      g_lent.generation != vq::interpreter_generation() || !vq::interpreter_running() ||
      !PySys_GetObject)
    return;
  for (int i = 0; i < 2; ++i) {
    if (!g_lent.ours[i]) continue;
    PyObject* current = PySys_GetObject(k_stream_names[i]);  // borrowed, may be null
    if (current) Py_IncRef(current);
    g_lent.theirs[i] = current;
    if (PySys_SetObject(k_stream_names[i], g_lent.ours[i]) != 0) vq::discard_python_error();
  }
  g_lent.lent = true;
}

void return_streams() {
  if (!g_lent.lent) return;
  g_lent.lent = false;
  bool running = vq::interpreter_running();
  for (int i = 0; i < 2; ++i) {
    PyObject* theirs = g_lent.theirs[i];
    g_lent.theirs[i] = nullptr;
    if (!running) continue;  // the references went with the interpreter
    // Python code that chose a stream of its own keeps it.
    if (g_lent.ours[i] && PySys_GetObject(k_stream_names[i]) == g_lent.ours[i] && theirs &&
        PySys_SetObject(k_stream_names[i], theirs) != 0)
      vq::discard_python_error();
    if (theirs) Py_DecRef(theirs);
  }
}

bool flush_thread_output() {
  if ((g_pending.empty() && !g_to_report.load(std::memory_order_acquire)) || !on_main_thread())
    return true;
  std::vector<piece> pieces;
  size_t direct = 0;
  {
    std::lock_guard<std::mutex> lock(g_bound_mutex);
    pieces = g_pending.take();
    g_kept_bytes = 0;
    direct = g_direct_bytes;
    g_direct_bytes = 0;
    g_direct = false;
    g_to_report.store(false, std::memory_order_release);
  }
  if (direct > 0) {
    std::string line = vq::format(
        "Vantorq: %zu bytes that Python threads wrote while R was busy went straight to the "
        "process's standard output and error (more than %zu MB were waiting)\n",
        direct, k_thread_output_bound >> 20);
    if (!vq::console_print(stream::message, line)) return false;
  }
  for (const auto& p : pieces)
    if (!vq::console_print(p.first, p.second)) return false;
  return true;
}

}  // namespace capture
}  // namespace vq

extern "C" {

PyObject* log_write(PyObject* self, PyObject* args) noexcept {
  (void)self;
  try {
    return write_to(stream::output, args);
  } catch (...) {
    vq::python_callback_failed();
    return nullptr;
  }
}

PyObject* log_flush(PyObject* self, PyObject* args) noexcept {
  (void)self;
  (void)args;
  try {
    vq::python_callback_frame frame;
    if (on_main_thread() && !vq::capture::flush_thread_output()) {
      set_write_failed();
      return nullptr;
    }
    return Py_BuildValue("");
  } catch (...) {
    vq::python_callback_failed();
    return nullptr;
  }
}

#ifdef VANTORQ_CHECKS
// Test entry: c(kept, peak, bound): the bytes of thread output kept now,
// the most ever kept, and the bound.
SEXP vq_thread_output_kept(void) {
  VQ_BEGIN
  double kept, peak;
  {
    std::lock_guard<std::mutex> lock(g_bound_mutex);
    kept = static_cast<double>(g_kept_bytes);
    peak = static_cast<double>(g_kept_peak);
  }
  SEXP out = vq::safe[Rf_allocVector](REALSXP, 3);
  REAL(out)[0] = kept;
  REAL(out)[1] = peak;
  REAL(out)[2] = static_cast<double>(k_thread_output_bound);
  return out;
  VQ_END
}
#endif  // VANTORQ_CHECKS

// Returns 0 once the module is registered and -1 on Python 2, where py_init_redirect_stderrout
// makes it instead. Must run before the interpreter is initialized, since the table of built-in
// modules is read then.
SEXP py_import_append_logCatcher(void) {
  VQ_BEGIN
  if (PYTHON_MAJOR_VERSION <= 2) return vq::safe[c_to_r_integer](-1);
  VQ_REQUIRE(PyImport_AppendInittab3K);
  vq::capture::set_main_thread();
  PyImport_AppendInittab3K("logCatcher", log_catcher_init);
  return vq::safe[c_to_r_integer](0);
  VQ_END
}

SEXP py_init_redirect_stderrout(void) {
  VQ_BEGIN
  vq::require_interpreter();
  vq::capture::set_main_thread();
  if (PYTHON_MAJOR_VERSION == 2) {
    VQ_REQUIRE(Py_InitModule4);
    PyObject* m = Py_InitModule4("logCatcher", g_methods, nullptr, nullptr, PYTHON_API_VERSION);
    if (!m) {
      vq::discard_python_error();
      vq::stop("Couldn't initialize the logCatcher");
    }
    // The module is borrowed: the interpreter owns it.
    add_stream_protocol(m);
    install_streams(m);
    PyRun_SimpleString("import logCatcher\nimport sys");
  } else if (PYTHON_MAJOR_VERSION > 2 && vq::interpreter_attached()) {
    // Another embedder's interpreter: its streams stay sys.stdout and
    // sys.stderr; the module's are lent while the library runs.
    if (!attached_module()) vq::discard_python_error();
  } else if (PYTHON_MAJOR_VERSION > 2) {
    vq::py_ref m(PyImport_ImportModule("logCatcher"));
    if (!m) vq::discard_python_error();  // the interpreter's own streams stay
  }
  return R_NilValue;
  VQ_END
}

}  // extern "C"
