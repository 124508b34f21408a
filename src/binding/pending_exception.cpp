#include "pending_exception.h"

#include "api_table.h"
#include "lifecycle.h"

namespace vq {

bool clear_pending_exception() {
  if (PyErr_Occurred && PyErr_Clear && interpreter_running() && PyErr_Occurred()) {
    PyErr_Clear();
    return true;
  }
  return false;
}

}  // namespace vq
