/*
 * Fetches a fixed set of numpy objects on first request and keeps either them or the failure until
 * the interpreter generation changes. numpy_empty_f works on the table that numpy() returns, so
 * callers obtain that first and handle null. A Python error from loading is discarded, while one
 * from creating an array stays pending for the caller.
 */
#include "numpy_calls.h"

#include "api_table.h"
#include "lifecycle.h"
#include "py_error.h"
#include "py_ref.h"

namespace {

struct cache {
  unsigned generation = 0;
  bool tried = false;
  bool ok = false;
  vq::numpy_calls calls{};
};
cache g_cache;

// Objects of an earlier interpreter went with it: nothing to release.
bool load(vq::numpy_calls* c) {
  vq::py_ref np(PyImport_ImportModule("numpy"));
  if (!np) return false;
  vq::py_ref ndarray(PyObject_GetAttrString(np.get(), "ndarray"));
  vq::py_ref asarray(PyObject_GetAttrString(np.get(), "asarray"));
  vq::py_ref empty(PyObject_GetAttrString(np.get(), "empty"));
  vq::py_ref dtype(PyObject_GetAttrString(np.get(), "dtype"));
  if (!ndarray || !asarray || !empty || !dtype) return false;
  vq::py_ref f64(PyObject_CallFunction(dtype.get(), "s", "float64"));
  vq::py_ref i64(PyObject_CallFunction(dtype.get(), "s", "int64"));
  vq::py_ref i32(PyObject_CallFunction(dtype.get(), "s", "int32"));
  vq::py_ref b(PyObject_CallFunction(dtype.get(), "s", "bool"));
  vq::py_ref order(PyUnicode_FromString("F"));
  if (!f64 || !i64 || !i32 || !b || !order) return false;
  // Ownership passes to the table only once every lookup has succeeded. On an earlier return the
  // py_ref holders release what was fetched, and the table is left untouched.
  c->ndarray = ndarray.release();
  c->asarray = asarray.release();
  c->empty = empty.release();
  c->float64 = f64.release();
  c->int64 = i64.release();
  c->int32 = i32.release();
  c->bool_ = b.release();
  c->order_f = order.release();
  return true;
}

}  // namespace

namespace vq {

const numpy_calls* numpy() {
  if (g_cache.tried && g_cache.generation == interpreter_generation())
    return g_cache.ok ? &g_cache.calls : nullptr;
  g_cache.generation = interpreter_generation();
  g_cache.tried = true;
  g_cache.ok = load(&g_cache.calls);
  if (!g_cache.ok) discard_python_error();
  return g_cache.ok ? &g_cache.calls : nullptr;
}

PyObject* numpy_empty_f(const numpy_calls* np, int ndim, const Py_ssize_t* shape, PyObject* dtype) {
  py_ref dims(PyTuple_New(ndim));
  if (!dims) return nullptr;
  for (int k = 0; k < ndim; ++k) {
    PyObject* e = PyLong_FromSsize_t(shape[k]);
    if (!e) return nullptr;
    PyTuple_SetItem(dims.get(), k, e);
  }
  py_ref args(PyTuple_New(3));
  if (!args) return nullptr;
  PyTuple_SetItem(args.get(), 0, dims.release());
  // PyTuple_SetItem takes over a reference, but dtype and order_f are only borrowed here. Without
  // the extra count, releasing args would drop a reference that still belongs to the caller or the
  // table.
  Py_IncRef(dtype);
  PyTuple_SetItem(args.get(), 1, dtype);
  Py_IncRef(np->order_f);
  PyTuple_SetItem(args.get(), 2, np->order_f);
  // The tuple follows numpy.empty's positional order: ndim 2 with shape {3, 4} calls empty((3, 4),
  // dtype, "F").
  return PyObject_Call(np->empty, args.get(), nullptr);
}

}  // namespace vq
