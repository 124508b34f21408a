// One Python string per distinct R string within one conversion.  R keeps
// one CHARSXP per distinct text and encoding (its global string cache), so
// equal strings of a vector share one pointer: a small pointer-keyed table
// turns every repetition into a reference count increment instead of a new
// Python object.  The strings made are those of r2p::string_of.
//
// The keys are only compared, never read, so a key must stay allocated for
// as long as the memo lives: use it for the elements of vectors that hold
// their CHARSXPs (not ALTREP vectors that may make them on demand).  When
// the first lookups find almost no repetitions, the memo stops looking
// and makes every string anew (mostly distinct strings gain nothing from
// it).
#pragma once
#include <Rinternals.h>

#include <cstdint>
#include <vector>

#include "../binding/py_types.h"
#include "elements.h"

namespace vq {
namespace r2p {

class string_memo {
 public:
  explicit string_memo(bool unicode);
  ~string_memo();
  string_memo(const string_memo&) = delete;
  string_memo& operator=(const string_memo&) = delete;

  // A new reference to the Python string of `chr` (None for NA); null when
  // the constructor failed (the Python exception is then pending).
  PyObject* get(SEXP chr) { return bypass_ ? string_of(chr, unicode_, header_) : lookup(chr); }

 private:
  struct slot {
    SEXP key = nullptr;
    PyObject* value = nullptr;
  };
  // Every bit of the address mixed into the low bits the table uses
  // (CHARSXPs lie at regular strides, which a plain product keeps there).
  static size_t hash(SEXP p) {
    std::uint64_t h = reinterpret_cast<std::uintptr_t>(p);
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    return static_cast<size_t>(h);
  }
  void grow();
  PyObject* lookup(SEXP chr);  // through the table

  bool unicode_;
  size_t header_;  // ascii_header() for unicode strings, else 0
  std::vector<slot> table_;  // capacity a power of two, at most half full
  size_t used_;
  size_t lookups_, hits_;
  bool bypass_ = false;
};

}  // namespace r2p
}  // namespace vq
