// The four process-wide conversion options, each read as a boolean, and
// the R interface's library-shape defaults.
#pragma once
#include <Rinternals.h>

extern "C" {
extern int GLOPT_INT_TO_LONG;           // integer vectors are TYPE_LONG
extern int GLOPT_CHARACTER_TO_UNICODE;  // strings become unicode objects
extern int GLOPT_VECTOR_TO_LIST;        // every plain vector is a list
extern int GLOPT_VECTOR_TO_TLIST;       // vectors become typed lists

SEXP get_int_long_flag(void);
SEXP set_int_long_flag(SEXP value);
SEXP get_character_to_py_unicode_flag(void);
SEXP set_character_to_py_unicode_flag(SEXP value);
SEXP get_vec_to_list_flag(void);
SEXP set_vec_to_list_flag(SEXP value);

// Library shapes by default, for the R interface only: when set, matrices
// and arrays without a shape hint are classified as numpy arrays, data
// frames without one as pandas DataFrames, in the conversions of the R
// interface's calls (core/conversion_scope.h).  The R side sets them only
// where the library can be used.
SEXP get_library_defaults(void);
SEXP set_library_defaults(SEXP numpy, SEXP pandas);
}

namespace vq {
// Overrides one option for the life of the object and puts back the value
// it found on every exit, errors included.  Overrides nest.
class option_override {
 public:
  option_override(int& option, int value) : option_(option), saved_(option) { option_ = value; }
  ~option_override() { option_ = saved_; }
  option_override(const option_override&) = delete;
  option_override& operator=(const option_override&) = delete;

 private:
  int& option_;
  int saved_;
};
}  // namespace vq
