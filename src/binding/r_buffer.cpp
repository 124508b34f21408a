#include "r_buffer.h"

#include <pthread.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "../core/handoff_queue.h"
#include "../core/errors.h"
#include "../core/r_util.h"
#include "api_table.h"
#include "lifecycle.h"
#include "py_callback.h"
#include "py_error.h"
#include "py_ref.h"

namespace {

// The library is loaded by R on its main thread.
const pthread_t g_main_thread = pthread_self();
bool on_main_thread() { return pthread_equal(pthread_self(), g_main_thread) != 0; }

// Releases that must wait for the main thread.
vq::handoff_queue<SEXP> g_pending;
std::atomic<long> g_alive{0};

struct r_buffer_object {
  PyObject ob_base;
  SEXP sexp;  // preserved, or null
  void* data;
  Py_ssize_t itemsize;
  Py_ssize_t len;  // bytes
  int ndim;
  const char* format;  // a static string
  Py_ssize_t* shape;   // ndim extents followed by ndim strides (malloc'd)
};

const char k_format_double[] = "d";
const char k_format_int[] = "i";

void release_sexp(SEXP x) {
  if (on_main_thread()) {
    R_ReleaseObject(x);
    g_alive.fetch_sub(1);
    return;
  }
  g_pending.push(x);
}

// Tells the library's own ALTREP vectors that may be shared as they are.
bool (*g_stable_altrep)(SEXP) = nullptr;

// Whether x is one of the wrappers R makes when an attribute is set on a
// shared vector (`comment(x) <-`, `dim(x) <-`, as_numpy()): a vector of
// R's own class that reads the vector it wraps and, asked for a writable
// pointer, first copies that vector when it may be shared.  The class is
// known by the name and package it is serialized under.
bool is_r_wrapper(SEXP x) {
  static const SEXP base = vq::safe[Rf_install]("base");
  static const SEXP names[] = {vq::safe[Rf_install]("wrap_real"),
                               vq::safe[Rf_install]("wrap_integer"),
                               vq::safe[Rf_install]("wrap_logical")};
  SEXP info = ATTRIB(ALTREP_CLASS(x));
  if (TYPEOF(info) != LISTSXP || TYPEOF(CDR(info)) != LISTSXP || CADR(info) != base) return false;
  for (SEXP name : names)
    if (CAR(info) == name) return true;
  return false;
}

// The vector whose memory x reads: the innermost vector of a chain of R's
// wrappers, or x itself.  A wrapper's memory is its wrapped vector's, and
// that vector, once marked not mutable, keeps it unchanged for as long as
// it lives: the wrapper then copies it before anything writes.
SEXP unwrapped(SEXP x) {
  while (ALTREP(x) && TYPEOF(x) == TYPEOF(R_altrep_data1(x)) && is_r_wrapper(x))
    x = R_altrep_data1(x);
  return x;
}

// A plain vector of x's type and length holding x's elements, read through
// the region methods every ALTREP class has.
SEXP plain_copy(SEXP x) {
  R_xlen_t n = XLENGTH(x);
  vq::protect_scope protect;
  SEXP out = protect(vq::safe[Rf_allocVector](TYPEOF(x), n));
  switch (TYPEOF(x)) {
    case REALSXP:
      REAL_GET_REGION(x, 0, n, REAL(out));
      break;
    case INTSXP:
      INTEGER_GET_REGION(x, 0, n, INTEGER(out));
      break;
    default:
      LOGICAL_GET_REGION(x, 0, n, LOGICAL(out));
      break;
  }
  // The attributes too (shared, not copied): the vector stands for x.
  SHALLOW_DUPLICATE_ATTRIB(out, x);
  return out;
}

struct type_cache {
  unsigned generation = 0;
  PyObject* type = nullptr;
  PyObject* buffer_error = nullptr;
};
type_cache g_type;

void set_buffer_error(const char* message) {
  if (g_type.buffer_error && PyErr_SetString) PyErr_SetString(g_type.buffer_error, message);
}

// The type's slots, called by Python: noexcept (binding/py_callback.h).
// Nothing in them throws but the release of a buffer from another thread
// (a lock, a vector that grows), which is caught.
extern "C" int r_buffer_getbuffer(PyObject* self, Py_buffer* view, int flags) noexcept {
  auto* b = reinterpret_cast<r_buffer_object*>(self);
  view->obj = nullptr;
  if (!b->sexp) {
    set_buffer_error("this R vector buffer holds no data");
    return -1;
  }
  if (flags & PyBUF_WRITABLE) {
    set_buffer_error("the memory of an R vector is read-only");
    return -1;
  }
  // R's layout is column-major: an array of more than one dimension is
  // Fortran-contiguous only, so a consumer must accept strides.
  bool strides = (flags & PyBUF_STRIDES) == PyBUF_STRIDES;
  bool want_c = (flags & PyBUF_C_CONTIGUOUS) == PyBUF_C_CONTIGUOUS;
  if (b->ndim > 1 && (!strides || want_c) && (flags & PyBUF_ND)) {
    set_buffer_error("an R matrix or array is stored in column-major (Fortran) order");
    return -1;
  }
  view->buf = b->data;
  view->obj = self;
  Py_IncRef(self);
  view->len = b->len;
  view->itemsize = b->itemsize;
  view->readonly = 1;
  view->format = (flags & PyBUF_FORMAT) ? const_cast<char*>(b->format) : nullptr;
  if (flags & PyBUF_ND) {
    view->ndim = b->ndim;
    view->shape = b->shape;
    view->strides = strides ? b->shape + b->ndim : nullptr;
  } else {
    view->ndim = 1;
    view->shape = nullptr;
    view->strides = nullptr;
  }
  view->suboffsets = nullptr;
  view->internal = nullptr;
  return 0;
}

extern "C" void r_buffer_releasebuffer(PyObject*, Py_buffer*) noexcept {}

extern "C" void r_buffer_dealloc(PyObject* self) noexcept {
  auto* b = reinterpret_cast<r_buffer_object*>(self);
  PyTypeObject* type = Py_TYPE(self);
  // A deallocator cannot fail: should the release not be queued, the
  // vector stays preserved (a leak, not a crash).
  try {
    if (b->sexp) release_sexp(b->sexp);
  } catch (...) {
  }
  std::free(b->shape);
  PyObject_Free(self);
  // Instances of heap types hold a reference to their type.
  Py_DecRef(reinterpret_cast<PyObject*>(type));
}

PyType_Slot g_slots[] = {
    {Py_bf_getbuffer, reinterpret_cast<void*>(&r_buffer_getbuffer)},
    {Py_bf_releasebuffer, reinterpret_cast<void*>(&r_buffer_releasebuffer)},
    {Py_tp_dealloc, reinterpret_cast<void*>(&r_buffer_dealloc)},
    {Py_tp_new, reinterpret_cast<void*>(&vq::python_type_not_instantiable)},
    {Py_tp_doc,
     const_cast<char*>("Read-only memory of an R vector (kept alive while this object lives).")},
    {0, nullptr}};

PyType_Spec g_spec = {"Vantorq.r_buffer", static_cast<int>(sizeof(r_buffer_object)), 0,
                      static_cast<unsigned int>(Py_TPFLAGS_DEFAULT), g_slots};

PyObject* buffer_type() {
  if (g_type.type && g_type.generation == vq::interpreter_generation()) return g_type.type;
  VQ_REQUIRE(PyType_FromSpec);
  VQ_REQUIRE(PyType_GenericAlloc);
  VQ_REQUIRE(PyObject_Free);
  // Objects of an earlier interpreter went with it: nothing to release.
  g_type.type = nullptr;
  g_type.buffer_error = nullptr;
  vq::py_ref type(PyType_FromSpec(&g_spec));
  if (!type) vq::throw_python_error();
  vq::py_ref builtins(PyImport_ImportModule("builtins"));
  if (!builtins) vq::throw_python_error();
  vq::py_ref err(PyObject_GetAttrString(builtins.get(), "BufferError"));
  if (!err) vq::throw_python_error();
  g_type.type = type.release();
  g_type.buffer_error = err.release();
  g_type.generation = vq::interpreter_generation();
  return g_type.type;
}

}  // namespace

namespace vq {

PyObject* r_buffer_new(SEXP x, int ndim, const Py_ssize_t* shape) {
  Py_ssize_t itemsize;
  const char* format;
  switch (TYPEOF(x)) {
    case REALSXP:
      itemsize = sizeof(double);
      format = k_format_double;
      break;
    case INTSXP:
    case LGLSXP:
      itemsize = sizeof(int);
      format = k_format_int;
      break;
    default:
      stop("an R vector buffer needs double, integer or logical data");
  }
  // An ALTREP vector's memory belongs to its class, which may move it: R's
  // wrappers, asked for a writable pointer while their payload is shared
  // (colMeans, sort, t, %*% ...), swap the payload for a copy of their own,
  // and the memory the buffer read may then be written or freed.  So the
  // buffer keeps and marks the payload itself, not the wrapper.  Any other
  // ALTREP vector is copied once, through the class's region method, into
  // a plain vector of the library's own, which nothing else can reach;
  // only the library's own shared vectors (which keep their memory while
  // they live) are shared as they are.
  protect_scope protect;
  x = unwrapped(x);
  if (ALTREP(x) && !(g_stable_altrep && g_stable_altrep(x))) x = protect(plain_copy(x));
  void* data = const_cast<void*>(DATAPTR_OR_NULL(x));
  if (!data) stop("an R vector buffer needs a vector whose data is in memory");
  PyObject* type = buffer_type();
  auto* shape_strides =
      static_cast<Py_ssize_t*>(std::malloc(sizeof(Py_ssize_t) * 2 * (ndim > 0 ? ndim : 1)));
  if (!shape_strides) stop("out of memory");
  Py_ssize_t stride = itemsize;
  for (int k = 0; k < ndim; ++k) {
    shape_strides[k] = shape[k];
    shape_strides[ndim + k] = stride;
    stride *= shape[k];
  }
  // R must copy the vector before it writes to it, and keep it while the
  // buffer lives.
  MARK_NOT_MUTABLE(x);
  try {
    safe[R_PreserveObject](x);
  } catch (...) {
    std::free(shape_strides);
    throw;
  }
  PyObject* obj = PyType_GenericAlloc(reinterpret_cast<PyTypeObject*>(type), 0);
  if (!obj) {
    R_ReleaseObject(x);
    std::free(shape_strides);
    throw_python_error();
  }
  g_alive.fetch_add(1);
  auto* b = reinterpret_cast<r_buffer_object*>(obj);
  b->data = data;
  b->itemsize = itemsize;
  b->len = static_cast<Py_ssize_t>(XLENGTH(x)) * itemsize;
  b->ndim = ndim;
  b->format = format;
  b->shape = shape_strides;
  b->sexp = x;
  return obj;
}

void r_buffer_trust_altrep(bool (*is_stable)(SEXP)) { g_stable_altrep = is_stable; }

SEXP r_buffer_vector(PyObject* o) {
  if (!o || !g_type.type || g_type.generation != interpreter_generation() ||
      reinterpret_cast<PyObject*>(Py_TYPE(o)) != g_type.type)
    return nullptr;
  return reinterpret_cast<r_buffer_object*>(o)->sexp;
}

void release_pending_r_buffers() {
  if (g_pending.empty()) return;
  for (SEXP x : g_pending.take()) {
    R_ReleaseObject(x);
    g_alive.fetch_sub(1);
  }
}

long r_buffers_alive() { return g_alive.load(); }

}  // namespace vq
