/*
 * Builds named, classed R lists from C++ texts and reads a condition's message back into a
 * std::string. make_record() allocates the list, its names and its classes, while mk_text() makes
 * each text an R string. Both can leave by an R jump, which runs no destructors.
 */
#include "conditions.h"

#include <string>

#include "r_util.h"

namespace vq {

namespace {
SEXP mk_text(const std::string& text, cetype_t enc) {
  const std::string* s = &text;
  std::string shown;
  if (text.find('\0') != std::string::npos) {
    shown = text;
    // The search resumes at pos + 2, past the backslash and zero just written: the 3 bytes a, NUL,
    // b become 4, and it goes on at b.
    for (size_t pos = shown.find('\0'); pos != std::string::npos; pos = shown.find('\0', pos + 2))
      shown.replace(pos, 1, "\\0");
    s = &shown;
  }
  if (s->size() > k_max_r_string) {
    // Rf_errorcall() does not return, so `shown` would not be destroyed: its memory is freed
    // first, and the size is kept because `s` may point to it.
    size_t n = s->size();
    std::string().swap(shown);
    Rf_errorcall(R_NilValue, "a Python error text of %zu bytes is too long for an R string", n);
  }
  SEXP out = Rf_protect(Rf_allocVector(STRSXP, 1));
  SET_STRING_ELT(out, 0, Rf_mkCharLenCE(s->data(), static_cast<int>(s->size()), enc));
  Rf_unprotect(1);
  return out;
}
}  // namespace

SEXP make_record(std::initializer_list<record_field> fields,
                 std::initializer_list<const char*> classes, cetype_t enc,
                 const std::vector<std::string>* leading) {
  R_xlen_t n = static_cast<R_xlen_t>(fields.size());
  SEXP rec = Rf_protect(Rf_allocVector(VECSXP, n));
  SEXP names = Rf_protect(Rf_allocVector(STRSXP, n));
  R_xlen_t i = 0;
  for (const record_field& f : fields) {
    SET_STRING_ELT(names, i, Rf_mkChar(f.name));
    if (f.text) SET_VECTOR_ELT(rec, i, mk_text(*f.text, enc));
    ++i;
  }
  Rf_setAttrib(rec, R_NamesSymbol, names);
  R_xlen_t n_leading = leading ? static_cast<R_xlen_t>(leading->size()) : 0;
  SEXP cls = Rf_protect(Rf_allocVector(STRSXP, n_leading + static_cast<R_xlen_t>(classes.size())));
  for (i = 0; i < n_leading; ++i)
    SET_STRING_ELT(cls, i, STRING_ELT(mk_text((*leading)[static_cast<size_t>(i)], CE_UTF8), 0));
  // `i` carries on from n_leading: after 2 leading classes, these start at index 2.
  for (const char* c : classes) SET_STRING_ELT(cls, i++, Rf_mkChar(c));
  Rf_setAttrib(rec, R_ClassSymbol, cls);
  Rf_unprotect(3);
  return rec;
}

std::string condition_message(SEXP cond) {
  std::string s = "an R error without a message";
  if (TYPEOF(cond) == VECSXP && XLENGTH(cond) > 0) {
    SEXP msg = VECTOR_ELT(cond, 0);
    if (TYPEOF(msg) == STRSXP && XLENGTH(msg) > 0 && STRING_ELT(msg, 0) != NA_STRING)
      s = utf8_of(STRING_ELT(msg, 0));
  }
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

}  // namespace vq
