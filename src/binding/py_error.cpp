#include "py_error.h"

#include <R_ext/Print.h>

#include <cstdlib>
#include <vector>

#include "../core/console.h"
#include "../core/errors.h"
#include "api_table.h"
#include "py_ref.h"

namespace vq {

namespace {
python_error_info g_last;
const std::string* g_source = nullptr;  // the code being run, if known

// Python cannot show the lines of code compiled from text.  The first frame
// after each "Traceback (most recent call last):" line is the code's own
// when it reads 'File "<string>", line N, in <module>': its line N of the
// code being run is put under it.  Frames of functions defined by earlier
// code are left alone.
std::string with_source_lines(const std::string& tb, const std::string& code) {
  std::vector<std::string> src;
  for (size_t pos = 0; pos <= code.size();) {
    size_t nl = code.find('\n', pos);
    if (nl == std::string::npos) nl = code.size();
    src.push_back(code.substr(pos, nl - pos));
    pos = nl + 1;
  }
  std::vector<std::string> lines;
  for (size_t pos = 0; pos < tb.size();) {
    size_t nl = tb.find('\n', pos);
    if (nl == std::string::npos) nl = tb.size();
    lines.push_back(tb.substr(pos, nl - pos));
    pos = nl + 1;
  }
  const std::string header = "Traceback (most recent call last):";
  const std::string frame = "  File \"<string>\", line ";
  std::string out;
  for (size_t k = 0; k < lines.size(); ++k) {
    out += lines[k];
    out += '\n';
    if (k == 0 || lines[k - 1] != header || lines[k].compare(0, frame.size(), frame) != 0) continue;
    const std::string& f = lines[k];
    const std::string module_frame = ", in <module>";
    if (f.size() < module_frame.size() ||
        f.compare(f.size() - module_frame.size(), module_frame.size(), module_frame) != 0)
      continue;
    long n = std::strtol(f.c_str() + frame.size(), nullptr, 10);
    if (n < 1 || static_cast<size_t>(n) > src.size()) continue;
    std::string shown = src[static_cast<size_t>(n - 1)];
    size_t a = shown.find_first_not_of(" \t"), b = shown.find_last_not_of(" \t\r");
    if (a == std::string::npos) continue;
    shown = "    " + shown.substr(a, b - a + 1);
    if (k + 1 < lines.size() && lines[k + 1] == shown) continue;
    out += shown;
    out += '\n';
  }
  if (!tb.empty() && tb.back() != '\n' && !out.empty()) out.pop_back();
  return out;
}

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
  if (g_source) info.traceback = with_source_lines(info.traceback, *g_source);
  if (PyErr_Occurred()) PyErr_Clear();
  g_last = info;
  return info;
}

void print_python_error() {
  python_error_info info = take_python_error();
  if (!info.present) return;
  std::string text = info.traceback.empty() ? python_error_headline(info) + "\n" : info.traceback;
  // Where the interpreter writes tracebacks: sys.stderr, R's message stream.
  console_print(console_stream::message, text);
}

void discard_python_error() {
  if (PyErr_Occurred && PyErr_Occurred()) PyErr_Clear();
}

const python_error_info& last_python_error() { return g_last; }

source_scope::source_scope(const std::string& code) : saved_(g_source) { g_source = &code; }
source_scope::~source_scope() { g_source = saved_; }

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
