// The library's R conditions and records, built in one place: the
// condition of a Python exception (class "vantorq_python_error"), the
// condition of a failed conversion (class "vantorq_conversion_error") and
// the error records (class "ERROR_MESSAGE") are each a named list of texts
// with a class; and the one reader of a condition's message.
#pragma once
#include <Rinternals.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace vq {

// One element of a record: its name and its text (null: the element is R
// NULL).
struct record_field {
  const char* name;
  const std::string* text;
};

// The list of `fields`, named, with the class attribute `classes`, after
// the classes `leading` when given (their texts must outlive an R error:
// no temporary); the texts are made in encoding `enc` (CE_UTF8, or
// CE_NATIVE for error records).  A NUL in a text is shown as \0, as R writes it; a text over
// R's limit is an R error, never cut.  Calls R's allocator directly: run it
// under unwind protection, or where no C++ object lives.
SEXP make_record(std::initializer_list<record_field> fields,
                 std::initializer_list<const char*> classes, cetype_t enc,
                 const std::vector<std::string>* leading = nullptr);

// The message of an R condition (its first element) as UTF-8, trailing
// newlines dropped; "an R error without a message" when it has none.
std::string condition_message(SEXP cond);

}  // namespace vq
