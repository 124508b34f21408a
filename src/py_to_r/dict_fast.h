// Dicts whose keys are str and whose values are plain scalars (None, bool,
// float, int within R's integer range, str) to named R lists without a
// call into the general converters: the form py_dict_to_r_list gives them
// (None as NULL, every other value an R vector of length one, str keys as
// UTF-8 names).  A list of such dicts, the usual form of records, is
// converted in runs under one unwind protection, and a dict whose keys are
// the same str objects, in the same order, as the dict before it shares
// that dict's names vector (R copies it before any change), so each key is
// made into an R string once per run of equal key sets.
#pragma once
#include <Rinternals.h>

#include <vector>

#include "../binding/py_types.h"
#include "../binding/refs.h"
#include "../core/r_util.h"

namespace vq {

// The names of the dict converted last, with the key objects they were
// made from (held, so their addresses cannot be reused meanwhile).  The
// names vector is kept alive by the R list it was set on.
class dict_names_memo {
 public:
  dict_names_memo();
  ~dict_names_memo();
  dict_names_memo(const dict_names_memo&) = delete;
  dict_names_memo& operator=(const dict_names_memo&) = delete;

  // The names vector for the n keys (exact str objects) of a dict, in
  // order; null when a key's bytes cannot be read.  Raw R API calls: run
  // under unwind protection.
  SEXP names_of(PyObject* const* keys, Py_ssize_t n);
  // ascii_header() of the interpreter, read once.
  size_t header() const { return header_; }

 private:
  bool same_keys(PyObject* const* keys, Py_ssize_t n) const;
  size_t header_;
  std::vector<PyObject*> keys_;
  SEXP names_ = R_NilValue;
};

namespace dict_fast {
// The named R list of `dict` (an exact dict) when it is plain: str keys
// and plain scalar values whose R form needs no Python code and no
// warning; null (nothing pending) for any other.  One pass over the dict.
// Raw R API calls: run under unwind protection.  Unprotected result.
SEXP build(PyObject* dict, dict_names_memo& memo);
}  // namespace dict_fast

// The R list of one plain exact dict; null when it is not one.
SEXP dict_to_r_fast(PyObject* dict);

// Converts items first, first + 1, ... of a sequence into out[first],
// out[first + 1], ... while each is a plain exact dict (item(i) gives the
// borrowed item i, or null), all under one unwind protection.  Returns the
// index of the first item it did not convert (n when it converted all).
template <class Item>
R_xlen_t dicts_to_r_run(SEXP out, R_xlen_t first, R_xlen_t n, const Item& item,
                        dict_names_memo& memo) {
  R_xlen_t next = first;
  unwind_protect([&] {
    for (; next < n; ++next) {
      PyObject* it = item(static_cast<Py_ssize_t>(next));
      if (!it || !is_exact_dict(it)) return;
      SEXP built = dict_fast::build(it, memo);
      if (!built) return;
      SET_VECTOR_ELT(out, next, built);
    }
  });
  return next;
}

}  // namespace vq
