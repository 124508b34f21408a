// R's main thread's C stack as the system describes it: where it starts
// (its highest address: it grows down) and how large it may grow.  Read
// once when the library is loaded, on R's main thread.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vq {

struct stack_bounds {
  uintptr_t base = 0;  // 0 when the system does not say
  size_t size = 0;     // 0 when the system does not say
};

const stack_bounds& main_stack();

}  // namespace vq
