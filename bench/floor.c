/* The floor of each workload: the least a bridge must do, written as plain
   C reached through .Call.  Each function makes only the R API calls and
   the CPython API calls that the work cannot avoid (the interpreter lock
   taken and given up included: see TAKE_LOCK), with every object it
   needs looked up once beforehand (floor_prepare) and nothing checked that
   the benchmark data makes safe.  The CPython API is reached by dlopen()
   and dlsym() of the Python library the bridge already loaded; no Python
   header is included.  The comment above each function lists its calls. */
#include <dlfcn.h>
#include <string.h>
#include <time.h>
#include <R.h>
#include <Rinternals.h>

typedef struct PyObject PyObject;
typedef long Py_ssize_t_;
typedef struct {
  void* buf;
  PyObject* obj;
  Py_ssize_t_ len, itemsize;
  int readonly, ndim;
  char* format;
  Py_ssize_t_ *shape, *strides, *suboffsets;
  void* internal;
} buffer_view;

enum { FILE_INPUT = 257, EVAL_INPUT = 258, BUF_RECORDS_RO = 0x1c, BUF_READ = 0x100 };

static PyObject* (*py_AddModule)(const char*);
static PyObject* (*py_ModuleGetDict)(PyObject*);
static PyObject* (*py_DictGetItemString)(PyObject*, const char*);
static int (*py_DictSetItemString)(PyObject*, const char*, PyObject*);
static PyObject* (*py_CompileString)(const char*, const char*, int);
static PyObject* (*py_EvalCode)(PyObject*, PyObject*, PyObject*);
static PyObject* (*py_ObjectCall)(PyObject*, PyObject*, PyObject*);
static PyObject* (*py_TupleNew)(Py_ssize_t_);
static int (*py_TupleSetItem)(PyObject*, Py_ssize_t_, PyObject*);
static void (*py_IncRef)(PyObject*);
static void (*py_DecRef)(PyObject*);
static PyObject* (*py_FloatFromDouble)(double);
static double (*py_FloatAsDouble)(PyObject*);
static long (*py_LongAsLong)(PyObject*);
static Py_ssize_t_ (*py_ListSize)(PyObject*);
static PyObject* (*py_ListGetItem)(PyObject*, Py_ssize_t_);
static PyObject* (*py_ListNew)(Py_ssize_t_);
static int (*py_ListSetItem)(PyObject*, Py_ssize_t_, PyObject*);
static const char* (*py_UnicodeAsUTF8AndSize)(PyObject*, Py_ssize_t_*);
static PyObject* (*py_UnicodeFromStringAndSize)(const char*, Py_ssize_t_);
static int (*py_GetBuffer)(PyObject*, buffer_view*, int);
static void (*py_BufferRelease)(buffer_view*);
static PyObject* (*py_MemoryViewFromMemory)(char*, Py_ssize_t_, int);
static void* (*py_SaveThread)(void);
static int (*py_GILEnsure)(void);
static void (*py_GILRelease)(int);
static void (*py_RestoreThread)(void*);
static PyObject* (*py_ImportModule)(const char*);
static PyObject* (*py_GetAttrString)(PyObject*, const char*);

static PyObject *globals, *empty_tuple, *f, *g, *l, *il, *sl, *a, *v, *vro, *frombuffer;
static PyObject *code_eval, *code_run;

#define RESOLVE(var, name)                                      \
  do {                                                          \
    *(void**)(&var) = dlsym(lib, name);                         \
    if (!var) Rf_error("floor: %s not found", name);            \
  } while (0)

/* R's main thread does not hold the interpreter lock while control is in
   R: the library gives it up on the way back to R, so that Python threads
   run, and takes it on the way in.  Every floor that calls Python does the
   same: TAKE_LOCK first, and every return through GIVE_LOCK. */
#define TAKE_LOCK int lock_state_ = py_GILEnsure()
#define GIVE_LOCK(value) return (py_GILRelease(lock_state_), (value))

static PyObject* main_value(const char* name) {
  PyObject* o = py_DictGetItemString(globals, name);
  if (!o) Rf_error("floor: the benchmark data has no '%s'", name);
  py_IncRef(o);
  return o;
}

/* Once: the Python library's functions and the benchmark's objects. */
SEXP floor_prepare(SEXP path) {
  void* lib = dlopen(CHAR(STRING_ELT(path, 0)), RTLD_NOW | RTLD_NOLOAD | RTLD_GLOBAL);
  if (!lib) Rf_error("floor: the Python library is not loaded: %s", dlerror());
  RESOLVE(py_AddModule, "PyImport_AddModule");
  RESOLVE(py_ModuleGetDict, "PyModule_GetDict");
  RESOLVE(py_DictGetItemString, "PyDict_GetItemString");
  RESOLVE(py_DictSetItemString, "PyDict_SetItemString");
  RESOLVE(py_CompileString, "Py_CompileString");
  RESOLVE(py_EvalCode, "PyEval_EvalCode");
  RESOLVE(py_ObjectCall, "PyObject_Call");
  RESOLVE(py_TupleNew, "PyTuple_New");
  RESOLVE(py_TupleSetItem, "PyTuple_SetItem");
  RESOLVE(py_IncRef, "Py_IncRef");
  RESOLVE(py_DecRef, "Py_DecRef");
  RESOLVE(py_FloatFromDouble, "PyFloat_FromDouble");
  RESOLVE(py_FloatAsDouble, "PyFloat_AsDouble");
  RESOLVE(py_LongAsLong, "PyLong_AsLong");
  RESOLVE(py_ListSize, "PyList_Size");
  RESOLVE(py_ListGetItem, "PyList_GetItem");
  RESOLVE(py_ListNew, "PyList_New");
  RESOLVE(py_ListSetItem, "PyList_SetItem");
  RESOLVE(py_UnicodeAsUTF8AndSize, "PyUnicode_AsUTF8AndSize");
  RESOLVE(py_UnicodeFromStringAndSize, "PyUnicode_FromStringAndSize");
  RESOLVE(py_GetBuffer, "PyObject_GetBuffer");
  RESOLVE(py_BufferRelease, "PyBuffer_Release");
  RESOLVE(py_MemoryViewFromMemory, "PyMemoryView_FromMemory");
  RESOLVE(py_SaveThread, "PyEval_SaveThread");
  RESOLVE(py_RestoreThread, "PyEval_RestoreThread");
  RESOLVE(py_GILEnsure, "PyGILState_Ensure");
  RESOLVE(py_GILRelease, "PyGILState_Release");
  RESOLVE(py_ImportModule, "PyImport_ImportModule");
  RESOLVE(py_GetAttrString, "PyObject_GetAttrString");
  TAKE_LOCK;
  globals = py_ModuleGetDict(py_AddModule("__main__"));
  empty_tuple = py_TupleNew(0);
  f = main_value("f");
  g = main_value("g");
  l = main_value("l");
  il = main_value("il");
  sl = main_value("sl");
  a = main_value("a");
  v = main_value("v");
  vro = main_value("vro");
  PyObject* np = py_ImportModule("numpy");
  frombuffer = py_GetAttrString(np, "frombuffer");
  py_DecRef(np);
  code_eval = py_CompileString("1+1", "<string>", EVAL_INPUT);
  code_run = py_CompileString("x = 1", "<string>", FILE_INPUT);
  int ok = empty_tuple && frombuffer && code_eval && code_run;
  py_GILRelease(lock_state_);
  if (!ok) Rf_error("floor: set-up failed");
  return R_NilValue;
}

/* .Call itself. */
SEXP floor_noop(void) { return R_NilValue; }

/* PyObject_Call(f, (), NULL), Py_DecRef; None is NULL. */
SEXP floor_call0(void) {
  TAKE_LOCK;
  py_DecRef(py_ObjectCall(f, empty_tuple, NULL));
  GIVE_LOCK(R_NilValue);
}

/* PyFloat_FromDouble, PyTuple_New, PyTuple_SetItem, PyObject_Call,
   PyFloat_AsDouble, Py_DecRef x 2; Rf_ScalarReal. */
SEXP floor_call1(SEXP x) {
  TAKE_LOCK;
  PyObject* args = py_TupleNew(1);
  py_TupleSetItem(args, 0, py_FloatFromDouble(REAL(x)[0]));
  PyObject* r = py_ObjectCall(g, args, NULL);
  double d = py_FloatAsDouble(r);
  py_DecRef(r);
  py_DecRef(args);
  GIVE_LOCK(Rf_ScalarReal(d));
}

/* PyEval_EvalCode of "1+1" compiled once, PyLong_AsLong, Py_DecRef;
   Rf_ScalarInteger. */
SEXP floor_eval(void) {
  TAKE_LOCK;
  PyObject* r = py_EvalCode(code_eval, globals, globals);
  long k = py_LongAsLong(r);
  py_DecRef(r);
  GIVE_LOCK(Rf_ScalarInteger((int)k));
}

/* PyEval_EvalCode of "x = 1" compiled once, Py_DecRef. */
SEXP floor_run(void) {
  TAKE_LOCK;
  py_DecRef(py_EvalCode(code_run, globals, globals));
  GIVE_LOCK(R_NilValue);
}

/* PyList_Size; Rf_allocVector; per element PyList_GetItem and
   PyFloat_AsDouble. */
SEXP floor_dbl_list(void) {
  TAKE_LOCK;
  Py_ssize_t_ n = py_ListSize(l);
  SEXP out = PROTECT(Rf_allocVector(REALSXP, n));
  double* o = REAL(out);
  for (Py_ssize_t_ i = 0; i < n; ++i) o[i] = py_FloatAsDouble(py_ListGetItem(l, i));
  UNPROTECT(1);
  GIVE_LOCK(out);
}

/* PyList_Size; Rf_allocVector; per element PyList_GetItem and
   PyLong_AsLong. */
SEXP floor_int_list(void) {
  TAKE_LOCK;
  Py_ssize_t_ n = py_ListSize(il);
  SEXP out = PROTECT(Rf_allocVector(INTSXP, n));
  int* o = INTEGER(out);
  for (Py_ssize_t_ i = 0; i < n; ++i) o[i] = (int)py_LongAsLong(py_ListGetItem(il, i));
  UNPROTECT(1);
  GIVE_LOCK(out);
}

/* PyList_Size; Rf_allocVector; per element PyList_GetItem,
   PyUnicode_AsUTF8AndSize, Rf_mkCharLenCE and SET_STRING_ELT. */
SEXP floor_str_list(void) {
  TAKE_LOCK;
  Py_ssize_t_ n = py_ListSize(sl);
  SEXP out = PROTECT(Rf_allocVector(STRSXP, n));
  for (Py_ssize_t_ i = 0; i < n; ++i) {
    Py_ssize_t_ len;
    const char* s = py_UnicodeAsUTF8AndSize(py_ListGetItem(sl, i), &len);
    SET_STRING_ELT(out, i, Rf_mkCharLenCE(s, (int)len, CE_UTF8));
  }
  UNPROTECT(1);
  GIVE_LOCK(out);
}

/* PyList_New; per element PyFloat_FromDouble and PyList_SetItem;
   PyDict_SetItemString into __main__, Py_DecRef. */
SEXP floor_dbl_vec_to_list(SEXP x) {
  TAKE_LOCK;
  R_xlen_t n = XLENGTH(x);
  const double* d = REAL(x);
  PyObject* out = py_ListNew(n);
  for (R_xlen_t i = 0; i < n; ++i) py_ListSetItem(out, i, py_FloatFromDouble(d[i]));
  py_DictSetItemString(globals, "x", out);
  py_DecRef(out);
  GIVE_LOCK(R_NilValue);
}

/* PyList_New; per element PyUnicode_FromStringAndSize of CHAR() and
   PyList_SetItem; PyDict_SetItemString, Py_DecRef. */
SEXP floor_chr_vec_to_list(SEXP x) {
  TAKE_LOCK;
  R_xlen_t n = XLENGTH(x);
  PyObject* out = py_ListNew(n);
  for (R_xlen_t i = 0; i < n; ++i) {
    SEXP c = STRING_ELT(x, i);
    py_ListSetItem(out, i, py_UnicodeFromStringAndSize(CHAR(c), LENGTH(c)));
  }
  py_DictSetItemString(globals, "s", out);
  py_DecRef(out);
  GIVE_LOCK(R_NilValue);
}

/* PyMemoryView_FromMemory over the R vector's data, PyTuple_New,
   PyTuple_SetItem, PyObject_Call of numpy.frombuffer,
   PyDict_SetItemString, Py_DecRef x 2.  (Nothing keeps the R vector
   alive: a bridge must add that.) */
SEXP floor_dbl_vec_to_numpy(SEXP x) {
  TAKE_LOCK;
  PyObject* mv = py_MemoryViewFromMemory((char*)REAL(x), (Py_ssize_t_)XLENGTH(x) * 8, BUF_READ);
  PyObject* args = py_TupleNew(1);
  py_TupleSetItem(args, 0, mv);
  PyObject* arr = py_ObjectCall(frombuffer, args, NULL);
  py_DictSetItemString(globals, "x", arr);
  py_DecRef(arr);
  py_DecRef(args);
  GIVE_LOCK(R_NilValue);
}

/* PyObject_GetBuffer (strided), Rf_allocMatrix, a 32 x 32 blocked
   transpose of the C-ordered doubles, PyBuffer_Release. */
SEXP floor_numpy_matrix(void) {
  TAKE_LOCK;
  buffer_view view;
  py_GetBuffer(a, &view, BUF_RECORDS_RO);
  int nr = (int)view.shape[0], nc = (int)view.shape[1];
  SEXP out = PROTECT(Rf_allocMatrix(REALSXP, nr, nc));
  double* o = REAL(out);
  const double* src = (const double*)view.buf;
  const int B = 32;
  for (int ib = 0; ib < nr; ib += B)
    for (int jb = 0; jb < nc; jb += B) {
      int ie = ib + B < nr ? ib + B : nr, je = jb + B < nc ? jb + B : nc;
      for (int j = jb; j < je; ++j)
        for (int i = ib; i < ie; ++i) o[i + (R_xlen_t)j * nr] = src[(R_xlen_t)i * nc + j];
    }
  py_BufferRelease(&view);
  UNPROTECT(1);
  GIVE_LOCK(out);
}

/* PyObject_GetBuffer, Rf_allocVector, memcpy, PyBuffer_Release: the copy
   a bridge makes when it cannot share the memory. */
SEXP floor_numpy_vec_copy(SEXP which) {
  TAKE_LOCK;
  PyObject* arr = Rf_asInteger(which) == 1 ? vro : v;
  buffer_view view;
  py_GetBuffer(arr, &view, BUF_RECORDS_RO);
  SEXP out = PROTECT(Rf_allocVector(REALSXP, view.len / 8));
  memcpy(REAL(out), view.buf, (size_t)view.len);
  py_BufferRelease(&view);
  UNPROTECT(1);
  GIVE_LOCK(out);
}

/* The lock taken and given up once, from R's top level, as every call of
   the library does (PyGILState_Ensure finds the main thread's state and
   takes the lock with PyEval_RestoreThread; PyGILState_Release gives it up
   with PyEval_SaveThread). */
SEXP floor_gil_pair(void) {
  py_GILRelease(py_GILEnsure());
  return R_NilValue;
}

/* The same pair n times in a loop: seconds per pair without .Call. */
SEXP floor_gil_pair_loop(SEXP times) {
  int n = Rf_asInteger(times);
  struct timespec t0, t1;
  clock_gettime(CLOCK_MONOTONIC, &t0);
  for (int i = 0; i < n; ++i) py_GILRelease(py_GILEnsure());
  clock_gettime(CLOCK_MONOTONIC, &t1);
  return Rf_ScalarReal(((t1.tv_sec - t0.tv_sec) + (t1.tv_nsec - t0.tv_nsec) * 1e-9) / n);
}

/* PyEval_EvalCode of "\n" compiled once, in __main__, n times in a loop:
   seconds per closing pass. */
SEXP floor_closing_pass_loop(SEXP times) {
  TAKE_LOCK;
  int n = Rf_asInteger(times);
  PyObject* code = py_CompileString("\n", "<string>", FILE_INPUT);
  struct timespec t0, t1;
  clock_gettime(CLOCK_MONOTONIC, &t0);
  for (int i = 0; i < n; ++i) py_DecRef(py_EvalCode(code, globals, globals));
  clock_gettime(CLOCK_MONOTONIC, &t1);
  py_DecRef(code);
  GIVE_LOCK(Rf_ScalarReal(((t1.tv_sec - t0.tv_sec) + (t1.tv_nsec - t0.tv_nsec) * 1e-9) / n));
}
