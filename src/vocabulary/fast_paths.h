// The conversion fast paths (bulk copies and views for numpy data, one-pass
// string conversion) can be switched off, so that the element-by-element
// path they must agree with can be compared against them.  On by default.
#pragma once
#include <Rinternals.h>

namespace vq {
bool fast_paths_enabled();
}  // namespace vq

extern "C" {
// Sets whether the fast paths are used; returns the previous setting.
SEXP vq_set_fast_paths(SEXP flag);
// Number of R vectors kept alive by numpy views.
SEXP vq_r_buffers_alive(void);
}
