// The handle registry __R__.namespace: the dictionary of the helper
// namespace that keeps alive the Python objects R holds by handle.  Finding
// it takes a lookup in __main__ and an attribute lookup; while a
// registry_scope lives (one per call made for the R user) that is done at
// most once.
#pragma once

#include "../binding/py_ref.h"

namespace vq {

// The registry dictionary (a new reference).  Null when it cannot be
// found: `missing` then names what is missing ("__R__" or "namespace"); for
// "namespace" the exception of the failed lookup is pending.
py_ref find_registry(const char*& missing);

// While alive, the registry found first is kept and handed out again.
// Scopes nest: an inner one looks the registry up afresh.
class registry_scope {
 public:
  registry_scope();
  ~registry_scope();
  registry_scope(const registry_scope&) = delete;
  registry_scope& operator=(const registry_scope&) = delete;

 private:
  PyObject* saved_;  // the enclosing scope's registry (its own reference)
  unsigned saved_generation_;
  bool saved_active_;
};

}  // namespace vq
