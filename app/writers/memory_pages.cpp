#include "writers/memory_pages.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace xelo {

#if defined(__linux__)

// Older C library headers lack the name; older kernels answer EINVAL.
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

void mapPagesForWriting(void* begin, std::size_t size) {
    if (size == 0) return;
    static const auto kPage = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(begin);
    const std::uintptr_t first = start & ~(kPage - 1);
    const std::uintptr_t end = (start + size + kPage - 1) & ~(kPage - 1);
    // The pages that hold a writable object are writable as a whole, so the
    // range may be widened to whole pages. Populating maps pages without
    // changing a byte: zero pages where nothing was, and the pages already
    // mapped stay as they are. A refusal changes nothing.
    (void)::madvise(reinterpret_cast<void*>(first), end - first, MADV_POPULATE_WRITE);
}

#else

void mapPagesForWriting(void*, std::size_t) {}

#endif

} // namespace xelo
