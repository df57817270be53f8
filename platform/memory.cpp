#include "platform/memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#include "platform/process.h"

namespace plat {
namespace {

// `bytes` rounded up to a multiple of `page` (a power of two); 0 when that
// overflows.
std::size_t rounded_up(std::size_t bytes, std::size_t page) {
  const std::size_t rounded = (bytes + (page - 1)) & ~(page - 1);
  return rounded < bytes ? 0 : rounded;
}

// The system's own page size.
std::size_t small_page() {
  const long page = ::sysconf(_SC_PAGESIZE);
  return page > 0 ? static_cast<std::size_t>(page) : std::size_t{4096};
}

}  // namespace

void* map_large_pages(std::size_t bytes) {
  const std::size_t size = rounded_up(bytes, small_page());
  // One large page more than needed, so that a run of `size` bytes from a
  // large-page boundary lies inside; the ends before and after it are given
  // back at once.
  const std::size_t span = size + kLargePageBytes;
  if (size == 0 || span < size) return nullptr;
  void* raw = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const auto base = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t start = (base + (kLargePageBytes - 1)) & ~(std::uintptr_t{kLargePageBytes} - 1);
  const std::uintptr_t end = start + size;
  if (start > base) ::munmap(raw, start - base);
  if (base + span > end) ::munmap(reinterpret_cast<void*>(end), base + span - end);
#if defined(MADV_HUGEPAGE)
  // Only a hint, and only for whole large pages: a huge page across the end
  // of the array would be made resident whole by the use of its last
  // elements. Without huge pages the mapping works as well.
  const std::size_t whole = bytes & ~(kLargePageBytes - 1);
  if (whole > 0) ::madvise(reinterpret_cast<void*>(start), whole, MADV_HUGEPAGE);
#endif
  return reinterpret_cast<void*>(start);
}

void unmap_large_pages(void* p, std::size_t bytes) noexcept {
  if (p) ::munmap(p, rounded_up(bytes, small_page()));
}

bool address_space_free(std::size_t bytes) {
  const std::size_t size = rounded_up(bytes, small_page());
  if (size == 0) return bytes == 0;
  void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return false;
  ::munmap(p, size);
  return true;
}

void require_address_space(std::size_t bytes) {
  if (!address_space_free(bytes)) allocation_failed();
}

void allocation_failed() { consistency_stop("Allocation would exceed memory limit", 1); }

}  // namespace plat
