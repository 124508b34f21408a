#include "r_services.h"

#include <R_ext/Parse.h>
#include <R_ext/Print.h>

#include <string>
#include <unordered_map>

#include "../core/conditions.h"
#include "../core/entry.h"
#include "../core/errors.h"
#include "../core/r_util.h"

namespace {

const char k_eval_failed[] = "an error occurred while executing the follwing expression\n";

// Parsed source texts.  The package's function texts are parsed once and
// evaluated on every call, so a user's redefinition of what they call is
// still seen.  Kept alive in a preserved list; bounded in size.
class parse_cache {
 public:
  // The first expression of `text`, or null when it does not parse to one.
  SEXP get(const char* text) {
    auto it = map_.find(text);
    if (it != map_.end()) return it->second;
    vq::protect_scope protect;
    SEXP src = protect(vq::safe[Rf_allocVector](STRSXP, 1));
    SET_STRING_ELT(src, 0, vq::safe[Rf_mkCharCE](text, CE_UTF8));
    ParseStatus status = PARSE_NULL;
    SEXP exprs = protect(vq::safe[R_ParseVector](src, 1, &status, R_NilValue));
    if (status != PARSE_OK || TYPEOF(exprs) != EXPRSXP || Rf_xlength(exprs) < 1) return nullptr;
    SEXP expr = VECTOR_ELT(exprs, 0);
    if (map_.size() >= 512) clear();
    vq::safe[R_PreserveObject](expr);
    map_.emplace(text, expr);
    return expr;
  }

 private:
  void clear() {
    for (auto& kv : map_) R_ReleaseObject(kv.second);
    map_.clear();
  }
  std::unordered_map<std::string, SEXP> map_;
};

parse_cache g_parsed;

// `expr` evaluated in the global environment; null when it raised.  For
// the R interface (vq::for_interface()) the error is caught with nothing
// printed and its message kept in *message; otherwise R prints it, as for
// any evaluation at top level.
SEXP try_eval(SEXP expr, std::string* message) {
  if (vq::for_interface()) return vq::eval_catching_errors(expr, R_GlobalEnv, message);
  int err = 0;
  SEXP value = R_tryEval(expr, R_GlobalEnv, &err);
  if (!err) return value;
  if (message) {
    *message = R_curErrorBuf();
    while (!message->empty() && message->back() == '\n') message->pop_back();
  }
  return nullptr;
}

// fun(x = x) called by value (vq::call_r), printed as try_eval() says;
// null when it raised.
SEXP apply_tagged(SEXP fun, SEXP x, bool* failed, std::string* message = nullptr) {
  SEXP value = vq::call_r(fun, {{x, "x"}}, message, !vq::for_interface());
  *failed = value == nullptr;
  return value;
}

const char k_service_domain[] = "R_Run_Fun;R_eval_1_arg";

// What a failed R step of a conversion is reported as at the R interface.
[[noreturn]] void service_failed(const char* what, const std::string& why, const char* domain) {
  throw vq::conversion_error(vq::format("%s: %s", what, why.c_str()), "RError", domain);
}

// The value of the first expression of `text`; for the R interface a
// failure is raised as a conversion error describing `what`.
SEXP eval_text(const char* text, const char* what);

// fun(x = x) for the function text `fun`: the value, or the error record.
// For the R interface a failure is raised, saying `what` failed and why.
SEXP apply_service(const char* fun, SEXP x, const char* what);

// The reshaping services: the package's R function each applies (R/reshape.R,
// called by value), the text of that function as its error records state
// it, and what a failure means at the R interface.
struct reshaping {
  const char* r_function;
  const char* text;
  const char* what;
};
const char k_matrix_failed[] = "could not build an R matrix from a Python matrix";
const char k_frame_failed[] = "could not build an R data frame from a Python data frame";
const reshaping k_permute_to_numpy = {"vq_permute_to_numpy",
                                      "function(x) aperm(x, rev(seq_len(length(dim(x)))))",
                                      "could not reorder the axes of an R array for numpy"};
const reshaping k_permute_from_numpy = {
    "vq_permute_from_numpy",
    "function(x) aperm(array(x$values, rev(x$dim)), rev(seq_len(length(x$dim))))",
    "could not build an R array from a numpy array"};
const reshaping k_matrix_byrow = {"vq_matrix_byrow",
                                  "function(x) base::matrix(data=x$data, nrow=x$nrow, "
                                  "ncol=x$ncol, dimnames=x$dimnames, byrow=TRUE)",
                                  k_matrix_failed};
const reshaping k_matrix_bycol = {"vq_matrix_bycol",
                                  "function(x) base::matrix(data=x$data, nrow=x$nrow, "
                                  "ncol=x$ncol, dimnames=x$dimnames, byrow=FALSE)",
                                  k_matrix_failed};
const reshaping k_df_from_list = {
    "vq_df_from_list",
    "function(x){y <- base::as.data.frame(x$data, x$rownames, stringsAsFactors=FALSE); "
    "colnames(y) <- x$colnames; return(y)}",
    k_frame_failed};
const reshaping k_df_from_list2 = {
    "vq_df_from_list2",
    "function(x) base::as.data.frame(x$data, x$rownames, stringsAsFactors=FALSE)",
    k_frame_failed};

// fun(x = x) for the package's function of the service: the value, or the
// error record.  For the R interface a failure is raised.
SEXP reshape(const reshaping& service, SEXP x);

SEXP package_namespace() {
  static SEXP ns = nullptr;
  if (!ns) {
    SEXP name = Rf_protect(vq::safe[Rf_mkString]("Vantorq"));
    ns = vq::safe[R_FindNamespace](name);
    Rf_unprotect(1);
    vq::safe[R_PreserveObject](ns);
  }
  return ns;
}

}  // namespace

namespace vq {

SEXP package_value(SEXP symbol) {
  SEXP ns = package_namespace();
  SEXP value = Rf_findVarInFrame3(ns, symbol, TRUE);
  if (TYPEOF(value) != PROMSXP) return value;
  // A forced promise (the lazy-loaded values) holds its value.
  return PRVALUE(value) != R_UnboundValue ? PRVALUE(value) : safe[Rf_eval](value, ns);
}

SEXP find_hook(const char* list_name, const char* name) {
  // As with R's [[ ]], an empty name matches no element.
  if (!name || !*name) return R_NilValue;
  SEXP list = package_value(safe[Rf_install](list_name));
  if (TYPEOF(list) != VECSXP) return R_NilValue;
  SEXP names = Rf_getAttrib(list, R_NamesSymbol);
  if (TYPEOF(names) != STRSXP) return R_NilValue;
  R_xlen_t n = Rf_xlength(list);
  for (R_xlen_t i = 0; i < n; ++i) {
    SEXP e = STRING_ELT(names, i);
    if (e != NA_STRING && utf8_of(e) == name) return VECTOR_ELT(list, i);
  }
  return R_NilValue;
}

SEXP package_function(const char* name) {
  SEXP ns = package_namespace();
  SEXP f = Rf_findVarInFrame3(ns, safe[Rf_install](name), TRUE);
  if (TYPEOF(f) == PROMSXP) f = safe[Rf_eval](f, ns);
  if (!Rf_isFunction(f)) stop("the package's R function '%s' could not be found", name);
  return f;
}

SEXP package_s3_methods() {
  // The namespace keeps its table for as long as it is loaded.
  static SEXP table = nullptr;
  if (!table) {
    SEXP value = package_value(safe[Rf_install](".__S3MethodsTable__."));
    if (TYPEOF(value) != ENVSXP) return R_NilValue;
    table = value;
  }
  return table;
}

bool is_error_record(SEXP x) { return TYPEOF(x) == VECSXP && Rf_inherits(x, "ERROR_MESSAGE"); }

}  // namespace vq

namespace {

SEXP eval_text(const char* text, const char* what) {
  SEXP expr = g_parsed.get(text);
  std::string why = "the text does not parse to an R expression";
  // Text that does not parse, or holds no expression, is not evaluated.
  SEXP value = expr ? try_eval(expr, &why) : nullptr;
  if (value) return value;
  if (vq::for_interface())
    service_failed(what ? what : vq::format("R could not evaluate '%s'", text).c_str(), why,
                   k_service_domain);
  Rprintf(k_eval_failed);
  return R_NilValue;
}

SEXP apply_service(const char* fun, SEXP x, const char* what) {
  vq::protect_scope protect;
  protect(x);
  SEXP f = protect(eval_text(fun, what));
  bool failed = false;
  std::string why;
  SEXP value = apply_tagged(f, x, &failed, &why);
  if (!failed) return value;
  if (vq::for_interface())
    service_failed(what ? what : vq::format("the R function '%s' failed", fun).c_str(), why,
                   k_service_domain);
  return R_error(fun, k_service_domain, "SyntaxError");
}

SEXP reshape(const reshaping& service, SEXP x) {
  vq::protect_scope protect;
  protect(x);
  SEXP f = protect(vq::package_function(service.r_function));
  bool failed = false;
  std::string why;
  SEXP value = apply_tagged(f, x, &failed, &why);
  if (!failed) return value;
  if (vq::for_interface()) service_failed(service.what, why, k_service_domain);
  return R_error(service.text, k_service_domain, "SyntaxError");
}

}  // namespace

extern "C" {

SEXP R_error(const char* message, const char* domain, const char* error_type) {
  std::string m(message), d(domain), t(error_type);
  return vq::unwind_protect([&] {
    return vq::make_record({{"message", &m}, {"domain", &d}, {"error_type", &t}},
                           {"ERROR_MESSAGE"}, CE_NATIVE);
  });
}

SEXP r_eval_string(const char* text) { return eval_text(text, nullptr); }

SEXP r_eval_sexp_string(SEXP text) {
  VQ_BEGIN
  std::string src = vq::string_arg(text, "text");
  return r_eval_string(src.c_str());
  VQ_END
}

SEXP R_eval_1_arg(const char* fun, SEXP x) { return apply_service(fun, x, nullptr); }

SEXP Test_R_eval_1_arg(SEXP fun, SEXP x) {
  VQ_BEGIN
  std::string text = vq::string_arg(fun, "fun");
  return R_eval_1_arg(text.c_str(), x);
  VQ_END
}

SEXP permute_array_to_numpy(SEXP x) {
  return reshape(k_permute_to_numpy, x);
}

SEXP Test_permute_array_to_numpy(SEXP x) {
  VQ_BEGIN
  return permute_array_to_numpy(x);
  VQ_END
}

SEXP permute_array_from_numpy(SEXP x) {
  return reshape(k_permute_from_numpy, x);
}
SEXP matrix_from_list_byrow(SEXP x) {
  return reshape(k_matrix_byrow, x);
}
SEXP matrix_from_list_bycol(SEXP x) {
  return reshape(k_matrix_bycol, x);
}
SEXP data_frame_from_list(SEXP x) {
  return reshape(k_df_from_list, x);
}
SEXP data_frame_from_list2(SEXP x) {
  return reshape(k_df_from_list2, x);
}

SEXP r_call_function(SEXP fun, SEXP args) {
  VQ_BEGIN
  std::string text = vq::string_arg(fun, "fun");
  if (!Rf_isNewList(args) && args != R_NilValue) vq::stop("'args' must be a list");
  vq::protect_scope protect;
  SEXP f = protect(r_eval_string(text.c_str()));
  R_xlen_t n = Rf_xlength(args);
  SEXP call = protect(vq::safe[Rf_allocVector](LANGSXP, n + 1));
  SETCAR(call, f);
  SEXP names = Rf_getAttrib(args, R_NamesSymbol);
  SEXP cell = CDR(call);
  for (R_xlen_t i = 0; i < n; ++i, cell = CDR(cell)) {
    SETCAR(cell, VECTOR_ELT(args, i));
    if (names != R_NilValue) {
      std::string nm = vq::utf8_of(STRING_ELT(names, i));
      SET_TAG(cell, vq::safe[Rf_install](nm.c_str()));
    }
  }
  return call;
  VQ_END
}

SEXP Vantorq_sprintf(const char* fmt, SEXP x) {
  vq::protect_scope protect;
  protect(x);
  SEXP f = protect(r_eval_string("base::sprintf"));
  SEXP format = protect(vq::safe[Rf_mkString](fmt));
  std::string why;
  SEXP value = vq::call_r(f, {{format, "fmt"}, {x}}, &why, !vq::for_interface());
  if (!value) {
    if (vq::for_interface())
      service_failed("R's sprintf() failed", why, "R_Run_Fun;Vantorq_sprintf");
    Rprintf(k_eval_failed);
    return R_NilValue;
  }
  return value;
}

SEXP py_to_r_postprocessing(SEXP x, const char* name) {
  vq::protect_scope protect;
  protect(x);
  SEXP hook = protect(vq::find_hook("py_to_r_postprocessing", name));
  if (hook == R_NilValue) return x;
  bool failed = false;
  std::string why;
  SEXP value = apply_tagged(hook, x, &failed, &why);
  if (failed) {
    if (vq::for_interface())
      throw vq::conversion_error(
          vq::format("the R hook '%s' that finishes the conversion failed: %s", name, why.c_str()),
          "RError", "R_Run_Fun;py_to_r_postprocessing");
    Rprintf("an error occurred in py_to_r_postprocessing\n");
    return x;
  }
  return value;
}

SEXP r_to_py_preprocessing_class(SEXP x, const char* name) {
  vq::protect_scope protect;
  protect(x);
  SEXP hook = protect(vq::find_hook("r_to_py_preprocessing", name));
  if (hook == R_NilValue) return x;
  bool failed = false;
  std::string why;
  SEXP value = apply_tagged(hook, x, &failed, &why);
  if (failed) {
    std::string msg =
        vq::format("the conversion hook for class '%s' failed: %s", name, why.c_str());
    if (vq::for_interface())
      throw vq::conversion_error(msg, "RError", "R_Run_Fun;r_to_py_preprocessing");
    Rprintf("an error occurred in r_to_py_preprocessing\n");
    throw vq::r_error(msg);
  }
  return value;
}

SEXP r_to_py_preprocessing(SEXP x) {
  VQ_BEGIN
  SEXP cls = Rf_getAttrib(x, R_ClassSymbol);
  if (TYPEOF(cls) != STRSXP || Rf_xlength(cls) < 1 || STRING_ELT(cls, 0) == NA_STRING) return x;
  std::string name = vq::utf8_of(STRING_ELT(cls, 0));
  return r_to_py_preprocessing_class(x, name.c_str());
  VQ_END
}

SEXP Test_r_to_py_data_frame(SEXP x) {
  VQ_BEGIN
  // Compact row names are expanded: an allocation.
  return vq::safe[Rf_getAttrib](x, R_RowNamesSymbol);
  VQ_END
}

}  // extern "C"
