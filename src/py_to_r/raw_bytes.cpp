// Byte strings at the R interface: bytes and bytearray objects are R raw
// vectors while strings become Python str (the option
// character_to_unicode); with that option off, bytes are character
// strings as for the low-level entry points.
#include <cstring>

#include "../core/conversion_scope.h"
#include "../binding/api_table.h"
#include "../binding/py_call.h"
#include "../binding/py_error.h"
#include "../binding/refs.h"
#include "../core/r_util.h"
#include "../vocabulary/handles.h"
#include "../vocabulary/options.h"
#include "internal.h"

namespace vq {
namespace p2r {

bool bytes_as_raw() { return GLOPT_CHARACTER_TO_UNICODE && for_interface(); }

bool is_bytes_like(PyObject* obj) {
  return is_exact_bytes(obj) || std::strcmp(type_name(obj), "bytearray") == 0;
}

SEXP bytes_to_raw(PyObject* obj) {
  Py_buffer view;
  if (PyObject_GetBuffer(obj, &view, PyBUF_SIMPLE) != 0) throw_python_error();
  struct release {
    Py_buffer* v;
    ~release() { PyBuffer_Release(v); }
  } done{&view};
  SEXP out = safe[Rf_allocVector](RAWSXP, static_cast<R_xlen_t>(view.len));
  if (view.len) std::memcpy(RAW(out), view.buf, static_cast<size_t>(view.len));
  return out;
}

}  // namespace p2r
}  // namespace vq
