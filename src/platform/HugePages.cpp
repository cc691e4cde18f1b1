/*
 * Narrows a buffer to its whole 2 MB pages and advises the kernel to back those with huge pages.
 */
#include "platform/HugePages.h"

#include <cstdint>

#include <sys/mman.h>

void offerHugePages(void* data, std::size_t size) noexcept {
  constexpr std::uintptr_t kHuge = std::uintptr_t(2) << 20;
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t from = (start + kHuge - 1) & ~(kHuge - 1);
  const std::uintptr_t to = (start + size) & ~(kHuge - 1);
  // A 4 MB buffer starting at 3 MB gives 4 MB to 6 MB.
  if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}
