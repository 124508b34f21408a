// Entry points through which R tests reach the reshaping services, the
// formatting service and the post-processing hooks, which the library
// otherwise only calls from C.
// Compiled into the checking build only (-DVANTORQ_CHECKS, make test).
#ifdef VANTORQ_CHECKS
#include <Rinternals.h>

#include <cstring>
#include <string>

#include "../core/entry.h"
#include "../core/errors.h"
#include "../core/r_util.h"
#include "r_services.h"

namespace {

struct service {
  const char* name;
  SEXP (*apply)(SEXP);
};

const service k_services[] = {
    {"permute_array_to_numpy", permute_array_to_numpy},
    {"permute_array_from_numpy", permute_array_from_numpy},
    {"matrix_from_list_byrow", matrix_from_list_byrow},
    {"matrix_from_list_bycol", matrix_from_list_bycol},
    {"data_frame_from_list", data_frame_from_list},
    {"data_frame_from_list2", data_frame_from_list2},
};

}  // namespace

extern "C" {

// The reshaping service called `name` applied to x.
SEXP Test_r_service(SEXP name, SEXP x) {
  VQ_BEGIN
  std::string wanted = vq::string_arg(name, "name");
  for (const service& s : k_services)
    if (wanted == s.name) return s.apply(x);
  vq::stop("no R service called '%s'", wanted.c_str());
  VQ_END
}

SEXP Test_Vantorq_sprintf(SEXP fmt, SEXP x) {
  VQ_BEGIN
  std::string format = vq::string_arg(fmt, "fmt");
  return Vantorq_sprintf(format.c_str(), x);
  VQ_END
}

// x after the post-processing hook called `name`.
SEXP Test_py_to_r_postprocessing(SEXP x, SEXP name) {
  VQ_BEGIN
  std::string hook = vq::string_arg(name, "name");
  return py_to_r_postprocessing(x, hook.c_str());
  VQ_END
}

}  // extern "C"

#endif  // VANTORQ_CHECKS
