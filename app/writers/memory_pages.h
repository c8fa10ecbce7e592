// Mapping a buffer's pages before it is filled. A page of fresh memory costs
// a page fault the first time it is written: on the virtual machines we run
// on, about ten microseconds each, against about one when the system maps a
// range of pages in one call. A large file's decode and report write
// hundreds of fresh pages; mapping them first takes most of that cost away.
#pragma once

#include <cstddef>

namespace xelo {

// Maps every page that holds a byte of [begin, begin + size) for writing,
// where the system can do that in one call (Linux 5.14 and later);
// otherwise, or when the system refuses, nothing happens and the pages are
// mapped on first write as usual. No byte of memory changes.
void mapPagesForWriting(void* begin, std::size_t size);

// Room for `count` elements in `vector`, the pages of its unused room mapped.
template <class Vector> void reserveMapped(Vector& vector, std::size_t count) {
    vector.reserve(count);
    mapPagesForWriting(vector.data() + vector.size(),
                       (vector.capacity() - vector.size()) * sizeof(*vector.data()));
}

} // namespace xelo
