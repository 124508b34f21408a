#include "numpy_altrep.h"

#include <R_ext/Altrep.h>
#include <R_ext/Print.h>
#include <pthread.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "../binding/api_table.h"
#include "../binding/lifecycle.h"
#include "../binding/numpy_calls.h"
#include "../binding/py_error.h"
#include "../binding/py_ref.h"
#include "../binding/python_lock.h"
#include "../binding/r_buffer.h"
#include "../binding/refs.h"
#include "../core/handoff_queue.h"
#include "../core/entry.h"
#include "../core/errors.h"
#include "../core/r_util.h"
#include "py_to_r.h"

namespace {

// Shorter vectors are copied: sharing costs a few attribute lookups and an
// R finaliser, more than copying a few hundred bytes.
constexpr R_xlen_t k_min_shared = 256;
// Longest base chain followed.
constexpr int k_max_chain = 32;

bool g_enabled = true;
PyObject* g_sole = nullptr;

R_altrep_class_t g_real_class;
R_altrep_class_t g_int_class;
bool g_classes = false;

const pthread_t g_main_thread = pthread_self();
bool on_main_thread() { return pthread_equal(pthread_self(), g_main_thread) != 0; }

// The memory an ALTREP vector reads: a numpy array's (the array is held),
// an R vector's (kept alive by the external pointer's protected value), or
// a copy of its own made before the interpreter was finalised.
struct shared_memory {
  PyObject* array = nullptr;
  const void* data = nullptr;  // null over an R vector: see offset
  size_t offset = 0;           // bytes into the R vector's data
  size_t bytes = 0;
  void* own = nullptr;
  unsigned generation = 0;
  // The memory is this vector's alone (an array only it holds, owning
  // writable memory): R may write to it in place.
  bool writable = false;
  bool linked = false;
  shared_memory* prev = nullptr;
  shared_memory* next = nullptr;
};

// The vectors that hold numpy arrays, for the step before finalisation.
shared_memory* g_live = nullptr;
long g_live_count = 0;

// The bytes of numpy memory that R vectors hold.  R's collector does not
// see them: a loop that drops one large shared vector at a time would keep
// every array until R's own heap filled.  So R's collector runs when the
// shared bytes grew past those alive after the last collection by as much
// again (at least k_collect_floor).
constexpr size_t k_collect_floor = size_t(64) << 20;
size_t g_shared_bytes = 0;
size_t g_bytes_after_collection = 0;

void collect_before_sharing(size_t bytes) {
  size_t room = g_bytes_after_collection > k_collect_floor ? g_bytes_after_collection
                                                           : k_collect_floor;
  if (g_shared_bytes + bytes <= g_bytes_after_collection + room) return;
  // The finalisers of dropped vectors release their arrays (decref_with_lock).
  vq::safe[R_gc]();
  g_bytes_after_collection = g_shared_bytes;
}

void link(shared_memory* m) {
  m->next = g_live;
  if (g_live) g_live->prev = m;
  g_live = m;
  m->linked = true;
  ++g_live_count;
}

void unlink(shared_memory* m) {
  if (m->prev) m->prev->next = m->next;
  else if (g_live == m) g_live = m->next;
  if (m->next) m->next->prev = m->prev;
  m->prev = m->next = nullptr;
  m->linked = false;
  --g_live_count;
}

// Arrays whose release must wait for the main thread.
vq::handoff_queue<PyObject*> g_pending;

// Releases an array on R's main thread, through the library's counted lock:
// the release may run Python code (finalizers, __del__) that calls back into
// the package, whose entry points then nest instead of waiting for a lock
// this thread holds already.
void decref_with_lock(PyObject* o) {
  vq::python_lock lock;
  Py_DecRef(o);
}

// Runs at the exit of every entry point: one atomic load when nothing waits.
void release_pending_arrays() {
  if (g_pending.empty()) return;
  std::vector<PyObject*> todo = g_pending.take();
  if (!vq::interpreter_running()) return;
  for (PyObject* o : todo) decref_with_lock(o);
}

void release_array(PyObject* array, unsigned generation) {
  // An array of an earlier interpreter went with it.
  if (!array || generation != vq::interpreter_generation() || !vq::interpreter_running()) return;
  if (!on_main_thread()) {
    g_pending.push(array);
    return;
  }
  decref_with_lock(array);
}

// Before the interpreter goes: every vector still reading a numpy array
// gets a copy of its own, and the array is released.
void detach_all() {
  for (shared_memory* m = g_live; m; m = m->next) {
    if (!m->array) continue;
    void* own = std::malloc(m->bytes ? m->bytes : 1);
    if (!own) continue;  // keeps reading the array; the interpreter leaves it be
    std::memcpy(own, m->data, m->bytes);
    m->own = own;
    m->data = own;
    Py_DecRef(m->array);
    m->array = nullptr;
    g_shared_bytes -= m->bytes;
  }
  release_pending_arrays();
}

void finalize_memory(SEXP ptr) {
  auto* m = static_cast<shared_memory*>(R_ExternalPtrAddr(ptr));
  if (!m) return;
  R_ClearExternalPtr(ptr);
  if (m->array) {
    release_array(m->array, m->generation);
    g_shared_bytes -= m->bytes;
  }
  if (m->linked) unlink(m);
  std::free(m->own);
  delete m;
}

shared_memory* memory_of(SEXP x) {
  return static_cast<shared_memory*>(R_ExternalPtrAddr(R_altrep_data1(x)));
}

size_t element_size(SEXP x) { return TYPEOF(x) == REALSXP ? sizeof(double) : sizeof(int); }

const void* read_pointer(SEXP x) {
  SEXP copy = R_altrep_data2(x);
  if (copy != R_NilValue) return DATAPTR(copy);
  shared_memory* m = memory_of(x);
  if (!m) return nullptr;
  // Over an R vector: its data is asked for afresh, as the vector may be a
  // shared vector itself whose memory moved (a copy made at interpreter
  // close).
  SEXP owner = R_ExternalPtrProtected(R_altrep_data1(x));
  if (owner != R_NilValue) return static_cast<const char*>(DATAPTR_OR_NULL(owner)) + m->offset;
  return m->data;
}

// ALTREP methods.  R turns the collector off while Dataptr runs, so the
// private copy can be allocated there.
extern "C" R_xlen_t shared_length(SEXP x) {
  SEXP copy = R_altrep_data2(x);
  if (copy != R_NilValue) return XLENGTH(copy);
  shared_memory* m = memory_of(x);
  return m ? static_cast<R_xlen_t>(m->bytes / element_size(x)) : 0;
}

extern "C" void* shared_dataptr(SEXP x, Rboolean writeable) {
  if (!writeable) return const_cast<void*>(read_pointer(x));
  SEXP copy = R_altrep_data2(x);
  shared_memory* m = memory_of(x);
  if (copy == R_NilValue && m && (m->writable || m->own)) return const_cast<void*>(m->data);
  if (copy == R_NilValue) {
    R_xlen_t n = shared_length(x);
    copy = Rf_allocVector(TYPEOF(x), n);
    if (n) std::memcpy(DATAPTR(copy), read_pointer(x), static_cast<size_t>(n) * element_size(x));
    R_set_altrep_data2(x, copy);
  }
  return DATAPTR(copy);
}

extern "C" const void* shared_dataptr_or_null(SEXP x) { return read_pointer(x); }

extern "C" double shared_real_elt(SEXP x, R_xlen_t i) {
  return static_cast<const double*>(read_pointer(x))[i];
}

extern "C" int shared_int_elt(SEXP x, R_xlen_t i) {
  return static_cast<const int*>(read_pointer(x))[i];
}

template <class T>
R_xlen_t get_region(SEXP x, R_xlen_t i, R_xlen_t n, T* buf) {
  R_xlen_t len = shared_length(x);
  if (i >= len) return 0;
  R_xlen_t k = len - i < n ? len - i : n;
  std::memcpy(buf, static_cast<const T*>(read_pointer(x)) + i, static_cast<size_t>(k) * sizeof(T));
  return k;
}

extern "C" R_xlen_t shared_real_region(SEXP x, R_xlen_t i, R_xlen_t n, double* buf) {
  return get_region(x, i, n, buf);
}

extern "C" R_xlen_t shared_int_region(SEXP x, R_xlen_t i, R_xlen_t n, int* buf) {
  return get_region(x, i, n, buf);
}

// A duplicate is an ordinary vector (R copies the attributes itself).
extern "C" SEXP shared_duplicate(SEXP x, Rboolean) {
  R_xlen_t n = shared_length(x);
  SEXP out = Rf_allocVector(TYPEOF(x), n);
  if (n) std::memcpy(DATAPTR(out), read_pointer(x), static_cast<size_t>(n) * element_size(x));
  return out;
}

extern "C" Rboolean shared_inspect(SEXP x, int, int, int, void (*)(SEXP, int, int, int)) {
  shared_memory* m = memory_of(x);
  const char* what = R_altrep_data2(x) != R_NilValue ? "private copy"
                     : !m                            ? "released"
                     : m->array                      ? "numpy array"
                     : m->own                        ? "copy made at interpreter close"
                                                     : "R vector";
  Rprintf(" Vantorq shared vector (%s)\n", what);
  return TRUE;
}

template <class Make>
R_altrep_class_t make_class(Make make, const char* name, DllInfo* dll) {
  R_altrep_class_t c = make(name, "Vantorq", dll);
  R_set_altrep_Length_method(c, shared_length);
  R_set_altrep_Duplicate_method(c, shared_duplicate);
  R_set_altrep_Inspect_method(c, shared_inspect);
  R_set_altvec_Dataptr_method(c, shared_dataptr);
  R_set_altvec_Dataptr_or_null_method(c, shared_dataptr_or_null);
  return c;
}

// The built-in types the base chain is compared with (by identity, never
// by name: a Python class may be called anything) and
// weakref.getweakrefcount, fetched once per interpreter.
struct chain_types {
  unsigned generation = 0;
  PyObject* bytes = nullptr;
  PyObject* bytearray = nullptr;
  PyObject* memoryview = nullptr;
  PyObject* weak_count = nullptr;
};
chain_types g_chain;

const chain_types* chain() {
  if (g_chain.weak_count && g_chain.generation == vq::interpreter_generation()) return &g_chain;
  // An earlier interpreter's objects went with it.
  g_chain = chain_types();
  vq::py_ref builtins(PyImport_ImportModule("builtins"));
  vq::py_ref weakref(PyImport_ImportModule("weakref"));
  if (!builtins || !weakref) {
    vq::discard_python_error();
    return nullptr;
  }
  vq::py_ref bytes(PyObject_GetAttrString(builtins.get(), "bytes"));
  vq::py_ref bytearray(PyObject_GetAttrString(builtins.get(), "bytearray"));
  vq::py_ref memoryview(PyObject_GetAttrString(builtins.get(), "memoryview"));
  vq::py_ref count(PyObject_GetAttrString(weakref.get(), "getweakrefcount"));
  if (!bytes || !bytearray || !memoryview || !count) {
    vq::discard_python_error();
    return nullptr;
  }
  g_chain.bytes = bytes.release();
  g_chain.bytearray = bytearray.release();
  g_chain.memoryview = memoryview.release();
  g_chain.weak_count = count.release();
  g_chain.generation = vq::interpreter_generation();
  return &g_chain;
}

bool is_type(PyObject* o, PyObject* type) { return reinterpret_cast<PyObject*>(Py_TYPE(o)) == type; }

// Whether weak references (weakref.ref, WeakValueDictionary, weakref.finalize
// ...) reach `o`: through one, Python code could write to the memory or
// replace it (__setstate__).  An error counts as reachable.
bool weakly_reached(const chain_types* c, PyObject* o) {
  vq::py_ref n(PyObject_CallFunction(c->weak_count, "O", o));
  if (!n) {
    vq::discard_python_error();
    return true;
  }
  long k = PyLong_AsLong(n.get());
  if (k == -1 && PyErr_Occurred()) {
    vq::discard_python_error();
    return true;
  }
  return k != 0;
}

// Whether an array without a base allocated its memory itself (an array
// made over foreign memory has no base either, and does not).
bool owns_data(PyObject* array) {
  vq::py_ref flags(PyObject_GetAttrString(array, "flags"));
  vq::py_ref owns(flags ? PyObject_GetAttrString(flags.get(), "owndata") : nullptr);
  if (!owns) {
    vq::discard_python_error();
    return false;
  }
  return owns.get() == R_PyTRUE;
}

// A new shared vector over `data`; `owner` is the R vector that holds the
// memory (or R_NilValue when `array` does, taken over here).
SEXP new_shared(SEXPTYPE type, const void* data, R_xlen_t n, PyObject* array, SEXP owner,
                bool writable) {
  static bool registered = false;
  if (!registered) {
    vq::on_interpreter_close(detach_all);
    vq::on_entry_exit(release_pending_arrays);
    registered = true;
  }
  if (array) collect_before_sharing(static_cast<size_t>(n) * (type == REALSXP ? sizeof(double) : sizeof(int)));
  auto* m = new shared_memory;
  if (owner != R_NilValue)
    m->offset = static_cast<size_t>(static_cast<const char*>(data) -
                                    static_cast<const char*>(DATAPTR_OR_NULL(owner)));
  else m->data = data;
  m->bytes = static_cast<size_t>(n) * (type == REALSXP ? sizeof(double) : sizeof(int));
  m->generation = vq::interpreter_generation();
  m->writable = writable;
  vq::protect_scope protect;
  SEXP ptr;
  try {
    ptr = protect(vq::safe[R_MakeExternalPtr](m, R_NilValue, owner));
    vq::safe[R_RegisterCFinalizerEx](ptr, finalize_memory, FALSE);
  } catch (...) {
    delete m;
    throw;
  }
  // From here the finaliser frees m; the array is taken over last, so that
  // a failure before leaves the caller's reference alone.
  SEXP out = vq::safe[R_new_altrep](type == REALSXP ? g_real_class : g_int_class, ptr, R_NilValue);
  if (array) {
    Py_IncRef(array);
    m->array = array;
    g_shared_bytes += m->bytes;
    link(m);
  }
  return out;
}

// The library's shared vectors keep their memory while they live (a
// private copy, once made, stays too).
bool is_shared_vector(SEXP x) {
  return g_classes && (R_altrep_inherits(x, g_real_class) || R_altrep_inherits(x, g_int_class));
}

bool sets_dim(SEXP x, int ndim, const Py_ssize_t* shape) {
  SEXP a = ATTRIB(x);
  if (ndim < 2) return a == R_NilValue;
  if (a == R_NilValue || CDR(a) != R_NilValue || TAG(a) != R_DimSymbol) return false;
  SEXP dim = CAR(a);
  if (TYPEOF(dim) != INTSXP || XLENGTH(dim) != ndim) return false;
  for (int k = 0; k < ndim; ++k)
    if (INTEGER(dim)[k] != shape[k]) return false;
  return true;
}

}  // namespace

namespace vq {

void init_numpy_altrep(DllInfo* dll) {
  g_real_class = make_class(R_make_altreal_class, "vq_shared_real", dll);
  R_set_altreal_Elt_method(g_real_class, shared_real_elt);
  R_set_altreal_Get_region_method(g_real_class, shared_real_region);
  g_int_class = make_class(R_make_altinteger_class, "vq_shared_integer", dll);
  R_set_altinteger_Elt_method(g_int_class, shared_int_elt);
  R_set_altinteger_Get_region_method(g_int_class, shared_int_region);
  g_classes = true;
  vq::r_buffer_trust_altrep(is_shared_vector);
}

bool zero_copy_enabled() { return g_enabled; }

sole_result::sole_result(PyObject* obj) : saved_(g_sole) { g_sole = obj; }
sole_result::~sole_result() { g_sole = saved_; }

SEXP numpy_share(PyObject* obj, const Py_buffer& view, SEXPTYPE type, R_xlen_t n,
                 bool column_major) {
  if (!g_enabled || !g_classes || !column_major || n < k_min_shared || !view.buf) return nullptr;
  if (!PyObject_GetAttrString) return nullptr;
  const numpy_calls* np = numpy();
  if (!np) return nullptr;
  PyObject* ndarray = np->ndarray;
  const chain_types* types = chain();
  if (!types) return nullptr;
  // The caller's reference and its buffer view's; nothing may reach the
  // array weakly either.
  bool sole = obj == g_sole && obj->ob_refcnt == 2 && !weakly_reached(types, obj);
  // Follow the base chain to the object that exports the memory.
  PyObject* cur = obj;
  py_ref cur_ref;
  bool owns = false;  // cur is an array that owns its memory
  for (int depth = 0;; ++depth) {
    if (depth == k_max_chain) return nullptr;
    bool is_array = is_type(cur, ndarray);
    bool is_view = !is_array && is_type(cur, types->memoryview);
    if (!is_array && !is_view) break;
    py_ref next(PyObject_GetAttrString(cur, is_array ? "base" : "obj"));
    if (!next) {
      discard_python_error();
      return nullptr;
    }
    if (is_none(next.get())) {
      if (!is_array || !owns_data(cur)) return nullptr;
      owns = true;
      break;
    }
    // Held by cur and by `next`; a memoryview holds its exporter through a
    // managed buffer, whose other users cannot be counted.  Other holders of
    // a link, strong or weak, could reach the memory.
    if (sole && (is_view || next.get()->ob_refcnt != 2 || weakly_reached(types, next.get())))
      sole = false;
    cur_ref = std::move(next);
    cur = cur_ref.get();
  }
  // R reads the int32 minimum as NA, while the copying conversion gives a
  // number beyond R's integer range as a double: such arrays are copied.
  if (type == INTSXP) {
    const int* p = static_cast<const int*>(view.buf);
    int found = 0;
    for (R_xlen_t i = 0; i < n; ++i) found |= p[i] == NA_INTEGER;
    if (found) return nullptr;
  }
  int ndim = view.ndim;
  const Py_ssize_t* shape = view.shape;
  size_t elt = type == REALSXP ? sizeof(double) : sizeof(int);
  size_t bytes = static_cast<size_t>(n) * elt;

  SEXP result = nullptr;
  protect_scope protect;
  if (SEXP rv = r_buffer_vector(cur)) {
    // The read-only memory of an R vector.
    const char* base = static_cast<const char*>(DATAPTR_OR_NULL(rv));
    if (!base) return nullptr;
    size_t rbytes =
        static_cast<size_t>(XLENGTH(rv)) * (TYPEOF(rv) == REALSXP ? sizeof(double) : sizeof(int));
    const char* p = static_cast<const char*>(view.buf);
    if (p < base || p + bytes > base + rbytes) return nullptr;
    if (p == base && bytes == rbytes && TYPEOF(rv) == type && sets_dim(rv, ndim, shape)) return rv;
    result = protect(new_shared(type, p, static_cast<R_xlen_t>(n), nullptr, rv, false));
  } else if (sole && (owns || is_type(cur, types->bytearray))) {
    result = protect(new_shared(type, view.buf, static_cast<R_xlen_t>(n), obj, R_NilValue, true));
  } else if (is_type(cur, types->bytes)) {
    // Immutable memory that others may reach: the vector holds the bytes
    // object itself, so that nothing done to the array (its data replaced
    // by __setstate__) can free the memory it reads.
    result = protect(new_shared(type, view.buf, static_cast<R_xlen_t>(n), cur, R_NilValue, false));
  } else {
    return nullptr;
  }
  if (ndim >= 2) {
    SEXP dim = protect(safe[Rf_allocVector](INTSXP, ndim));
    for (int k = 0; k < ndim; ++k) INTEGER(dim)[k] = static_cast<int>(shape[k]);
    safe[Rf_setAttrib](result, R_DimSymbol, dim);
  }
  return result;
}

}  // namespace vq

#ifdef VANTORQ_CHECKS
extern "C" {

// Turns the sharing of numpy memory on or off; returns the old setting.
SEXP vq_set_zero_copy(SEXP flag) {
  VQ_BEGIN
  bool old = g_enabled;
  g_enabled = vq::flag_arg(flag, "flag") != 0;
  return c_to_r_boolean(old);
  VQ_END
}

// What a vector reads, for tests: "numpy array", "R vector", "private
// copy", "copy made at interpreter close", or NA for any other vector.
SEXP vq_shared_state(SEXP x) {
  VQ_BEGIN
  const char* what = nullptr;
  if (g_classes && (R_altrep_inherits(x, g_real_class) || R_altrep_inherits(x, g_int_class))) {
    shared_memory* m = memory_of(x);
    what = R_altrep_data2(x) != R_NilValue ? "private copy"
           : !m                            ? "released"
           : m->array                      ? "numpy array"
           : m->own                        ? "copy made at interpreter close"
                                           : "R vector";
  }
  if (!what) return vq::safe[Rf_ScalarString](NA_STRING);
  return vq::safe[Rf_mkString](what);
  VQ_END
}

// The bytes of numpy memory that shared vectors hold.
SEXP vq_shared_bytes(void) {
  VQ_BEGIN
  return vq::safe[Rf_ScalarReal](static_cast<double>(g_shared_bytes));
  VQ_END
}

// Number of shared vectors that hold a numpy array.
SEXP vq_shared_arrays_alive(void) {
  VQ_BEGIN
  return c_to_r_integer(static_cast<int>(g_live_count));
  VQ_END
}

}  // extern "C"
#endif  // VANTORQ_CHECKS
