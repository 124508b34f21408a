// The conversion scope of one call made for the R interface (the vq_*
// functions, the methods of Python objects in R, `r.x` from Python).  Every
// rule that holds for the R interface only is read from the scope of the
// call being converted for, never from a process-wide flag, so the
// low-level entry points convert as they always do:
//
//   - handles become the R interface's objects ("Vantorq_Object");
//   - a failed conversion is raised as an R condition rather than handed
//     back as an error record, and R errors the services catch print
//     nothing;
//   - the settings below (vq_options()): matrices, arrays and data frames
//     without a shape hint go to numpy and pandas;
//   - values the R interface alone converts (complex vectors).
//
// Every entry point starts outside any scope (entry_guard hides the one
// open); the R interface's entry points open one (exec/user_call.h), the
// low-level ones never do.  Core knows nothing of Python: the scope holds
// plain settings.
#pragma once

namespace vq {

// What an R-interface call's conversions follow besides the conversion
// options.  The R interface's further rules go here, next to these.
struct interface_settings {
  bool numpy_default = false;   // matrices and arrays without a hint: numpy
  bool pandas_default = false;  // data frames without a hint: pandas
};

// The settings the R interface set last (set_library_defaults); a scope
// takes them when it opens.
interface_settings& interface_defaults();

class conversion_scope {
 public:
  // `convert`: whether the caller asked for converted values (FALSE: every
  // value is to stay a Python object).
  explicit conversion_scope(bool convert);
  ~conversion_scope();
  conversion_scope(const conversion_scope&) = delete;
  conversion_scope& operator=(const conversion_scope&) = delete;

  // The scope of the call being converted for; null outside the R
  // interface.
  static const conversion_scope* current();

  bool convert() const { return convert_; }
  const interface_settings& settings() const { return settings_; }

  // The number of the outermost R-interface call now running: it grows by
  // one each time a scope opens while none is alive (hidden ones count as
  // alive, so the calls that R code run by a conversion makes belong to
  // the call that converts).  What is cached for one call is kept with it.
  static unsigned long call_number();

 private:
  interface_settings settings_;
  bool convert_;
  const conversion_scope* outer_;
};

// While alive, no scope is open (every entry point starts with one: an
// entry point called from R code that runs inside an R-interface call is a
// call of its own).
class conversion_scope_hidden {
 public:
  conversion_scope_hidden();
  ~conversion_scope_hidden();
  conversion_scope_hidden(const conversion_scope_hidden&) = delete;
  conversion_scope_hidden& operator=(const conversion_scope_hidden&) = delete;

 private:
  const conversion_scope* saved_;
};

// Whether the R interface's latest call sent a matrix, array or data frame
// as one of the helper namespace's shapes (the numpy and pandas defaults
// off or their libraries missing): a TypeError or ValueError of that call
// then says how to send numpy and pandas.  Cleared when an outermost scope
// opens.
void note_helper_shape_sent();
bool helper_shape_sent();

// Whether the conversion is made for the R interface.
inline bool for_interface() { return conversion_scope::current() != nullptr; }

}  // namespace vq
