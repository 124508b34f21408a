/*
 * Tries a real import and caches the outcome per library, stamped with the interpreter generation
 * so a restart voids it.
 */
#include "library_probe.h"

#include "api_table.h"
#include "lifecycle.h"
#include "py_error.h"
#include "py_ref.h"

namespace vq {

namespace {
struct answer {
  unsigned generation = 0;  // 0: not asked in this interpreter
  bool importable = false;
};
answer g_answers[2];
// Same order as optional_library, whose values index both arrays.
const char* const k_names[2] = {"numpy", "pandas"};
}  // namespace

bool library_importable(optional_library lib) {
  answer& a = g_answers[static_cast<int>(lib)];
  // Before any interpreter starts both generations are 0, which must not pass for an answer.
  if (a.generation == interpreter_generation() && a.generation != 0) return a.importable;
  py_ref module(PyImport_ImportModule(k_names[static_cast<int>(lib)]));
  if (!module) discard_python_error();
  a.importable = static_cast<bool>(module);
  // Failures are stamped too, so a library installed later goes unnoticed until the generation
  // changes.
  a.generation = interpreter_generation();
  return a.importable;
}

}  // namespace vq
