// Direct access to the characters of compact ASCII str objects, the form
// CPython gives every str whose characters are all below 128: one block
// holding the object's header and then the characters, NUL-terminated.
// Reading that block saves a call per string into the interpreter; making
// one with PyUnicode_New and copying the bytes in saves the decoder's
// second scan of text already known to be ASCII.
//
// The header is read only when the running interpreter's str objects have
// the layout declared in str_layout.cpp, checked on sample strings once per
// interpreter; elsewhere ascii_header() is 0 and callers take the API calls
// (PyUnicode_AsUTF8AndSize, PyUnicode_FromStringAndSize).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "py_types.h"

namespace vq {

// The size of a compact ASCII str's header, where its characters start;
// 0 when the layout is not the one read here (or no interpreter runs).
// Cheap after the first call of an interpreter's life.
size_t ascii_header();

namespace str_detail {
// The fields of a str's header that are read: length and state bits.
struct head {
  PyObject ob_base;
  Py_ssize_t length;
  Py_ssize_t hash;
  std::uint32_t state;
};
// State bits: kind (3 bits from bit 2), compact (bit 5), ascii (bit 6).
constexpr std::uint32_t k_form_mask = 0x7Cu;
constexpr std::uint32_t k_compact_ascii = (1u << 2) | (1u << 5) | (1u << 6);
}  // namespace str_detail

// For an exact str `o`: its characters and length when it is compact ASCII
// (header from ascii_header(), not 0); null otherwise.
inline const char* ascii_chars(PyObject* o, size_t header, Py_ssize_t* len) {
  const auto* h = reinterpret_cast<const str_detail::head*>(o);
  if ((h->state & str_detail::k_form_mask) != str_detail::k_compact_ascii) return nullptr;
  *len = h->length;
  return reinterpret_cast<const char*>(o) + header;
}

// A new str of the n bytes at s, every one below 128, made by PyUnicode_New
// and a copy (header from ascii_header(), not 0).  Null with the Python
// exception pending when the object cannot be made.
PyObject* new_ascii_str(const char* s, Py_ssize_t n, size_t header);

}  // namespace vq
