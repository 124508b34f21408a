#include "conversion_scope.h"

#include <Rinternals.h>

#include "entry.h"
#include "r_util.h"

namespace vq {

namespace {
interface_settings g_defaults;
const conversion_scope* g_current = nullptr;
bool g_helper_shape_sent = false;
unsigned long g_call_number = 0;
int g_scopes_alive = 0;
}  // namespace

void note_helper_shape_sent() { g_helper_shape_sent = true; }
bool helper_shape_sent() { return g_helper_shape_sent; }

interface_settings& interface_defaults() { return g_defaults; }

conversion_scope::conversion_scope(bool convert)
    : settings_(g_defaults), convert_(convert), outer_(g_current) {
  if (!outer_) g_helper_shape_sent = false;
  if (g_scopes_alive++ == 0) ++g_call_number;
  g_current = this;
}

conversion_scope::~conversion_scope() {
  --g_scopes_alive;
  g_current = outer_;
}

unsigned long conversion_scope::call_number() { return g_call_number; }

const conversion_scope* conversion_scope::current() { return g_current; }

conversion_scope_hidden::conversion_scope_hidden() : saved_(g_current) { g_current = nullptr; }
conversion_scope_hidden::~conversion_scope_hidden() { g_current = saved_; }

}  // namespace vq

// The number of the outermost R-interface call running, 0 when none runs:
// what the R side caches for one call (users' vq_py() look-ups) it keeps
// with that number.
extern "C" {
SEXP vq_call_number(void) {
  VQ_BEGIN
  return vq::safe[Rf_ScalarReal](vq::g_scopes_alive ? static_cast<double>(vq::g_call_number) : 0);
  VQ_END
}
}
