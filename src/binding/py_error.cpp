#include "../core/conversion_scope.h"
#include "py_error.h"

#include <R_ext/Print.h>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <vector>

#include "../core/console.h"
#include "../core/errors.h"
#include "api_table.h"
#include "lifecycle.h"
#include "py_ref.h"
#include "refs.h"

namespace vq {

// The exception object and what has been formatted of it so far.
// The exception object and what has been formatted of it so far.  Shared
// by every copy of the python_exception and by the python_error thrown for
// it, whose details it is.
struct python_exception::state : python_error::details,
                                 std::enable_shared_from_this<python_exception::state> {
  PyObject* type = nullptr;  // owned references
  PyObject* value = nullptr;
  PyObject* tb = nullptr;
  // Once the entry point that took it returned: what formatting needs,
  // without the frames and the exception object (settle_last_python_error).
  PyObject* summary = nullptr;
  unsigned generation = 0;     // the interpreter they belong to
  mutable std::string source;  // code run from text, for "<string>" frames
  bool has_source = false;
  bool settled = false;

  // What has been formatted so far.
  mutable bool named = false;  // type_name and message are set
  mutable std::string type_name, message;
  mutable bool formatted = false;  // traceback is set
  mutable std::string traceback;
  // The MRO's qualified names and the line naming the exception's cause or
  // context; taken while the exception object lives (describe()).
  mutable bool described = false;
  mutable std::vector<std::string> mro;
  mutable std::string chain;
  mutable std::string hint;  // a line of advice for some errors, or ""
  // Raised at the R interface, whose condition holds the exception itself.
  bool for_interface = false;

  state() = default;
  state(const state&) = delete;
  state& operator=(const state&) = delete;
  ~state() override {
    drop(&type);
    drop(&value);
    drop(&tb);
    drop(&summary);
  }
  void drop(PyObject** o) {
    // Objects of an interpreter that has been finalised went with it.
    if (*o && generation == interpreter_generation() && Py_DecRef && Py_IsInitialized &&
        Py_IsInitialized())
      Py_DecRef(*o);
    *o = nullptr;
  }

  const std::string& class_name() const override;
  std::string headline() const override;
  python_condition_texts condition(const std::string& context) const override;
  const std::string& text() const;
  const std::string& formatted_traceback() const;
  void describe() const;
};

namespace {
// Never destroyed: at the process's exit the interpreter may be half gone.
python_exception& g_last = *new python_exception();
const std::string* g_source = nullptr;  // the code being run, if known
long g_format_count = 0;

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

// The text of attribute `name` of `o`, or "" when it has none.
std::string attr_text(PyObject* o, const char* name) {
  py_ref a(PyObject_GetAttrString(o, name));
  if (!a) {
    PyErr_Clear();
    return std::string();
  }
  return utf8_text(a.get());
}

// The class name as Python's traceback prints it: module and qualified
// name, the module left out for builtins and __main__.
std::string qualified_name(PyObject* type) {
  if (!type) return std::string("Exception");
  std::string name = attr_text(type, "__qualname__");
  if (name.empty()) name = attr_text(type, "__name__");
  if (name.empty()) return std::string("Exception");
  std::string module = attr_text(type, "__module__");
  if (module.empty() || module == "builtins" || module == "__main__" || module == "exceptions")
    return name;
  return module + "." + name;
}

// "<module>.<qualname>" of a class, the module always given
// ("builtins.ValueError", "__main__.Point").
std::string full_name(PyObject* type) {
  std::string name = attr_text(type, "__qualname__");
  if (name.empty()) name = attr_text(type, "__name__");
  std::string module = attr_text(type, "__module__");
  return module.empty() ? name : module + "." + name;
}

// The qualified names of the classes of a type's MRO, `object` left out.
std::vector<std::string> mro_names(PyObject* type) {
  std::vector<std::string> out;
  py_ref mro(type ? PyObject_GetAttrString(type, "__mro__") : nullptr);
  Py_ssize_t n = mro && is_tuple(mro.get()) ? PyTuple_Size(mro.get()) : 0;
  for (Py_ssize_t i = 0; i < n; ++i) {
    PyObject* c = PyTuple_GetItem(mro.get(), i);
    std::string name = c ? full_name(c) : std::string();
    if (!name.empty() && name != "builtins.object") out.push_back(name);
  }
  if (PyErr_Occurred && PyErr_Occurred()) PyErr_Clear();
  return out;
}

// "<Type>: <message>" of an exception object.
std::string exception_headline(PyObject* value) {
  py_ref type(PyObject_GetAttrString(value, "__class__"));
  if (!type) PyErr_Clear();
  std::string name = qualified_name(type.get());
  std::string message = utf8_text(value);
  return message.empty() ? name : name + ": " + message;
}

// The line naming what the exception came from: "caused by: <Type>:
// <message>" for its __cause__, else, unless __suppress_context__ is set,
// "during handling of: ..." for its __context__; "" for neither.
std::string chain_line(PyObject* value) {
  if (!value) return std::string();
  std::string out;
  py_ref cause(PyObject_GetAttrString(value, "__cause__"));
  if (cause && cause.get() != R_PyNone) {
    out = "caused by: " + exception_headline(cause.get());
  } else {
    py_ref suppress(PyObject_GetAttrString(value, "__suppress_context__"));
    py_ref context(PyObject_GetAttrString(value, "__context__"));
    bool suppressed = suppress && PyObject_IsTrue(suppress.get()) == 1;
    if (!suppressed && context && context.get() != R_PyNone)
      out = "during handling of: " + exception_headline(context.get());
  }
  if (PyErr_Occurred && PyErr_Occurred()) PyErr_Clear();
  return out;
}

// A line of advice for errors that the R interface's conversions explain:
// a ValueError about a read-only array (a numpy view of R's memory), and a
// TypeError or ValueError of a call that sent helper shapes.
std::string hint_line(const std::vector<std::string>& mro, const std::string& message) {
  auto is = [&mro](const char* name) {
    for (const std::string& c : mro)
      if (c == name) return true;
    return false;
  };
  const bool value_error = is("builtins.ValueError");
  if (value_error && message.find("read-only") != std::string::npos)
    return "The array may be a read-only view of an R vector: make a writable copy with x.copy() "
           "in Python, or send one with vq_np_array() in R.";
  if ((value_error || is("builtins.TypeError")) && helper_shape_sent())
    return "Matrices, arrays or data frames went to Python as Vantorq's own objects: send numpy "
           "arrays and pandas DataFrames with as_numpy() and as_pandas(), or "
           "vq_options(numpy_default = TRUE).";
  return std::string();
}

// traceback.format_exception(type, value, tb) joined into one text.
std::string format_traceback(PyObject* type, PyObject* value, PyObject* tb) {
  ++g_format_count;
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
  PyObject* items[3] = {type, value, tb};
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

// Whether the interpreter that made the exception still runs.
bool alive(const unsigned generation) {
  return generation == interpreter_generation() && Py_IsInitialized && Py_IsInitialized();
}

// The frames nearest the error, whole, from the traceback of the exception
// itself (the last one of a chain): as many as fit in `keep` lines, and
// always the last frame however long it is.  The headline lines after the
// frames are kept too (they are taken off by the caller).
std::string last_frames(const std::string& tb, size_t keep) {
  const std::string header = "Traceback (most recent call last):\n";
  size_t start = tb.rfind(header);
  start = start == std::string::npos ? 0 : start + header.size();
  std::vector<std::string> lines;
  for (size_t pos = start; pos < tb.size();) {
    size_t nl = tb.find('\n', pos);
    if (nl == std::string::npos) nl = tb.size();
    lines.push_back(tb.substr(pos, nl - pos));
    pos = nl + 1;
  }
  // Where each frame starts; the lines after the last frame's own ones
  // (not indented) are the exception's.
  std::vector<size_t> frames;
  size_t end = lines.size();
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].compare(0, 7, "  File ") == 0) frames.push_back(i);
    else if (!frames.empty() && end == lines.size() && lines[i].compare(0, 2, "  ") != 0) end = i;
  }
  size_t from = frames.empty() ? 0 : frames.back();
  for (size_t k = frames.size(); k-- > 1;) {
    if (end - frames[k - 1] > keep) break;
    from = frames[k - 1];
  }
  std::string out;
  for (size_t i = from; i < lines.size(); ++i) {
    out += lines[i];
    if (i + 1 < lines.size()) out += '\n';
  }
  return out;
}

const std::string& empty_text() {
  static const std::string empty;
  return empty;
}
// A summary keeps str() of each exception of the chain; for an exception
// made from one string that is the string itself, a value of the user's.
// Each becomes a copy of its own.
void unalias_texts(PyObject* te) {
  std::vector<py_ref> todo;
  todo.push_back(py_ref::borrow(te));
  for (int seen = 0; !todo.empty() && seen < 64; ++seen) {
    py_ref t = std::move(todo.back());
    todo.pop_back();
    py_ref s(PyObject_GetAttrString(t.get(), "_str"));
    if (!s) PyErr_Clear();
    Py_ssize_t n = 0;
    const char* c = s && PyUnicode_AsUTF8AndSize ? PyUnicode_AsUTF8AndSize(s.get(), &n) : nullptr;
    py_ref copy(c && PyUnicode_FromStringAndSize ? PyUnicode_FromStringAndSize(c, n) : nullptr);
    if (copy && PyObject_SetAttrString(t.get(), "_str", copy.get()) != 0) PyErr_Clear();
    if (PyErr_Occurred && PyErr_Occurred()) PyErr_Clear();
    for (const char* link : {"__cause__", "__context__"}) {
      py_ref next(PyObject_GetAttrString(t.get(), link));
      if (!next) PyErr_Clear();
      if (next && next.get() != R_PyNone) todo.push_back(std::move(next));
    }
  }
  if (PyErr_Occurred && PyErr_Occurred()) PyErr_Clear();
}

// traceback.TracebackException(type, value, tb, lookup_lines=False): the
// frames' file names, line numbers and names and the exception's texts,
// taken without reading any source file.  Null when unavailable.
PyObject* exception_summary(PyObject* type, PyObject* value, PyObject* tb) {
  py_ref mod(PyImport_ImportModule("traceback"));
  py_ref cls(mod ? PyObject_GetAttrString(mod.get(), "TracebackException") : nullptr);
  py_ref args(cls ? PyTuple_New(3) : nullptr);
  py_ref kwargs(args ? PyDict_New() : nullptr);
  py_ref no(PyBool_FromLong(0));
  if (!kwargs || !no || PyDict_SetItemString(kwargs.get(), "lookup_lines", no.get()) != 0) {
    PyErr_Clear();
    return nullptr;
  }
  PyObject* items[3] = {type, value, tb};
  for (int i = 0; i < 3; ++i) {
    PyObject* it = items[i] ? items[i] : R_PyNone;
    Py_IncRef(it);
    PyTuple_SetItem(args.get(), i, it);
  }
  PyObject* te = PyObject_Call(cls.get(), args.get(), kwargs.get());
  if (!te) PyErr_Clear();
  else unalias_texts(te);
  return te;
}

// "".join(summary.format())
std::string format_summary(PyObject* summary) {
  ++g_format_count;
  py_ref lines(PyObject_CallMethod(summary, "format", nullptr));
  py_ref empty(lines ? PyUnicode_FromString("") : nullptr);
  py_ref text(empty ? PyObject_CallMethod(empty.get(), "join", "(O)", lines.get()) : nullptr);
  if (!text) {
    PyErr_Clear();
    return std::string();
  }
  return utf8_text(text.get());
}
}  // namespace

python_exception::python_exception(std::string type, std::string message)
    : s_(std::make_shared<state>()) {
  s_->named = true;
  s_->type_name = std::move(type);
  s_->message = std::move(message);
  s_->formatted = true;
}

const std::string& python_exception::state::class_name() const {
  if (!named) {
    if (!alive(generation)) return empty_text();
    type_name = qualified_name(type);
    message = utf8_text(value);
    named = true;
  }
  return type_name;
}

const std::string& python_exception::state::text() const {
  class_name();
  return message;
}

std::string python_exception::state::headline() const {
  const std::string& t = class_name();
  const std::string& m = text();
  if (m.empty()) return t;
  return t + ": " + m;
}

const std::string& python_exception::state::formatted_traceback() const {
  if (!formatted) {
    if (!alive(generation)) return empty_text();
    traceback = summary ? format_summary(summary) : format_traceback(type, value, tb);
    if (has_source) {
      traceback = with_source_lines(traceback, source);
      std::string().swap(source);
    }
    if (PyErr_Occurred && PyErr_Occurred()) PyErr_Clear();
    formatted = true;
  }
  return traceback;
}

void python_exception::state::describe() const {
  if (described) return;
  if (!alive(generation)) return;
  mro = mro_names(type);
  chain = chain_line(value);
  hint = hint_line(mro, text());
  if (PyErr_Occurred && PyErr_Occurred()) PyErr_Clear();
  described = true;
}

namespace {
// The exception of the condition the boundary raises last, for the R
// interface to hold ($exception); taken once (take_condition_exception).
PyObject* g_condition_exception = nullptr;
unsigned g_condition_generation = 0;
}  // namespace

PyObject* take_condition_exception() {
  PyObject* e = g_condition_exception;
  g_condition_exception = nullptr;
  if (e && g_condition_generation != interpreter_generation()) return nullptr;
  return e;
}

python_condition_texts python_exception::state::condition(const std::string& context) const {
  if (for_interface && value && alive(generation)) {
    PyObject* old = g_condition_exception;
    Py_IncRef(value);
    g_condition_exception = value;
    g_condition_generation = generation;
    if (old && alive(generation)) Py_DecRef(old);
  }
  python_exception e;
  e.s_ = std::const_pointer_cast<state>(shared_from_this());
  return python_condition(e, context);
}

const std::string& python_exception::type() const { return s_ ? s_->class_name() : empty_text(); }
const std::string& python_exception::message() const { return s_ ? s_->text() : empty_text(); }
std::string python_exception::headline() const { return s_ ? s_->headline() : std::string(); }
const std::string& python_exception::traceback() const {
  return s_ ? s_->formatted_traceback() : empty_text();
}

bool python_exception::is_builtin(const char* name) const {
  if (!s_) return false;
  if (!s_->type) return s_->type_name == name;
  if (!alive(s_->generation) || !PyErr_GivenExceptionMatches) return false;
  py_ref builtins(PyImport_ImportModule(PYTHON_MAJOR_VERSION > 2 ? "builtins" : "exceptions"));
  py_ref cls(builtins ? PyObject_GetAttrString(builtins.get(), name) : nullptr);
  bool matches = cls && PyErr_GivenExceptionMatches(s_->type, cls.get()) > 0;
  if (PyErr_Occurred && PyErr_Occurred()) PyErr_Clear();
  return matches;
}

python_exception take_python_error() {
  python_exception e = fetch_python_error();
  if (e.present()) g_last = e;
  return e;
}

void keep_as_last_python_error(const python_exception& e) { g_last = e; }

const char k_call_trampoline_file[] = "<vantorq call>";

namespace {
// Whether the traceback entry `tb` is a frame of the R interface's call
// trampoline.
bool trampoline_frame(PyObject* tb) {
  py_ref frame(PyObject_GetAttrString(tb, "tb_frame"));
  py_ref code(frame ? PyObject_GetAttrString(frame.get(), "f_code") : nullptr);
  py_ref file(code ? PyObject_GetAttrString(code.get(), "co_filename") : nullptr);
  bool ours = file && utf8_text(file.get()) == k_call_trampoline_file;
  if (PyErr_Occurred()) PyErr_Clear();
  return ours;
}
}  // namespace

python_exception fetch_python_error() {
  python_exception e;
  if (!PyErr_Occurred || !PyErr_Occurred()) return e;
  PyObject *type = nullptr, *value = nullptr, *tb = nullptr;
  PyErr_Fetch(&type, &value, &tb);
  PyErr_NormalizeException(&type, &value, &tb);
  // The R interface's call trampoline is no frame of the user's.
  if (tb && trampoline_frame(tb)) {
    PyObject* next = PyObject_GetAttrString(tb, "tb_next");
    if (!next) PyErr_Clear();
    Py_DecRef(tb);
    tb = next && next != R_PyNone ? next : nullptr;
    if (next == R_PyNone) Py_DecRef(next);
  }
  e.s_ = std::make_shared<python_exception::state>();
  python_exception::state& s = *e.s_;
  s.type = type;
  s.value = value;
  s.tb = tb;
  s.generation = interpreter_generation();
  // The traceback travels with the exception object, as in a raise.
  if (value && tb && PyException_SetTraceback) PyException_SetTraceback(value, tb);
  if (g_source) {
    s.source = *g_source;
    s.has_source = true;
  }
  if (PyErr_Occurred()) PyErr_Clear();
  return e;
}

void print_python_error() {
  python_exception e = take_python_error();
  if (!e.present()) return;
  const std::string& tb = e.traceback();
  std::string text = tb.empty() ? e.headline() + "\n" : tb;
  // Where the interpreter writes tracebacks: sys.stderr, R's message stream.
  console_print(console_stream::message, text);
}

void discard_python_error() {
  if (PyErr_Occurred && PyErr_Occurred()) PyErr_Clear();
}

const python_exception& last_python_error() { return g_last; }

void forget_last_python_error() { g_last = python_exception(); }


void settle_last_python_error() {
  // Unwinding: the boundary is about to show the exception.
  if (std::uncaught_exceptions() > 0) return;
  settle_caught_python_error();
}

void settle_caught_python_error() {
  python_exception::state* s = g_last.s_.get();
  if (!s || s->settled || !s->value || !alive(s->generation)) return;
  s->settled = true;
  g_last.type();  // the name and message, while the exception object lives
  s->describe();
  if (!s->formatted) {
    s->summary = exception_summary(s->type, s->value, s->tb);
    // Without one (an old Python), the traceback is formatted now.
    if (!s->summary) g_last.traceback();
  }
  // The class stays (is_builtin() asks it); the exception object and its
  // frames go.
  s->drop(&s->value);
  s->drop(&s->tb);
}


source_scope::source_scope(const std::string& code) : saved_(g_source) { g_source = &code; }
source_scope::~source_scope() { g_source = saved_; }

void throw_python_error() { throw_python_error(take_python_error()); }

void throw_python_error(const python_exception& e, std::string context) {
  if (!e.present()) {
    if (context.empty()) throw r_error("a Python call failed without setting an exception");
    throw r_error(context + ": the call failed without a Python exception");
  }
  e.s_->for_interface = for_interface();
  throw python_error(e.s_, std::move(context));
}

python_condition_texts python_condition(const python_exception& e, const std::string& context) {
  python_condition_texts t;
  t.type = e.type();
  t.value = e.message();
  t.traceback = e.traceback();
  std::string chain, hint;
  if (e.s_) {
    e.s_->describe();
    t.classes = e.s_->mro;
    chain = e.s_->chain;
    hint = e.s_->hint;
  }
  std::string headline = e.headline();
  std::string tail = last_frames(t.traceback, 6);
  // The traceback ends with the headline itself; it is shown once, first.
  while (!tail.empty() && tail.back() == '\n') tail.pop_back();
  if (tail.size() >= headline.size() &&
      tail.compare(tail.size() - headline.size(), headline.size(), headline) == 0) {
    tail.erase(tail.size() - headline.size());
    while (!tail.empty() && tail.back() == '\n') tail.pop_back();
  }
  t.message = context.empty() ? headline : context + ": " + headline;
  if (!tail.empty()) t.message += "\n" + tail;
  if (!chain.empty()) t.message += "\n" + chain;
  if (!hint.empty()) t.message += "\n" + hint;
  return t;
}

long traceback_format_count() { return g_format_count; }

}  // namespace vq
