#include "fast_paths.h"

#include "../binding/r_buffer.h"
#include "../core/entry.h"
#include "../core/r_util.h"

namespace {
bool g_fast_paths = true;
}

namespace vq {
bool fast_paths_enabled() { return g_fast_paths; }
}  // namespace vq

extern "C" {

// Test entries: compiled into the checking build only (-DVANTORQ_CHECKS).
#ifdef VANTORQ_CHECKS
SEXP vq_set_fast_paths(SEXP flag) {
  VQ_BEGIN
  bool old = g_fast_paths;
  g_fast_paths = vq::flag_arg(flag, "flag") != 0;
  return vq::safe[c_to_r_boolean](old);
  VQ_END
}

SEXP vq_r_buffers_alive(void) {
  VQ_BEGIN
  return vq::safe[c_to_r_integer](static_cast<int>(vq::r_buffers_alive()));
  VQ_END
}
#endif  // VANTORQ_CHECKS

}  // extern "C"
