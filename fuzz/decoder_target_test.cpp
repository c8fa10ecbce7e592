// The decoder fuzz target against a decoder that breaks one promise at a
// time: each break must stop the target with its message. The broken decoder
// stands in for the catalog; the data's second byte picks what it breaks.
#include "decoder_catalog.h"
#include "framing/bytes.h"

#include <gtest/gtest.h>

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size);

namespace xelo::fuzz {
namespace {

constexpr ResultLayout kLarge{8, {4, 4, 4, 4, 4, 4}};
constexpr ResultLayout kSmall{8, {2, 2, 2, 2, 2, 2}};
constexpr std::int32_t kSuccess = 7;

// Stores one RW record in Descent, as a decoder should, unless data[1] asks
// for a broken promise.
std::int32_t XELO_CDECL brokenDecoder(void* result, const std::uint8_t* data, std::int32_t length) {
    static std::uint8_t calls = 0;
    if (length < 2) return -3;
    auto* area = static_cast<std::uint8_t*>(result);
    const char fault = static_cast<char>(data[1]);
    if (data[0] != 'L' && data[0] != 'S') {
        if (fault == 'u') storeU16(area, 0);
        return -3;
    }
    const ResultLayout& layout = data[0] == 'L' ? kLarge : kSmall;
    for (int phase = 0; phase < 6; ++phase)
        storeU16(area + layout.countOffset(phase), 0);
    std::uint8_t* slot = area + layout.sampleOffset(0, 0);
    slot[0] = fault == 'k' ? 7 : 1;
    slot[1] = fault == 'd' ? ++calls : 0;
    storeU16(area, 1);
    switch (fault) {
    case 'p':
        area[layout.sampleOffset(0, 2)] = 0;
        break;
    case 'l':
        storeU16(area, 3);
        area[layout.sampleOffset(0, 3)] = 0;
        break;
    case 'x':
        area[kLarge.size() - 1] = 0;
        break;
    case 'n': // four records from three bytes
        storeU16(area, 4);
        break;
    case 'f':
        storeU16(area, static_cast<std::uint16_t>(layout.capacity[0]));
        break;
    case 'e':
        return -2;
    case 'g':
        return kSuccess + 1;
    }
    return kSuccess;
}

constexpr Variant kVariants[] = {{'L', kSuccess, kLarge}, {'S', kSuccess, kSmall}};

// Every input with each of 64 last bytes: one in eight of them, by their
// hash, also gets the whole-area and determinism checks.
void runVariants(std::string input) {
    input.push_back(0);
    for (int last = 0; last < 64; ++last) {
        input.back() = static_cast<char>(last);
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
    }
}

TEST(DecoderFuzzTarget, AcceptsADecoderThatKeepsEveryPromise) {
    runVariants("Lo");
    runVariants("So");
    runVariants("Zo");
}

TEST(DecoderFuzzTarget, StopsOnEachBrokenPromise) {
    const struct {
        const char* input;
        const char* message;
    } cases[] = {
        {"Lp", "a slot past the count or the last slot was written"},
        {"Ll..", "a slot past the count or the last slot was written"},
        {"Sx", "write past the layout"},
        {"Ln", "more records than bytes of data"},
        {"Lf.......", "success with a full section"},
        {"Lk", "a kind the section cannot hold"},
        {"Le", "a code outside the scheme"},
        {"Lg", "success with a foreign code"},
        {"Ld", "the same input gave two areas"},
        {"Zu", "an unknown FormatCode touched the area"},
    };
    for (const auto& c : cases)
        EXPECT_DEATH(runVariants(c.input), std::string("broken promise: ") + c.message) << c.input;
}

} // namespace

std::span<const DecoderInfo> decoderCatalog() {
    static const DecoderInfo kCatalog[] = {
        {"broken",
         0,
         &brokenDecoder,
         kVariants,
         true,
         {kRwOnly, kRwOnly, kRwOnly, kRwOnly, kRwOnly, kRwOnly}}};
    return kCatalog;
}

const DecoderInfo* findDecoder(std::string_view name) {
    return name == decoderCatalog()[0].name ? &decoderCatalog()[0] : nullptr;
}

} // namespace xelo::fuzz
