// Checks shared by the decoder tests on top of ExportRun: the expected bytes
// of a whole sample, the refusals, and the capacity rule in every section.
#pragma once

#include "framing/module_state.h"
#include "framing/result_codes.h"
#include "support/bytes_builder.h"
#include "support/result_area.h"
#include "support/sensor_run.h"
#include "xelo_library.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <span>
#include <vector>

namespace xelo::test {

// The expected bytes of one sample: a stride of the area's fill pattern with
// the written fields laid over it, little-endian.
class SampleImage {
  public:
    explicit SampleImage(std::size_t stride, std::uint8_t fill = ResultArea::kPattern)
        : bytes_(stride, fill) {}

    SampleImage& u8(std::size_t at, std::uint8_t v) { return put(at, v, 1); }
    SampleImage& u16(std::size_t at, std::uint16_t v) { return put(at, v, 2); }
    SampleImage& u32(std::size_t at, std::uint32_t v) { return put(at, v, 4); }
    SampleImage& f32(std::size_t at, float v) {
        return put(at, std::bit_cast<std::uint32_t>(v), 4);
    }
    SampleImage& f64(std::size_t at, double v) {
        return put(at, std::bit_cast<std::uint64_t>(v), 8);
    }
    // kind and time, the head of every sample
    SampleImage& head(std::uint8_t kind, std::uint32_t time) { return u8(0, kind).u32(1, time); }

    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

  private:
    SampleImage& put(std::size_t at, std::uint64_t v, std::size_t width) {
        for (std::size_t i = 0; i < width; ++i)
            bytes_.at(at + i) = static_cast<std::uint8_t>(v >> (8 * i));
        return *this;
    }
    std::vector<std::uint8_t> bytes_;
};

// A section of capacity N takes N - 1 records; the Nth returns the overflow
// code. `opening` is the FormatCode and the tags (and time base) before the
// records.
inline void expectCapacityRule(Decoder decoder, const ResultLayout& layout, int phase,
                               const Bytes& opening, const std::vector<std::uint8_t>& record,
                               std::int32_t successCode, std::int32_t overflowCode) {
    expectCapacityRule(decoder, layout, phase, layout.capacity[phase], successCode, overflowCode,
                       [&](std::uint32_t n) { return Bytes(opening).repeat(n, record); });
}

// Decodes `data` and expects one sample, in `phase`, whose bytes are `expected`.
inline void expectOneSample(Decoder decoder, const ResultLayout& layout, const Bytes& data,
                            int phase, const SampleImage& expected, std::int32_t successCode) {
    ExportRun run(decoder, layout, data);
    ASSERT_EQ(run.code, successCode);
    for (int p = 0; p < kPhaseCount; ++p)
        EXPECT_EQ(run.count(p), p == phase ? 1 : 0) << "count of phase " << p;
    EXPECT_EQ(run.sampleBytes(phase, 0), expected.bytes());
}

struct RefusedData {
    const char* what;
    Bytes data;
};

// Each of `cases` is a framing error; a null area is refused even with
// `valid` data.
inline void expectRefused(Decoder decoder, const ResultLayout& layout,
                          std::span<const RefusedData> cases, const Bytes& valid) {
    for (const RefusedData& c : cases)
        EXPECT_EQ(ExportRun(decoder, layout, c.data).code, XELO_FRAMING_ERROR) << c.what;
    EXPECT_EQ(decoder(nullptr, valid.data(), valid.size()), XELO_NO_RESULT_AREA);
}

// `data` hold one record in `phase` under a FormatCode the decoder does not
// know: the call fails after the capacity rule counted the record, and its
// slot stays unwritten.
inline void expectUnknownFormatCodeRefusedAfterCounting(Decoder decoder, const ResultLayout& layout,
                                                        const Bytes& data, int phase) {
    ExportRun run(decoder, layout, data);
    EXPECT_EQ(run.code, XELO_FRAMING_ERROR);
    EXPECT_EQ(run.count(phase), 1);
    EXPECT_EQ(run.sampleBytes(phase, 0), SampleImage(layout.stride).bytes());
}

// The capacity rule in every section that has slots, for the sensors whose
// descent overflows with XELO_DESCENT_FULL and every other section with
// XELO_SECTION_FULL. `profile` is a
// record of the plain profile shape (RW, AM and DW), `parkLike` one of a
// park-like phase.
inline void expectCapacityRuleInEverySection(Decoder decoder, const ResultLayout& layout,
                                             std::uint8_t formatCode,
                                             const std::vector<std::uint8_t>& profile,
                                             const std::vector<std::uint8_t>& parkLike,
                                             std::int32_t successCode) {
    // A different mode in each profile phase, the time base 0.
    constexpr const char* kOpening[kPhaseCount] = {"[DESCENT](RW)",      "[PARK]",
                                                   "[DEEP_PROFILE](AM)", "[SHORT_PARK]",
                                                   "[ASCENT](DW)",       "[SURFACE]"};
    for (int phase = 0; phase < kPhaseCount; ++phase) {
        if (layout.capacity[phase] == 0) continue;
        SCOPED_TRACE(kOpening[phase]);
        Bytes opening(formatCode);
        opening.tag(kOpening[phase]);
        if (isProfilePhase(static_cast<std::uint8_t>(phase))) opening.u32(0);
        expectCapacityRule(decoder, layout, phase, opening,
                           isProfilePhase(static_cast<std::uint8_t>(phase)) ? profile : parkLike,
                           successCode, phase == Descent ? XELO_DESCENT_FULL : XELO_SECTION_FULL);
    }
}

} // namespace xelo::test
