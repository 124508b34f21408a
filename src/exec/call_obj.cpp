// Calling Python callables from R with positional and keyword arguments.
#include <Rinternals.h>

#include <string>

#include "../binding/api_table.h"
#include "../binding/interrupts.h"
#include "../binding/lifecycle.h"
#include "../binding/py_call.h"
#include "../binding/py_error.h"
#include "../binding/py_ref.h"
#include "../binding/refs.h"
#include "../core/entry.h"
#include "../core/r_util.h"
#include "../py_to_r/py_to_r.h"
#include "../r_to_py/r_to_py.h"
#include "call_args.h"
#include "user_call.h"

extern "C" {

SEXP py_call_obj(SEXP name, SEXP args, SEXP kwargs, SEXP simplify, SEXP convert) {
  VQ_BEGIN
  std::string text = vq::string_arg(name, "name");
  int f_simplify = vq::flag_arg(simplify, "simplify");
  int f_convert = vq::flag_arg(convert, "convert");
  vq::require_reference_objects();
  auto scope = vq::user_call::plain_handles();
  vq::py_ref callee = vq::eval_in_main(text.c_str());
  vq::closing_run();
  // The null test comes first because PyCallable_Check returns 0 for null, which would report a
  // missing object as not callable.
  if (!callee) vq::stop("'%s' could not be found!", text.c_str());
  if (PyCallable_Check(callee.get()) <= 0) vq::stop("'%s' is not callable!", text.c_str());
  // With false, names on args are ignored and its elements all stay positional; keywords come from
  // kwargs alone.
  vq::call_arguments a = vq::split_arguments(args, false, kwargs);
  vq::py_ref result = vq::call_object(callee.get(), a.args.get(), a.kwargs.get());
  vq::closing_run();
  // A null result must stop here, before it reaches sole_result and the conversion.
  if (!result) vq::stop("error occured while calling '%s'", text.c_str());
  vq::sole_result fresh(result.get());
  return py_to_r(result.get(), f_simplify, f_convert);
  VQ_END
}

SEXP Test_Py_call_1_arg(SEXP name, SEXP value) {
  VQ_BEGIN
  std::string text = vq::string_arg(name, "name");
  vq::require_reference_objects();
  auto scope = vq::user_call::plain_handles();
  vq::py_ref arg(r_to_py(value));
  // release() gives up arg's ownership, so its destructor does not drop the reference passed to
  // the call, and arg must not be used afterwards. The result stays owned by its py_ref until the
  // conversion below is done.
  vq::py_ref result(Py_call_1_arg(text.c_str(), arg.release()));
  if (!result) vq::stop("error occured while calling '%s'", text.c_str());
  return py_to_r(result.get(), 0, 1);
  VQ_END
}

}  // extern "C"
