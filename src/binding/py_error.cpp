#include "py_error.h"

#include <R_ext/Print.h>

#include "../core/errors.h"
#include "api_table.h"
#include "py_ref.h"

namespace vq {

namespace {
python_error_info g_last;

std::string utf8_text(PyObject* o) {
  if (!o) return std::string();
  py_ref s(PyObject_Str(o));
  if (!s) {
    PyErr_Clear();
    return std::string("<unprintable>");
  }
  if (PyUnicode_AsUTF8AndSize) {
    Py_ssize_t n = 0;
    const char* c = PyUnicode_AsUTF8AndSize(s.get(), &n);
    if (c) return std::string(c, static_cast<size_t>(n));
    PyErr_Clear();
    return std::string();
  }
  // Python 2: str() gives a byte string.
  const char* c = PyString_AsString ? PyString_AsString(s.get()) : nullptr;
  if (!c) {
    PyErr_Clear();
    return std::string();
  }
  return std::string(c);
}

// traceback.format_exception(type, value, tb) joined into one text.
std::string format_traceback(PyObject* type, PyObject* value, PyObject* tb) {
  py_ref mod(PyImport_ImportModule("traceback"));
  if (!mod) {
    PyErr_Clear();
    return std::string();
  }
  py_ref fmt(PyObject_GetAttrString(mod.get(), "format_exception"));
  if (!fmt) {
    PyErr_Clear();
    return std::string();
  }
  py_ref args(PyTuple_New(3));
  if (!args) {
    PyErr_Clear();
    return std::string();
  }
  PyObject* items[3] = {type, value ? value : nullptr, tb};
  for (int i = 0; i < 3; ++i) {
    PyObject* it = items[i];
    if (!it) it = Py_BuildValue("");  // None
    else Py_IncRef(it);
    PyTuple_SetItem(args.get(), i, it);
  }
  py_ref lines(PyObject_Call(fmt.get(), args.get(), nullptr));
  if (!lines) {
    PyErr_Clear();
    return std::string();
  }
  std::string out;
  Py_ssize_t n = PyList_Size ? PyList_Size(lines.get()) : 0;
  for (Py_ssize_t i = 0; i < n; ++i) out += utf8_text(PyList_GetItem(lines.get(), i));
  return out;
}

std::string type_name_of(PyObject* type) {
  if (!type) return std::string();
  py_ref name(PyObject_GetAttrString(type, "__name__"));
  if (!name) {
    PyErr_Clear();
    return std::string("Exception");
  }
  return utf8_text(name.get());
}

// The last `keep` lines of a traceback text (the frames nearest the error).
std::string last_lines(const std::string& tb, int keep) {
  int seen = 0;
  size_t pos = tb.size();
  if (pos && tb[pos - 1] == '\n') --pos;
  while (pos > 0) {
    size_t nl = tb.rfind('\n', pos - 1);
    if (nl == std::string::npos) return tb;
    if (++seen == keep) return tb.substr(nl + 1);
    pos = nl;
  }
  return tb;
}
}  // namespace

python_error_info take_python_error() {
  python_error_info info;
  if (!PyErr_Occurred || !PyErr_Occurred()) return info;
  PyObject *type = nullptr, *value = nullptr, *tb = nullptr;
  PyErr_Fetch(&type, &value, &tb);
  PyErr_NormalizeException(&type, &value, &tb);
  py_ref t(type), v(value), b(tb);
  if (v && tb && PyException_SetTraceback) PyException_SetTraceback(v.get(), tb);
  info.present = true;
  info.type = type_name_of(t.get());
  info.message = utf8_text(v.get());
  info.traceback = format_traceback(t.get(), v.get(), b.get());
  if (PyErr_Occurred()) PyErr_Clear();
  g_last = info;
  return info;
}

void print_python_error() {
  python_error_info info = take_python_error();
  if (!info.present) return;
  std::string text = info.traceback.empty() ? python_error_headline(info) + "\n" : info.traceback;
  // The interpreter writes tracebacks to sys.stderr, which is the console.
  Rprintf("%s", text.c_str());
}

void discard_python_error() {
  if (PyErr_Occurred && PyErr_Occurred()) PyErr_Clear();
}

const python_error_info& last_python_error() { return g_last; }

void forget_last_python_error() { g_last = python_error_info(); }

std::string python_error_headline(const python_error_info& e) {
  if (e.message.empty()) return e.type;
  return e.type + ": " + e.message;
}

void throw_python_error() { throw_python_error(take_python_error()); }

void throw_python_error(const python_error_info& info) {
  if (!info.present) throw r_error("a Python call failed without setting an exception");
  std::string headline = python_error_headline(info);
  std::string tail = last_lines(info.traceback, 6);
  // The traceback ends with the headline itself; show it once, first.
  while (!tail.empty() && tail.back() == '\n') tail.pop_back();
  if (tail.size() >= headline.size() &&
      tail.compare(tail.size() - headline.size(), headline.size(), headline) == 0) {
    tail.erase(tail.size() - headline.size());
    while (!tail.empty() && tail.back() == '\n') tail.pop_back();
  }
  std::string msg = headline;
  if (!tail.empty()) {
    // The traceback ends with the headline already; show the frames.
    msg += "\n" + tail;
    if (!msg.empty() && msg.back() == '\n') msg.pop_back();
  }
  throw python_error(info.type, info.message, info.traceback, msg);
}

}  // namespace vq
