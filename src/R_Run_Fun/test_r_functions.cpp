// Entry points through which R tests see the R functions kept alive by
// their Python callables.  Compiled into the checking build only
// (-DVANTORQ_CHECKS, make test).
#ifdef VANTORQ_CHECKS
#include <Rinternals.h>

#include "../core/entry.h"
#include "../core/r_util.h"
#include "r_function_object.h"

extern "C" {

SEXP Test_r_functions_alive(void) {
  VQ_BEGIN
  return vq::safe[c_to_r_integer](static_cast<int>(vq::r_functions_alive()));
  VQ_END
}

}  // extern "C"

#endif  // VANTORQ_CHECKS
