// The one way the decoder tests call a decoder: ExportRun, one exact-size
// result area framed by guard bytes, and each call's data as an exact-size
// copy, so that a write outside the area fails the test and a read past the
// data is caught by the sanitizers.
#pragma once

#include "framing/bytes.h"
#include "framing/module_state.h"
#include "layouts/result_layout.h"
#include "support/bytes_builder.h"
#include "support/files.h"
#include "support/result_area.h"
#include "xelo_library.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace xelo::test {

// A decoder as a test calls it: an exported function, which carries phase
// and mode from one call to the next in the library's process-wide state, a
// library decoder (decoders.h) on a module state of the test's own, or any
// other call of the decode loop.
class Decoder {
  public:
    using Call =
        std::function<std::int32_t(void* result, const std::uint8_t* data, std::int32_t length)>;
    using OnState = std::int32_t (*)(ModuleState& state, void* result, const std::uint8_t* data,
                                     std::int32_t length);

    Decoder(DecodeFunction exported) : call_(exported) {}
    Decoder(OnState decoder, ModuleState& state)
        : call_([decoder, &state](void* result, const std::uint8_t* data, std::int32_t length) {
              return decoder(state, result, data, length);
          }) {}
    explicit Decoder(Call call) : call_(std::move(call)) {}

    std::int32_t operator()(void* result, const std::uint8_t* data, std::int32_t length) const {
        return call_(result, data, length);
    }

  private:
    Call call_;
};

// Calls of one decoder into one area of exactly the layout's size; each call
// decodes over what the last one left there.
class ExportRun {
  public:
    ExportRun(Decoder decoder, const ResultLayout& layout)
        : decoder_(std::move(decoder)), layout_(layout), area(layout.size()) {}
    ExportRun(Decoder decoder, const ResultLayout& layout, const Bytes& bytes)
        : ExportRun(std::move(decoder), layout) {
        decode(bytes);
    }

    std::int32_t decode(const Bytes& bytes) {
        const std::vector<std::uint8_t> data(bytes.vec());
        return call(data.data(), bytes.size());
    }
    // The call as given: `length` need not be the size of `data`, which may be null.
    std::int32_t call(const std::uint8_t* data, std::int32_t length) {
        code = decoder_(area.area(), data, length);
        EXPECT_TRUE(area.guardsIntact()) << "a byte outside the result area was written";
        return code;
    }

    std::uint16_t count(int phase) { return area.count(layout_, phase); }
    std::uint8_t* sample(int phase, std::uint32_t i) { return area.sample(layout_, phase, i); }
    std::vector<std::uint8_t> sampleBytes(int phase, std::uint32_t i) {
        const std::uint8_t* p = sample(phase, i);
        return {p, p + layout_.stride};
    }
    std::uint8_t kind(int phase, std::uint32_t i) { return sample(phase, i)[0]; }
    std::uint32_t time(int phase, std::uint32_t i) { return loadU32(sample(phase, i) + 1); }
    float f32(int phase, std::uint32_t i, std::size_t field) {
        return loadF32(sample(phase, i) + field);
    }
    std::uint32_t bits(int phase, std::uint32_t i, std::size_t field) {
        return loadU32(sample(phase, i) + field);
    }
    std::uint16_t u16(int phase, std::uint32_t i, std::size_t field) {
        return loadU16(sample(phase, i) + field);
    }
    // Every byte of the sample slot still holds the area's fill pattern.
    bool slotUntouched(int phase, std::uint32_t i) {
        const std::uint8_t* slot = sample(phase, i);
        for (std::uint32_t b = 0; b < layout_.stride; ++b)
            if (slot[b] != ResultArea::kPattern) return false;
        return true;
    }

  private:
    Decoder decoder_;
    ResultLayout layout_;

  public:
    ResultArea area;
    std::int32_t code = 0;
};

// The capacity rule on one section of `capacity` slots: capacity - 1 records
// decode to `success`, one more gives `overflow` with the count left at the
// capacity, and the section's last slot is never written. `file(n)` gives
// data with n records in the section.
template <class File>
void expectCapacityRule(Decoder decoder, const ResultLayout& layout, int phase,
                        std::uint32_t capacity, std::int32_t success, std::int32_t overflow,
                        File file) {
    ExportRun full(decoder, layout, file(capacity - 1));
    EXPECT_EQ(full.code, success);
    EXPECT_EQ(full.count(phase), capacity - 1);
    EXPECT_FALSE(full.slotUntouched(phase, capacity - 2));
    EXPECT_TRUE(full.slotUntouched(phase, capacity - 1));

    ExportRun over(decoder, layout, file(capacity));
    EXPECT_EQ(over.code, overflow);
    EXPECT_EQ(over.count(phase), capacity);
    EXPECT_NE(over.kind(phase, capacity - 2), ResultArea::kPattern);
    EXPECT_TRUE(over.slotUntouched(phase, capacity - 1))
        << "the last slot of a section is never written";
}

// A record time: 2020-05-15 08:00:00.
inline constexpr std::uint32_t kMay15At8 = 1589529600;

} // namespace xelo::test
