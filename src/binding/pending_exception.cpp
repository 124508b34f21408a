/*
 * An unset API entry or a stopped interpreter gives false before PyErr_Occurred is called.
 */
#include "pending_exception.h"

#include "api_table.h"

namespace vq {

bool clear_pending_exception() {
  if (PyErr_Occurred && PyErr_Clear && Py_IsInitialized && Py_IsInitialized() && PyErr_Occurred()) {
    PyErr_Clear();
    return true;
  }
  return false;
}

}  // namespace vq
