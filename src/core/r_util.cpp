/*
 * Evaluates R calls with errors turned into a null result, reads R arguments into C++ values, and
 * builds R strings and scalars. call_r assembles a call and sends it either through
 * eval_catching_errors, which stays silent, or through R_tryEval, which prints. The argument
 * readers look at the first element and reject NA, and string_arg hands its element to utf8_of.
 * Results come back unprotected, so a caller protects them before the next R allocation.
 */
#include "r_util.h"

#include <cstring>
#include <string>

#include <Rinternals.h>

#include <csetjmp>

#include "conditions.h"
#include "errors.h"

namespace vq {

namespace {
bool all_ascii(const char* s, int n) {
  // The cast matters where char is signed: byte 0xE9 would otherwise be negative and pass as
  // ASCII.
  for (int i = 0; i < n; ++i)
    if (static_cast<unsigned char>(s[i]) > 127) return false;
  return true;
}
}  // namespace

namespace {
struct eval_job {
  SEXP expr, env;
  bool failed;
};

SEXP eval_body(void* data) {
  auto* job = static_cast<eval_job*>(data);
  return Rf_eval(job->expr, job->env);
}

// The handler's return value becomes the result of R_tryCatchError, so the flag is what tells a
// caught error from an expression that normally returns a condition object.
SEXP on_error(SEXP cond, void* data) {
  static_cast<eval_job*>(data)->failed = true;
  return cond;
}

SEXP eval_or_catch(void* data) { return R_tryCatchError(eval_body, data, on_error, data); }

void jump_back(void* jmpbuf, Rboolean jump) {
  // A C++ exception cannot be thrown from R's C frames: return to the
  // frame that set the jump buffer first.
  if (jump) std::longjmp(*static_cast<std::jmp_buf*>(jmpbuf), 1);
}

}  // namespace

SEXP eval_catching_errors(SEXP expr, SEXP env, std::string* message) {
  static SEXP token = [] {
    SEXP t = safe[R_MakeUnwindCont]();
    safe[R_PreserveObject](t);
    return t;
  }();
  eval_job job{expr, env, false};
  std::jmp_buf jmpbuf;
  // setjmp returns 0 on the way in and 1 when jump_back lands here. Throwing from this frame lets
  // C++ destructors run before the jump is continued from the token.
  if (setjmp(jmpbuf)) throw cpp11::unwind_exception(token);
  SEXP value = R_UnwindProtect(eval_or_catch, &job, jump_back, &jmpbuf, token);
  // The token holds the value until the next jump; it need not.
  SETCAR(token, R_NilValue);
  if (!job.failed) return value;
  if (message) {
    protect_scope protect;
    *message = condition_message(protect(value));
  }
  return nullptr;
}

// The caller keeps the argument values protected: allocating the call or installing a tag can run
// the garbage collector before a later value is linked in. Two arguments make a call of three
// cells, the function first.
SEXP call_r(SEXP fn, std::initializer_list<r_arg> args, std::string* message, bool printed) {
  protect_scope protect;
  protect(fn);
  SEXP call = protect(safe[Rf_allocVector](LANGSXP, static_cast<R_xlen_t>(args.size()) + 1));
  SETCAR(call, fn);
  SEXP cell = CDR(call);
  for (const r_arg& a : args) {
    SETCAR(cell, a.value);
    if (a.tag) SET_TAG(cell, safe[Rf_install](a.tag));
    cell = CDR(cell);
  }
  if (!printed) return eval_catching_errors(call, R_GlobalEnv, message);
  int err = 0;
  // R_tryEval contains the jump itself and reports it through err, so this path needs no token;
  // the text is then read from R's error buffer.
  SEXP value = R_tryEval(call, R_GlobalEnv, &err);
  if (!err) return value;
  if (message) {
    *message = R_curErrorBuf();
    while (!message->empty() && message->back() == '\n') message->pop_back();
  }
  return nullptr;
}

std::string utf8_of(SEXP chr) {
  if (chr == NA_STRING) return "NA";
  cetype_t ce = Rf_getCharCE(chr);
  // ASCII bytes are identical in UTF-8, and strings marked as bytes have no encoding to convert
  // from, so both are copied as they are.
  if (ce == CE_UTF8 || ce == CE_BYTES || all_ascii(CHAR(chr), LENGTH(chr)))
    return std::string(CHAR(chr), LENGTH(chr));
  const char* s = safe[Rf_reEnc](CHAR(chr), ce, CE_UTF8, 1);
  return std::string(s);
}

std::string string_arg(SEXP x, const char* what) {
  if (TYPEOF(x) != STRSXP || XLENGTH(x) < 1)
    stop("'%s' must be a character vector with at least one element", what);
  SEXP chr = STRING_ELT(x, 0);
  if (chr == NA_STRING) stop("'%s' must not be NA", what);
  return utf8_of(chr);
}

int flag_arg(SEXP x, const char* what) {
  // The type first: XLENGTH of a non-vector raises an R error here.
  if (!(TYPEOF(x) == LGLSXP || TYPEOF(x) == INTSXP || TYPEOF(x) == REALSXP) || XLENGTH(x) < 1)
    stop("'%s' must be TRUE or FALSE", what);
  // NaN is mapped to NA_INTEGER first, so one test below rejects a missing value of each type.
  // Other numbers count as true unless zero: 0.5 gives 1.
  int v = TYPEOF(x) == REALSXP
              ? (ISNAN(REAL(x)[0]) ? NA_INTEGER : static_cast<int>(REAL(x)[0] != 0))
              : (TYPEOF(x) == LGLSXP ? LOGICAL(x)[0] : INTEGER(x)[0]);
  if (v == NA_INTEGER) stop("'%s' must be TRUE or FALSE, not NA", what);
  return v != 0;
}

int int_arg(SEXP x, const char* what) {
  if (!(TYPEOF(x) == LGLSXP || TYPEOF(x) == INTSXP || TYPEOF(x) == REALSXP) || XLENGTH(x) < 1)
    stop("'%s' must be a single integer", what);
  // The usual forms are read directly; others go through R's coercion.
  int v = TYPEOF(x) == INTSXP ? INTEGER(x)[0]
          : TYPEOF(x) == REALSXP && REAL(x)[0] >= -2147483647.0 && REAL(x)[0] <= 2147483647.0
              ? static_cast<int>(REAL(x)[0])
              : safe[Rf_asInteger](x);
  if (v == NA_INTEGER) stop("'%s' must be a single integer, not NA", what);
  return v;
}

}  // namespace vq

namespace vq {

SEXP text_char_utf8(const char* s, size_t n, const char* what) {
  // An empty text skips memchr, so s may be null when n is 0.
  const char* nul = n ? static_cast<const char*>(std::memchr(s, '\0', n)) : nullptr;
  if (!nul) {
    if (n > k_max_r_string)
      stop("%s of %zu bytes is too long for an R string (at most 2147483647 bytes)", what, n);
    return safe[Rf_mkCharLenCE](s, static_cast<int>(n), CE_UTF8);
  }
  std::string shown;
  shown.reserve(n + 16);
  for (size_t i = 0; i < n; ++i) {
    if (s[i] == '\0') shown += "\\0";
    else shown += s[i];
  }
  // Each NUL grows from one byte to two, so the limit is checked on the expanded text: a, NUL, b
  // is 3 bytes in and 4 out.
  if (shown.size() > k_max_r_string)
    stop("%s of %zu bytes is too long for an R string (at most 2147483647 bytes)", what,
         shown.size());
  return safe[Rf_mkCharLenCE](shown.data(), static_cast<int>(shown.size()), CE_UTF8);
}

SEXP text_string_utf8(const char* s, size_t n, const char* what) {
  protect_scope protect;
  SEXP chr = protect(text_char_utf8(s, n, what));
  return safe[Rf_ScalarString](chr);
}

}  // namespace vq

extern "C" {

SEXP c_to_r_boolean(int x) {
  SEXP out = Rf_protect(Rf_allocVector(LGLSXP, 1));
  LOGICAL(out)[0] = x;
  Rf_unprotect(1);
  return out;
}

SEXP c_to_r_integer(int x) {
  SEXP out = Rf_protect(Rf_allocVector(INTSXP, 1));
  INTEGER(out)[0] = x;
  Rf_unprotect(1);
  return out;
}

SEXP c_to_r_double(double x) {
  SEXP out = Rf_protect(Rf_allocVector(REALSXP, 1));
  REAL(out)[0] = x;
  Rf_unprotect(1);
  return out;
}

SEXP c_to_r_string(const char* x) {
  SEXP out = Rf_protect(Rf_allocVector(STRSXP, 1));
  // The vector stays protected because making the CHARSXP can allocate.
  SET_STRING_ELT(out, 0, Rf_mkChar(x));
  Rf_unprotect(1);
  return out;
}

SEXP c_to_r_unicode(const char* x) {
  SEXP out = Rf_protect(Rf_allocVector(STRSXP, 1));
  // This only marks the bytes as UTF-8 and converts nothing, so x must already be UTF-8.
  SET_STRING_ELT(out, 0, Rf_mkCharCE(x, CE_UTF8));
  Rf_unprotect(1);
  return out;
}

}  // extern "C"
