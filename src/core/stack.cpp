#include "stack.h"

#include <pthread.h>

namespace vq {

namespace {
stack_bounds read_bounds() {
  stack_bounds b;
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return b;
  void* low = nullptr;
  size_t size = 0;
  if (pthread_attr_getstack(&attr, &low, &size) == 0 && low && size) {
    b.base = reinterpret_cast<uintptr_t>(low) + size;
    b.size = size;
  }
  pthread_attr_destroy(&attr);
  return b;
}

// The library is loaded by R on its main thread.
const stack_bounds g_main = read_bounds();
}  // namespace

const stack_bounds& main_stack() { return g_main; }

}  // namespace vq
