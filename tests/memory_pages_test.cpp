// Mapping pages before they are filled: every page that holds a byte of the
// range is mapped, nothing else is, and no byte changes.
#include "writers/memory_pages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace xelo {
namespace {

#if defined(__linux__)

// Fresh private memory of `pages` pages, none of them mapped yet.
class FreshPages {
  public:
    explicit FreshPages(std::size_t pages)
        : size_(pages * pageSize()),
          base_(static_cast<std::uint8_t*>(::mmap(nullptr, size_, PROT_READ | PROT_WRITE,
                                                  MAP_PRIVATE | MAP_ANONYMOUS, -1, 0))) {}
    ~FreshPages() {
        if (base_ != MAP_FAILED) ::munmap(base_, size_);
    }
    FreshPages(const FreshPages&) = delete;
    FreshPages& operator=(const FreshPages&) = delete;

    static std::size_t pageSize() { return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)); }
    bool ok() const { return base_ != MAP_FAILED; }
    std::uint8_t* at(std::size_t offset) { return base_ + offset; }
    // Which pages are mapped (resident), from the kernel's own account.
    std::vector<bool> mapped() {
        std::vector<unsigned char> flags(size_ / pageSize());
        EXPECT_EQ(::mincore(base_, size_, flags.data()), 0);
        std::vector<bool> result;
        for (unsigned char f : flags)
            result.push_back((f & 1) != 0);
        return result;
    }

  private:
    std::size_t size_;
    std::uint8_t* base_;
};

// MADV_POPULATE_WRITE, a name older C library headers lack.
constexpr int kPopulateWrite = 23;

// Kernels before 5.14 refuse to populate: the function then does nothing,
// and there is nothing to observe.
bool kernelPopulates() {
    FreshPages probe(1);
    return probe.ok() && ::madvise(probe.at(0), FreshPages::pageSize(), kPopulateWrite) == 0;
}

TEST(MemoryPages, MapsEveryPageThatHoldsAByteOfTheRangeAndNoOther) {
    if (!kernelPopulates()) GTEST_SKIP() << "this kernel cannot populate pages in one call";
    const std::size_t page = FreshPages::pageSize();
    const struct {
        std::size_t offset, size;
        std::vector<bool> mapped; // of 6 pages
    } cases[] = {
        {0, 0, {false, false, false, false, false, false}},
        {page, 1, {false, true, false, false, false, false}},
        {page + 100, 2 * page, {false, true, true, true, false, false}},
        {2 * page - 1, 2, {false, true, true, false, false, false}},
        {0, 6 * page, {true, true, true, true, true, true}},
        {5 * page + page / 2, page / 2, {false, false, false, false, false, true}},
    };
    for (const auto& c : cases) {
        FreshPages memory(6);
        ASSERT_TRUE(memory.ok());
        mapPagesForWriting(memory.at(c.offset), c.size);
        EXPECT_EQ(memory.mapped(), c.mapped) << c.offset << " + " << c.size;
    }
}

TEST(MemoryPages, ChangeNoByte) {
    const std::size_t page = FreshPages::pageSize();
    FreshPages memory(4);
    ASSERT_TRUE(memory.ok());
    // Pages 0 and 2 written, 1 and 3 fresh; the range covers parts of all.
    std::memset(memory.at(0), 0xA5, page);
    std::memset(memory.at(2 * page), 0x5A, page);
    mapPagesForWriting(memory.at(page / 2), 3 * page);
    for (std::size_t i = 0; i < 4 * page; ++i) {
        const std::uint8_t expected = i < page ? 0xA5 : (i >= 2 * page && i < 3 * page) ? 0x5A : 0;
        ASSERT_EQ(*memory.at(i), expected) << "byte " << i;
    }
}

#endif

TEST(MemoryPages, ReservedRoomKeepsTheElementsAndMapsTheRest) {
    std::vector<std::uint64_t> values = {1, 2, 3};
    reserveMapped(values, 100000);
    EXPECT_GE(values.capacity(), 100000u);
    EXPECT_EQ(values, (std::vector<std::uint64_t>{1, 2, 3}));
    std::vector<int> none;
    reserveMapped(none, 0);
    EXPECT_TRUE(none.empty());
}

} // namespace
} // namespace xelo
