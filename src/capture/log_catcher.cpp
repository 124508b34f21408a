#include "log_catcher.h"

#include <R_ext/Print.h>
#include <pthread.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>

#include "../binding/api_table.h"
#include "../binding/lifecycle.h"
#include "../binding/py_callback.h"
#include "../binding/py_error.h"
#include "../binding/py_ref.h"
#include "../core/entry.h"
#include "../core/errors.h"
#include "../core/r_util.h"

namespace {

pthread_t g_main_thread = pthread_self();
std::mutex g_pending_mutex;
std::string g_pending;               // text written on other threads
std::atomic<bool> g_has_pending{false};

bool on_main_thread() { return pthread_equal(pthread_self(), g_main_thread) != 0; }

PyMethodDef g_methods[] = {
    {"write", log_write, METH_VARARGS, "write stdout and stderr"},
    {"flush", log_flush, METH_VARARGS, "doc for flush"},
    {nullptr, nullptr, 0, nullptr},
};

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

// What ordinary Python code asks of a text stream besides write and flush.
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
    "        write(line)\n";

void add_stream_protocol(PyObject* module) {
  PyObject* dict = PyModule_GetDict(module);  // borrowed
  if (!dict) {
    vq::discard_python_error();
    return;
  }
  vq::py_ref r(PyRun_StringFlags(k_stream_protocol, Py_file_input, dict, dict, nullptr));
  if (!r) vq::discard_python_error();
}

void install_streams(PyObject* module) {
  PySys_SetObject("stdout", module);
  PySys_SetObject("stderr", module);
}

// Called by the interpreter when the module is first imported.
PyObject* log_catcher_init(void) noexcept {
  PyObject* m = nullptr;
  try {
    m = PyModule_Create2(&g_module, PYTHON_API_VERSION);
    if (!m) return nullptr;
    install_streams(m);
    add_stream_protocol(m);
    return m;
  } catch (...) {
    vq::python_callback_failed();
    if (m) Py_DecRef(m);
    return nullptr;
  }
}

}  // namespace

namespace vq {
namespace capture {

void set_main_thread() { g_main_thread = pthread_self(); }

void flush_thread_output() {
  if (!g_has_pending.load(std::memory_order_acquire) || !on_main_thread()) return;
  std::string text;
  {
    std::lock_guard<std::mutex> lock(g_pending_mutex);
    text.swap(g_pending);
    g_has_pending.store(false, std::memory_order_release);
  }
  if (!text.empty()) Rprintf("%s", text.c_str());
}

}  // namespace capture
}  // namespace vq

extern "C" {

PyObject* log_write(PyObject* self, PyObject* args) noexcept {
  (void)self;
  try {
    const char* text = nullptr;
    if (!PyArg_ParseTuple(args, "s", &text)) return nullptr;
    if (on_main_thread()) {
      vq::capture::flush_thread_output();
      // Printed exactly as given: print("a", "b") arrives in four pieces.
      Rprintf("%s", text);
    } else {
      std::lock_guard<std::mutex> lock(g_pending_mutex);
      g_pending.append(text);
      g_has_pending.store(true, std::memory_order_release);
    }
    return Py_BuildValue("");
  } catch (...) {
    vq::python_callback_failed();
    return nullptr;
  }
}

PyObject* log_flush(PyObject* self, PyObject* args) noexcept {
  (void)self;
  (void)args;
  try {
    if (on_main_thread()) vq::capture::flush_thread_output();
    return Py_BuildValue("");
  } catch (...) {
    vq::python_callback_failed();
    return nullptr;
  }
}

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
    install_streams(m);  // the module is borrowed: the interpreter owns it
    add_stream_protocol(m);
    PyRun_SimpleString("import logCatcher\nimport sys");
  } else if (PYTHON_MAJOR_VERSION > 2) {
    vq::py_ref m(PyImport_ImportModule("logCatcher"));
    if (!m) vq::discard_python_error();  // the interpreter's own streams stay
  }
  return R_NilValue;
  VQ_END
}

}  // extern "C"
