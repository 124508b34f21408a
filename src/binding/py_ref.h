// An owned reference to a Python object.  The handle releases its reference
// when it goes out of scope, on every path, error paths included; moving
// hands the reference on.  Borrowed references are wrapped with borrow(),
// which takes a reference of its own.
#pragma once
#include <utility>

#include "api_table.h"

namespace vq {

class py_ref {
 public:
  py_ref() noexcept = default;
  // Takes over a new reference (which may be null).
  explicit py_ref(PyObject* owned) noexcept : p_(owned) {}
  ~py_ref() { reset(); }

  py_ref(py_ref&& other) noexcept : p_(other.p_) { other.p_ = nullptr; }
  py_ref& operator=(py_ref&& other) noexcept {
    if (this != &other) {
      reset();
      p_ = other.p_;
      other.p_ = nullptr;
    }
    return *this;
  }
  py_ref(const py_ref&) = delete;
  py_ref& operator=(const py_ref&) = delete;

  // A new owned reference to a borrowed object.
  static py_ref borrow(PyObject* o) noexcept {
    if (o) Py_IncRef(o);
    return py_ref(o);
  }

  PyObject* get() const noexcept { return p_; }
  explicit operator bool() const noexcept { return p_ != nullptr; }

  // Gives up ownership: the caller now owns the reference.
  PyObject* release() noexcept {
    PyObject* o = p_;
    p_ = nullptr;
    return o;
  }
  // A new reference for a function that steals one, keeping ours.
  PyObject* new_ref() const noexcept {
    if (p_) Py_IncRef(p_);
    return p_;
  }
  void reset(PyObject* owned = nullptr) noexcept {
    PyObject* old = p_;
    p_ = owned;
    if (old) Py_DecRef(old);
  }

 private:
  PyObject* p_ = nullptr;
};

}  // namespace vq
