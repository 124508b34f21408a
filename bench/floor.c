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

/* The layouts a bridge reads directly instead of calling the API per
   element: an object's head, a float, a list, and an int stored as a
   signed digit count and 30-bit digits (up to Python 3.11; checked once in
   floor_prepare). */
typedef struct { Py_ssize_t_ refcnt; PyObject* type; } head;
typedef struct { head h; double v; } flt;
typedef struct { head h; Py_ssize_t_ size; PyObject** item; } lst;
typedef struct { head h; Py_ssize_t_ size; unsigned int digit[2]; } lng;

enum { FILE_INPUT = 257, EVAL_INPUT = 258, BUF_RECORDS_RO = 0x1c, BUF_READ = 0x100, BUF_WRITABLE = 0x1, BUF_F_CONTIG = 0x58 };

static PyObject* (*py_AddModule)(const char*);
static PyObject* (*py_ModuleGetDict)(PyObject*);
static PyObject* (*py_DictGetItemString)(PyObject*, const char*);
static int (*py_DictSetItemString)(PyObject*, const char*, PyObject*);
static PyObject* (*py_CompileString)(const char*, const char*, int);
static PyObject* (*py_EvalCode)(PyObject*, PyObject*, PyObject*);
static PyObject* (*py_FunctionNew)(PyObject*, PyObject*);
static PyObject* (*py_Vectorcall)(PyObject*, PyObject* const*, size_t, PyObject*);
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
static PyObject* (*py_DictNew)(void);
static int (*py_DictSetItem)(PyObject*, PyObject*, PyObject*);
static int (*py_DictNext)(PyObject*, Py_ssize_t_*, PyObject**, PyObject**);
static Py_ssize_t_ (*py_DictSize)(PyObject*);
static PyObject* (*py_BoolFromLong)(long);
static PyObject* (*py_LongFromLong)(long);
static PyObject* (*py_DictNewPresized)(Py_ssize_t_);
static PyObject* (*py_TupleGetItem)(PyObject*, Py_ssize_t_);

static PyObject *globals, *empty_tuple, *f, *g, *l, *il, *sl, *a, *v, *vro, *frombuffer, *d;
static int classic_digits;
static PyObject *dl, *spy, *np_empty, *dt_float64, *dt_int32, *dt_object, *pd_DataFrame, *csc_matrix,
    *kw_copy_false, *py_true, *float_type;
static PyObject *code_eval, *code_run, *code_close, *run_close;
static PyObject* frame_columns;

/* The closing pass every call made for the user runs: the code of "\n",
   compiled once, run in __main__ as the library runs it: by calling a
   function of that code with __main__'s globals, made once (evaluating the
   code afresh where the interpreter lacks PyFunction_New or
   PyObject_Vectorcall). */
static void closing_pass(void) {
  if (run_close) py_DecRef(py_Vectorcall(run_close, NULL, 0, NULL));
  else py_DecRef(py_EvalCode(code_close, globals, globals));
}
#define CLOSING_PASS closing_pass()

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
  *(void**)(&py_FunctionNew) = dlsym(lib, "PyFunction_New");
  *(void**)(&py_Vectorcall) = dlsym(lib, "PyObject_Vectorcall");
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
  RESOLVE(py_DictNew, "PyDict_New");
  RESOLVE(py_DictSetItem, "PyDict_SetItem");
  RESOLVE(py_DictNext, "PyDict_Next");
  RESOLVE(py_DictSize, "PyDict_Size");
  RESOLVE(py_BoolFromLong, "PyBool_FromLong");
  RESOLVE(py_LongFromLong, "PyLong_FromLong");
  *(void**)(&py_DictNewPresized) = dlsym(lib, "_PyDict_NewPresized");
  RESOLVE(py_TupleGetItem, "PyTuple_GetItem");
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
  np_empty = py_GetAttrString(np, "empty");
  dt_float64 = py_GetAttrString(np, "float64");
  dt_int32 = py_GetAttrString(np, "int32");
  dt_object = py_UnicodeFromStringAndSize("O", 1);
  dl = main_value("dl");
  spy = main_value("spy");
  PyObject* pd = py_ImportModule("pandas");
  pd_DataFrame = py_GetAttrString(pd, "DataFrame");
  PyObject* sp = py_ImportModule("scipy.sparse");
  csc_matrix = py_GetAttrString(sp, "csc_matrix");
  kw_copy_false = py_DictNew();
  py_DictSetItemString(kw_copy_false, "copy", py_BoolFromLong(0));
  py_true = py_BoolFromLong(1);
  PyObject* half = py_FloatFromDouble(0.5);
  float_type = ((PyObject**)half)[1];  /* ob_type, after ob_refcnt */
  py_DecRef(half);
  PyObject *big = py_LongFromLong((1L << 30) + 5), *neg = py_LongFromLong(-7);
  classic_digits = ((lng*)big)->size == 2 && ((lng*)big)->digit[0] == 5 && ((lng*)big)->digit[1] == 1 &&
                   ((lng*)neg)->size == -1 && ((lng*)neg)->digit[0] == 7;
  py_DecRef(big);
  py_DecRef(neg);
  py_DecRef(np);
  code_eval = py_CompileString("1+1", "<string>", EVAL_INPUT);
  code_run = py_CompileString("x = 1", "<string>", FILE_INPUT);
  code_close = py_CompileString("\n", "<string>", FILE_INPUT);
  if (code_close && py_FunctionNew && py_Vectorcall) run_close = py_FunctionNew(code_close, globals);
  /* The one Python step a pandas frame needs: its columns' numpy arrays
     (a Categorical's codes and categories), read in a private namespace. */
  PyObject* ns = py_DictNew();
  py_DictSetItemString(ns, "__builtins__", py_ImportModule("builtins"));
  PyObject* def = py_CompileString(
      "def frame_columns(df):\n"
      "    out = []\n"
      "    for name in df.columns:\n"
      "        s = df[name]\n"
      "        if s.dtype.name == 'category':\n"
      "            out.append((name, 'c', s.cat.codes.to_numpy(), list(s.cat.categories)))\n"
      "        else:\n"
      "            out.append((name, s.dtype.kind, s.to_numpy(), None))\n"
      "    return out\n", "<floor>", FILE_INPUT);
  if (def) py_DecRef(py_EvalCode(def, ns, ns));
  frame_columns = py_DictGetItemString(ns, "frame_columns");
  int ok = empty_tuple && frombuffer && code_eval && code_run && code_close && frame_columns;
  py_GILRelease(lock_state_);
  if (!ok) Rf_error("floor: set-up failed");
  return R_NilValue;
}

/* .Call itself. */
SEXP floor_noop(void) { return R_NilValue; }

/* PyObject_Call(f, (), NULL), Py_DecRef; None is NULL; the closing pass. */
SEXP floor_call0(void) {
  TAKE_LOCK;
  py_DecRef(py_ObjectCall(f, empty_tuple, NULL));
  CLOSING_PASS;
  GIVE_LOCK(R_NilValue);
}

/* PyFloat_FromDouble, PyTuple_New, PyTuple_SetItem, PyObject_Call,
   PyFloat_AsDouble, Py_DecRef x 2; the closing pass; Rf_ScalarReal. */
SEXP floor_call1(SEXP x) {
  TAKE_LOCK;
  PyObject* args = py_TupleNew(1);
  py_TupleSetItem(args, 0, py_FloatFromDouble(REAL(x)[0]));
  PyObject* r = py_ObjectCall(g, args, NULL);
  double d = py_FloatAsDouble(r);
  py_DecRef(r);
  py_DecRef(args);
  CLOSING_PASS;
  GIVE_LOCK(Rf_ScalarReal(d));
}

/* PyEval_EvalCode of "1+1" compiled once, PyLong_AsLong, Py_DecRef; the
   closing pass; Rf_ScalarInteger. */
SEXP floor_eval(void) {
  TAKE_LOCK;
  PyObject* r = py_EvalCode(code_eval, globals, globals);
  long k = py_LongAsLong(r);
  py_DecRef(r);
  CLOSING_PASS;
  GIVE_LOCK(Rf_ScalarInteger((int)k));
}

/* PyEval_EvalCode of "x = 1" compiled once, Py_DecRef. */
SEXP floor_run(void) {
  TAKE_LOCK;
  py_DecRef(py_EvalCode(code_run, globals, globals));
  GIVE_LOCK(R_NilValue);
}

/* Rf_allocVector; the list's items and each float's value read from
   their memory (the bridge knows every element is a float). */
SEXP floor_dbl_list(void) {
  TAKE_LOCK;
  Py_ssize_t_ n = ((lst*)l)->size;
  PyObject** items = ((lst*)l)->item;
  SEXP out = PROTECT(Rf_allocVector(REALSXP, n));
  double* o = REAL(out);
  for (Py_ssize_t_ i = 0; i < n; ++i) o[i] = ((flt*)items[i])->v;
  UNPROTECT(1);
  GIVE_LOCK(out);
}

/* Rf_allocVector; the list's items read from its memory, each int's value
   from its digits where the interpreter stores them the classic way, else
   PyLong_AsLong. */
SEXP floor_int_list(void) {
  TAKE_LOCK;
  Py_ssize_t_ n = ((lst*)il)->size;
  PyObject** items = ((lst*)il)->item;
  SEXP out = PROTECT(Rf_allocVector(INTSXP, n));
  int* o = INTEGER(out);
  if (classic_digits) {
    for (Py_ssize_t_ i = 0; i < n; ++i) {
      const lng* k = (const lng*)items[i];
      long v = k->size == 0 ? 0 : (long)k->digit[0] | (k->size == 2 || k->size == -2 ? (long)k->digit[1] << 30 : 0);
      o[i] = (int)(k->size < 0 ? -v : v);
    }
  } else {
    for (Py_ssize_t_ i = 0; i < n; ++i) o[i] = (int)py_LongAsLong(items[i]);
  }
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

/* The closing pass (CLOSING_PASS) n times in a loop: seconds per pass. */
SEXP floor_closing_pass_loop(SEXP times) {
  TAKE_LOCK;
  int n = Rf_asInteger(times);
  struct timespec t0, t1;
  clock_gettime(CLOCK_MONOTONIC, &t0);
  for (int i = 0; i < n; ++i) CLOSING_PASS;
  clock_gettime(CLOCK_MONOTONIC, &t1);
  GIVE_LOCK(Rf_ScalarReal(((t1.tv_sec - t0.tv_sec) + (t1.tv_nsec - t0.tv_nsec) * 1e-9) / n));
}

/* numpy.empty(n, dtype) filled by memcpy of n * size bytes. */
static PyObject* array_copy(const void* src, Py_ssize_t_ n, PyObject* dtype, size_t size) {
  PyObject* args = py_TupleNew(2);
  py_TupleSetItem(args, 0, py_LongFromLong(n));
  py_IncRef(dtype);
  py_TupleSetItem(args, 1, dtype);
  PyObject* arr = py_ObjectCall(np_empty, args, NULL);
  py_DecRef(args);
  buffer_view v;
  py_GetBuffer(arr, &v, BUF_F_CONTIG | BUF_WRITABLE);
  memcpy(v.buf, src, n * size);
  py_BufferRelease(&v);
  return arr;
}

/* A list of named lists of scalars to a list of dicts: PyList_New; per
   list PyDict_New, per entry the value's constructor (PyFloat_FromDouble,
   PyUnicode_FromStringAndSize, PyBool_FromLong) and PyDict_SetItem with
   keys made once (PyUnicode_FromStringAndSize of the first list's names). */
SEXP floor_nested_to_py(SEXP x) {
  TAKE_LOCK;
  R_xlen_t n = XLENGTH(x);
  SEXP nm0 = Rf_getAttrib(VECTOR_ELT(x, 0), R_NamesSymbol);
  int nk = LENGTH(nm0);
  PyObject* keys[16];
  for (int k = 0; k < nk; ++k) keys[k] = py_UnicodeFromStringAndSize(CHAR(STRING_ELT(nm0, k)), LENGTH(STRING_ELT(nm0, k)));
  PyObject* out = py_ListNew(n);
  for (R_xlen_t i = 0; i < n; ++i) {
    SEXP e = VECTOR_ELT(x, i);
    PyObject* d = py_DictNew();
    for (int k = 0; k < nk; ++k) {
      SEXP v = VECTOR_ELT(e, k);
      PyObject* o;
      switch (TYPEOF(v)) {
        case REALSXP: o = py_FloatFromDouble(REAL(v)[0]); break;
        case LGLSXP: o = py_BoolFromLong(LOGICAL(v)[0]); break;
        default: { SEXP c = STRING_ELT(v, 0); o = py_UnicodeFromStringAndSize(CHAR(c), LENGTH(c)); }
      }
      py_DictSetItem(d, keys[k], o);
      py_DecRef(o);
    }
    py_ListSetItem(out, i, d);
  }
  for (int k = 0; k < nk; ++k) py_DecRef(keys[k]);
  py_DictSetItemString(globals, "nl", out);
  py_DecRef(out);
  GIVE_LOCK(R_NilValue);
}

/* A list of dicts of scalars to a list of named lists: per dict
   Rf_allocVector(VECSXP), PyDict_Next over it, per value its R scalar by
   exact type (Rf_ScalarReal of the float's value, Rf_ScalarLogical,
   PyUnicode_AsUTF8AndSize + Rf_mkCharLenCE into a new STRSXP); one names
   vector made from the first dict's keys and shared. */
SEXP floor_dicts_to_r(void) {
  TAKE_LOCK;
  Py_ssize_t_ n = py_ListSize(dl);
  SEXP out = PROTECT(Rf_allocVector(VECSXP, n));
  SEXP names = R_NilValue;
  for (Py_ssize_t_ i = 0; i < n; ++i) {
    PyObject* d = py_ListGetItem(dl, i);
    Py_ssize_t_ m = py_DictSize(d), pos = 0;
    SEXP e = Rf_allocVector(VECSXP, m);
    SET_VECTOR_ELT(out, i, e);
    if (names == R_NilValue) names = PROTECT(Rf_allocVector(STRSXP, m));
    PyObject *k, *v;
    int j = 0;
    while (py_DictNext(d, &pos, &k, &v)) {
      if (i == 0) {
        Py_ssize_t_ len; const char* s = py_UnicodeAsUTF8AndSize(k, &len);
        SET_STRING_ELT(names, j, Rf_mkCharLenCE(s, (int)len, CE_UTF8));
      }
      SEXP r;
      if (((head*)v)->type == float_type) r = Rf_ScalarReal(((flt*)v)->v);
      else if (v == py_true) r = Rf_ScalarLogical(1);
      else {
        Py_ssize_t_ len; const char* s = py_UnicodeAsUTF8AndSize(v, &len);
        r = PROTECT(Rf_allocVector(STRSXP, 1)); SET_STRING_ELT(r, 0, Rf_mkCharLenCE(s, (int)len, CE_UTF8)); UNPROTECT(1);
      }
      SET_VECTOR_ELT(e, j++, r);
    }
    Rf_setAttrib(e, R_NamesSymbol, names);
  }
  UNPROTECT(2);
  GIVE_LOCK(out);
}

/* dgCMatrix to scipy CSC: three numpy copies of the slots x, i, p
   (numpy.empty + PyObject_GetBuffer + memcpy), PyTuple_New x 3, and
   scipy.sparse.csc_matrix((x, i, p), shape=(nrow, ncol)) with a kwargs dict. */
SEXP floor_dgc_to_scipy(SEXP x, SEXP i, SEXP p, SEXP dim) {
  TAKE_LOCK;
  PyObject* px = array_copy(REAL(x), XLENGTH(x), dt_float64, 8);
  PyObject* pi = array_copy(INTEGER(i), XLENGTH(i), dt_int32, 4);
  PyObject* pp = array_copy(INTEGER(p), XLENGTH(p), dt_int32, 4);
  PyObject* data = py_TupleNew(3);
  py_TupleSetItem(data, 0, px); py_TupleSetItem(data, 1, pi); py_TupleSetItem(data, 2, pp);
  PyObject* shape = py_TupleNew(2);
  py_TupleSetItem(shape, 0, py_LongFromLong(INTEGER(dim)[0]));
  py_TupleSetItem(shape, 1, py_LongFromLong(INTEGER(dim)[1]));
  PyObject* kw = py_DictNew();
  py_DictSetItemString(kw, "shape", shape); py_DecRef(shape);
  PyObject* args = py_TupleNew(1);
  py_TupleSetItem(args, 0, data);
  PyObject* m = py_ObjectCall(csc_matrix, args, kw);
  py_DecRef(args); py_DecRef(kw);
  py_DictSetItemString(globals, "sp", m);
  py_DecRef(m);
  GIVE_LOCK(R_NilValue);
}

/* scipy CSC (int32 indices, float64 data) to a simple triplet matrix:
   PyObject_GetAttrString of indptr, indices, data, shape; PyObject_GetBuffer
   of the three arrays; Rf_allocVector of i, j, v and the list; one pass
   expanding indptr into j; the names and class attributes. */
SEXP floor_scipy_to_stm(void) {
  TAKE_LOCK;
  PyObject* ip = py_GetAttrString(spy, "indptr");
  PyObject* ix = py_GetAttrString(spy, "indices");
  PyObject* dt = py_GetAttrString(spy, "data");
  PyObject* sh = py_GetAttrString(spy, "shape");
  buffer_view vp, vi, vd;
  py_GetBuffer(ip, &vp, BUF_RECORDS_RO); py_GetBuffer(ix, &vi, BUF_RECORDS_RO); py_GetBuffer(dt, &vd, BUF_RECORDS_RO);
  R_xlen_t nnz = vd.len / 8, nc = vp.len / 4 - 1;
  int nr = (int)py_LongAsLong(((PyObject**)((char*)sh + 24))[0]);
  SEXP out = PROTECT(Rf_allocVector(VECSXP, 6));
  SEXP ri = Rf_allocVector(INTSXP, nnz); SET_VECTOR_ELT(out, 0, ri);
  SEXP rj = Rf_allocVector(INTSXP, nnz); SET_VECTOR_ELT(out, 1, rj);
  SEXP rv = Rf_allocVector(REALSXP, nnz); SET_VECTOR_ELT(out, 2, rv);
  const int* pp = vp.buf; const int* pi = vi.buf;
  int* oi = INTEGER(ri); int* oj = INTEGER(rj);
  for (R_xlen_t c = 0; c < nc; ++c)
    for (int k = pp[c]; k < pp[c + 1]; ++k) { oi[k] = pi[k] + 1; oj[k] = (int)c + 1; }
  memcpy(REAL(rv), vd.buf, nnz * 8);
  SET_VECTOR_ELT(out, 3, Rf_ScalarInteger(nr));
  SET_VECTOR_ELT(out, 4, Rf_ScalarInteger((int)nc));
  SEXP nm = PROTECT(Rf_allocVector(STRSXP, 6));
  const char* names[] = {"i", "j", "v", "nrow", "ncol", "dimnames"};
  for (int k = 0; k < 6; ++k) SET_STRING_ELT(nm, k, Rf_mkChar(names[k]));
  Rf_setAttrib(out, R_NamesSymbol, nm);
  Rf_setAttrib(out, R_ClassSymbol, Rf_mkString("simple_triplet_matrix"));
  py_BufferRelease(&vp); py_BufferRelease(&vi); py_BufferRelease(&vd);
  py_DecRef(ip); py_DecRef(ix); py_DecRef(dt); py_DecRef(sh);
  UNPROTECT(2);
  GIVE_LOCK(out);
}

/* A data frame of double and character columns to pandas: per double
   column a numpy copy (numpy.empty + memcpy); per character column
   numpy.empty(n, "O") filled with PyUnicode_FromStringAndSize per cell;
   the column names; one pandas.DataFrame(dict, copy=False) call. */
SEXP floor_df_to_pandas(SEXP df) {
  TAKE_LOCK;
  R_xlen_t nc = XLENGTH(df);
  SEXP nm = Rf_getAttrib(df, R_NamesSymbol);
  PyObject* d = py_DictNew();
  for (R_xlen_t k = 0; k < nc; ++k) {
    SEXP col = VECTOR_ELT(df, k);
    R_xlen_t n = XLENGTH(col);
    PyObject* arr;
    if (TYPEOF(col) == REALSXP) arr = array_copy(REAL(col), n, dt_float64, 8);
    else {
      PyObject* args = py_TupleNew(2);
      py_TupleSetItem(args, 0, py_LongFromLong(n));
      py_IncRef(dt_object); py_TupleSetItem(args, 1, dt_object);
      arr = py_ObjectCall(np_empty, args, NULL);
      py_DecRef(args);
      buffer_view v;
      py_GetBuffer(arr, &v, BUF_F_CONTIG | BUF_WRITABLE);
      PyObject** slots = v.buf;
      for (R_xlen_t i = 0; i < n; ++i) {
        SEXP c = STRING_ELT(col, i);
        PyObject* old = slots[i];
        slots[i] = py_UnicodeFromStringAndSize(CHAR(c), LENGTH(c));
        py_DecRef(old);
      }
      py_BufferRelease(&v);
    }
    SEXP cn = STRING_ELT(nm, k);
    PyObject* key = py_UnicodeFromStringAndSize(CHAR(cn), LENGTH(cn));
    py_DictSetItem(d, key, arr);
    py_DecRef(key); py_DecRef(arr);
  }
  PyObject* args = py_TupleNew(1);
  py_TupleSetItem(args, 0, d);
  PyObject* frame = py_ObjectCall(pd_DataFrame, args, kw_copy_false);
  py_DecRef(args);
  py_DictSetItemString(globals, "df", frame);
  py_DecRef(frame);
  GIVE_LOCK(R_NilValue);
}


/* A named list of doubles to a dict: _PyDict_NewPresized(n) (PyDict_New
   where the interpreter does not export it); per element
   PyUnicode_FromStringAndSize of the name, PyFloat_FromDouble and
   PyDict_SetItem; PyDict_SetItemString into __main__, Py_DecRef. */
SEXP floor_named_list_to_dict(SEXP x) {
  TAKE_LOCK;
  R_xlen_t n = XLENGTH(x);
  SEXP nm = Rf_getAttrib(x, R_NamesSymbol);
  PyObject* out = py_DictNewPresized ? py_DictNewPresized(n) : py_DictNew();
  for (R_xlen_t i = 0; i < n; ++i) {
    SEXP c = STRING_ELT(nm, i);
    PyObject* k = py_UnicodeFromStringAndSize(CHAR(c), LENGTH(c));
    PyObject* o = py_FloatFromDouble(REAL(VECTOR_ELT(x, i))[0]);
    py_DictSetItem(out, k, o);
    py_DecRef(k);
    py_DecRef(o);
  }
  py_DictSetItemString(globals, "nd", out);
  py_DecRef(out);
  GIVE_LOCK(R_NilValue);
}

/* A dict of str to float to a named list: PyDict_Size, Rf_allocVector of
   the list and of its names, PyDict_Next over it, per entry
   PyUnicode_AsUTF8AndSize + Rf_mkCharLenCE of the key and Rf_ScalarReal of
   the float's value; the names set. */
SEXP floor_dict_to_r(void) {
  TAKE_LOCK;
  Py_ssize_t_ n = py_DictSize(d), pos = 0, i = 0;
  SEXP out = PROTECT(Rf_allocVector(VECSXP, n));
  SEXP names = PROTECT(Rf_allocVector(STRSXP, n));
  PyObject *k, *v;
  while (py_DictNext(d, &pos, &k, &v)) {
    Py_ssize_t_ len;
    const char* s = py_UnicodeAsUTF8AndSize(k, &len);
    SET_STRING_ELT(names, i, Rf_mkCharLenCE(s, (int)len, CE_UTF8));
    SET_VECTOR_ELT(out, i++, Rf_ScalarReal(((flt*)v)->v));
  }
  Rf_setAttrib(out, R_NamesSymbol, names);
  UNPROTECT(2);
  GIVE_LOCK(out);
}

/* PyList_New; per element PyLong_FromLong and PyList_SetItem;
   PyDict_SetItemString into __main__, Py_DecRef. */
SEXP floor_int_vec_to_list(SEXP x) {
  TAKE_LOCK;
  R_xlen_t n = XLENGTH(x);
  const int* d = INTEGER(x);
  PyObject* out = py_ListNew(n);
  for (R_xlen_t i = 0; i < n; ++i) py_ListSetItem(out, i, py_LongFromLong(d[i]));
  py_DictSetItemString(globals, "x", out);
  py_DecRef(out);
  GIVE_LOCK(R_NilValue);
}

/* Points the floors that read a Python value (the list of floats, of ints,
   of strings, the float64 vector, the list of dicts, the dict) at another global of
   __main__: the per-size rows use the data made for their size. */
SEXP floor_rebind(SEXP which, SEXP name) {
  TAKE_LOCK;
  const char* w = CHAR(STRING_ELT(which, 0));
  PyObject** slot = !strcmp(w, "l") ? &l : !strcmp(w, "il") ? &il : !strcmp(w, "sl") ? &sl
                  : !strcmp(w, "v") ? &v : !strcmp(w, "dl") ? &dl : !strcmp(w, "d") ? &d : NULL;
  PyObject* o = slot ? py_DictGetItemString(globals, CHAR(STRING_ELT(name, 0))) : NULL;
  if (o) {
    py_IncRef(o);
    py_DecRef(*slot);
    *slot = o;
  }
  py_GILRelease(lock_state_);
  if (!o) Rf_error("floor: cannot bind '%s' to '%s'", w, CHAR(STRING_ELT(name, 0)));
  return R_NilValue;
}

/* A pandas frame (a global of __main__) to a data frame: one Python call
   for its columns' arrays (frame_columns above); per column
   PyObject_GetBuffer and Rf_allocVector, then by dtype a memcpy (float64,
   int32), a loop (bool; a Categorical's codes plus one, its categories
   made with Rf_mkCharLenCE, levels and class set) or, per element of an
   object column, PyUnicode_AsUTF8AndSize, Rf_mkCharLenCE and
   SET_STRING_ELT; names, compact row names and the class. */
SEXP floor_pandas_to_df(SEXP name) {
  TAKE_LOCK;
  PyObject* df = py_DictGetItemString(globals, CHAR(STRING_ELT(name, 0)));
  PyObject* args = py_TupleNew(1);
  py_IncRef(df);
  py_TupleSetItem(args, 0, df);
  PyObject* cols = py_ObjectCall(frame_columns, args, NULL);
  py_DecRef(args);
  Py_ssize_t_ nc = py_ListSize(cols);
  SEXP out = PROTECT(Rf_allocVector(VECSXP, nc));
  SEXP names = PROTECT(Rf_allocVector(STRSXP, nc));
  R_xlen_t n = 0;
  for (Py_ssize_t_ k = 0; k < nc; ++k) {
    PyObject* c = py_ListGetItem(cols, k);
    Py_ssize_t_ len;
    const char* s = py_UnicodeAsUTF8AndSize(py_TupleGetItem(c, 0), &len);
    SET_STRING_ELT(names, k, Rf_mkCharLenCE(s, (int)len, CE_UTF8));
    char kind = py_UnicodeAsUTF8AndSize(py_TupleGetItem(c, 1), &len)[0];
    buffer_view v;
    py_GetBuffer(py_TupleGetItem(c, 2), &v, BUF_RECORDS_RO);
    n = v.len / v.itemsize;
    SEXP col;
    if (kind == 'f') {
      col = Rf_allocVector(REALSXP, n);
      memcpy(REAL(col), v.buf, n * 8);
    } else if (kind == 'i') {
      col = Rf_allocVector(INTSXP, n);
      memcpy(INTEGER(col), v.buf, n * 4);
    } else if (kind == 'b') {
      col = Rf_allocVector(LGLSXP, n);
      int* o = LOGICAL(col);
      const unsigned char* b = v.buf;
      for (R_xlen_t i = 0; i < n; ++i) o[i] = b[i];
    } else if (kind == 'c') {
      col = PROTECT(Rf_allocVector(INTSXP, n));
      int* o = INTEGER(col);
      const signed char* b = v.buf;
      for (R_xlen_t i = 0; i < n; ++i) o[i] = b[i] < 0 ? NA_INTEGER : b[i] + 1;
      PyObject* cats = py_TupleGetItem(c, 3);
      Py_ssize_t_ m = py_ListSize(cats);
      SEXP lev = PROTECT(Rf_allocVector(STRSXP, m));
      for (Py_ssize_t_ j = 0; j < m; ++j) {
        const char* t = py_UnicodeAsUTF8AndSize(py_ListGetItem(cats, j), &len);
        SET_STRING_ELT(lev, j, Rf_mkCharLenCE(t, (int)len, CE_UTF8));
      }
      Rf_setAttrib(col, R_LevelsSymbol, lev);
      Rf_setAttrib(col, R_ClassSymbol, Rf_mkString("factor"));
      UNPROTECT(2);
    } else {
      col = PROTECT(Rf_allocVector(STRSXP, n));
      PyObject** o = v.buf;
      for (R_xlen_t i = 0; i < n; ++i) {
        const char* t = py_UnicodeAsUTF8AndSize(o[i], &len);
        SET_STRING_ELT(col, i, Rf_mkCharLenCE(t, (int)len, CE_UTF8));
      }
      UNPROTECT(1);
    }
    SET_VECTOR_ELT(out, k, col);
    py_BufferRelease(&v);
  }
  py_DecRef(cols);
  Rf_setAttrib(out, R_NamesSymbol, names);
  SEXP rn = PROTECT(Rf_allocVector(INTSXP, 2));
  INTEGER(rn)[0] = NA_INTEGER;
  INTEGER(rn)[1] = -(int)n;
  Rf_setAttrib(out, R_RowNamesSymbol, rn);
  Rf_setAttrib(out, R_ClassSymbol, Rf_mkString("data.frame"));
  UNPROTECT(3);
  GIVE_LOCK(out);
}
