/*
 * Shrinks the range inward to whole 2 MB pages before calling madvise.
 */
#include "huge_pages.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace vq {

void prefer_huge_pages(void* p, size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  const std::uintptr_t huge = std::uintptr_t(1) << 21;
  if (bytes < 2 * huge) return;
  std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(p);
  // A 4 MB range starting at 3 MB gets only 4 to 6 MB advised.
  std::uintptr_t first = (begin + huge - 1) & ~(huge - 1);
  std::uintptr_t last = (begin + bytes) & ~(huge - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
  (void)p;
  (void)bytes;
#endif
}

}  // namespace vq
