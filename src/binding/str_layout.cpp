#include "str_layout.h"

#include "api_table.h"
#include "lifecycle.h"
#include "py_error.h"
#include "py_ref.h"

namespace vq {

namespace {

// Where the characters start: after length, hash, state and the wide-char
// pointer (up to Python 3.11), or right after the state (from 3.12).
constexpr size_t k_header_candidates[] = {48, 40};

size_t g_header = 0;
bool g_known = false;
unsigned g_generation = 0;

size_t probe() {
  if (!PyUnicode_New || !PyUnicode_FromStringAndSize) return 0;
  static const char text[] = "vq-ascii-probe-of-the-str-layout";
  const Py_ssize_t n = static_cast<Py_ssize_t>(sizeof text - 1);
  py_ref ascii(PyUnicode_FromStringAndSize(text, n));
  py_ref wide(PyUnicode_FromStringAndSize("\xc3\xa9t\xc3\xa9", 5));  // three characters, not ASCII
  py_ref fresh(PyUnicode_New(7, 127));
  discard_python_error();
  if (!ascii || !wide || !fresh) return 0;
  const auto* a = reinterpret_cast<const str_detail::head*>(ascii.get());
  const auto* w = reinterpret_cast<const str_detail::head*>(wide.get());
  const auto* f = reinterpret_cast<const str_detail::head*>(fresh.get());
  if (a->length != n || w->length != 3 || f->length != 7) return 0;
  if ((a->state & str_detail::k_form_mask) != str_detail::k_compact_ascii) return 0;
  if ((f->state & str_detail::k_form_mask) != str_detail::k_compact_ascii) return 0;
  if ((w->state & str_detail::k_form_mask) == str_detail::k_compact_ascii) return 0;
  // Exactly one candidate holds the text with its terminating NUL.
  size_t found = 0;
  for (size_t header : k_header_candidates) {
    const char* data = reinterpret_cast<const char*>(ascii.get()) + header;
    if (std::memcmp(data, text, sizeof text) == 0) {
      if (found) return 0;
      found = header;
    }
  }
  if (!found) return 0;
  // A new object's characters end in a NUL at the same place.
  if (reinterpret_cast<const char*>(fresh.get())[found + 7] != '\0') return 0;
  return found;
}

}  // namespace

size_t ascii_header() {
  const unsigned gen = interpreter_generation();
  if (g_known && g_generation == gen) return g_header;
  g_header = probe();
  g_known = true;
  g_generation = gen;
  return g_header;
}

PyObject* new_ascii_str(const char* s, Py_ssize_t n, size_t header) {
  // The empty and one-character strings are the interpreter's shared ones.
  if (n < 2) return PyUnicode_FromStringAndSize(s, n);
  PyObject* o = PyUnicode_New(n, 127);
  if (!o) return nullptr;
  std::memcpy(reinterpret_cast<char*>(o) + header, s, static_cast<size_t>(n));
  return o;
}

}  // namespace vq
