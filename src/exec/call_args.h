// The arguments of a call made from R, split into Python's positional and
// keyword arguments.
#pragma once
#include <Rinternals.h>

#include "../binding/py_ref.h"

namespace vq {

struct call_arguments {
  py_ref args;    // a tuple
  py_ref kwargs;  // a dict, or null for none
};

// The elements of `args` (a list or vector, or NULL) in their order as
// positional arguments, except, with `named_are_keywords`, those with a
// name, which are keyword arguments in their order; then the elements of
// `kwargs` (a named list, or NULL) as keyword arguments.  R errors for
// `kwargs` that is not a named list.
call_arguments split_arguments(SEXP args, bool named_are_keywords, SEXP kwargs = R_NilValue);

}  // namespace vq
