// Large R vectors that the library fills itself are fresh memory, and the
// kernel maps fresh memory one 4 KB page at a time on first write.  Asking
// for huge pages on the part of the range that covers whole 2 MB pages
// makes that a few hundred times fewer page faults.  Only a hint: nothing
// changes where the kernel declines.
#pragma once
#include <cstddef>

namespace vq {
// Call before the first write to `p`.  Does nothing for small ranges.
void prefer_huge_pages(void* p, size_t bytes);
}  // namespace vq
