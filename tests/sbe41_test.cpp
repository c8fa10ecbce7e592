// SBE41 decoder through its exported function: record layouts of both
// FormatCodes, scaling, kinds and times, capacities and overflow codes.
#include "framing/module_state.h"
#include "layouts/sbe41.h"
#include "support/bytes_builder.h"
#include "support/result_area.h"
#include "support/sensor_run.h"
#include "xelo_library.h"

#include <gtest/gtest.h>

#include <cmath>

namespace xelo {
namespace {

using test::Bytes;
using test::ExportRun;
using test::ResultArea;

// Written little-endian as 00 4C BE 5E, so the ten-byte park record in
// ParkRecordsCarryTheirOwnTime, which opens with those four bytes, must report exactly this time.
constexpr std::uint32_t kTimeBase = 1589529600; // 00 4C BE 5E

// FormatCode 1 adds bits of resolution to FormatCode 2's records.
constexpr std::uint8_t kWithBits = XELO_FORMAT_SBE41;
// FormatCode 2 records have no nibble byte, so each value is only its 16-bit count times the
// scale, minus the offset.
constexpr std::uint8_t kPlain = XELO_FORMAT_SBE41_PLAIN;
constexpr std::int32_t kSuccess = XELO_SBE41_DECODED;

// Each call runs the exported SBE41 decoder once over the bytes into a result area shaped by
// kSBE41Layout; the run keeps the return code and reads counts, kinds, times and floats back out
// of that area.
ExportRun decode(const Bytes& bytes) {
    return ExportRun(_iRERUDODDecodeDataSBE41, kSBE41Layout, bytes);
}

// Byte offsets inside one SBE41Sample; kTsd up to kMp spans the deviation block and kMp up to the
// end of the sample the median block, the ranges the fill-pattern checks below walk.
constexpr std::size_t kP = offsetof(SBE41Sample, pressure);
constexpr std::size_t kT = offsetof(SBE41Sample, temperature);
constexpr std::size_t kS = offsetof(SBE41Sample, salinity);
constexpr std::size_t kTsd = offsetof(SBE41Sample, temperatureSd);
constexpr std::size_t kSsd = offsetof(SBE41Sample, salinitySd);
constexpr std::size_t kMp = offsetof(SBE41Sample, medianPressure);
constexpr std::size_t kMt = offsetof(SBE41Sample, medianTemperature);
constexpr std::size_t kMs = offsetof(SBE41Sample, medianSalinity);

// One FormatCode 1 record: step 0x000A = 10, pressure 0x1772 = 6002, temperature 0x43C1 = 17345,
// salinity 0x8707 = 34567, then 0x56, whose high nibble 5 adds 0.05 to pressure and low nibble 6
// adds 0.0006 to temperature.
const std::vector<std::uint8_t> kNineBytes = {0x0A, 0x00, 0x72, 0x17, 0xC1, 0x43, 0x07, 0x87, 0x56};

// The same value the decoder must store: extended-precision arithmetic,
// rounded once to single precision.
float expected(long double value) {
    // The tests compare with EXPECT_EQ, so the decoder's float has to equal this single rounding
    // exactly, not merely come close to it.
    return static_cast<float>(value);
}

// Time is the time base plus the step, 1589529600 + 10; pressure 6002 × 0.1 + 5 × 0.01 − 100 =
// 500.25 and temperature 17345 × 0.001 + 6 × 0.0001 − 5 = 12.3456, while salinity takes neither a
// nibble nor an offset.
TEST(Sbe41Decoder, FormatCode1AddsTheNibblesOfResolution) {
    ExportRun d = decode(Bytes(kWithBits).tag("[DESCENT](AM)").u32(kTimeBase).raw(kNineBytes));
    ASSERT_EQ(d.code, kSuccess);
    ASSERT_EQ(d.count(Descent), 1);
    EXPECT_EQ(d.kind(Descent, 0), AM);
    EXPECT_EQ(d.time(Descent, 0), 1589529610u);
    EXPECT_EQ(d.f32(Descent, 0, kP), expected(6002 * 0.1L + 5 * 0.01L - 100));
    EXPECT_FLOAT_EQ(d.f32(Descent, 0, kP), 500.25f);
    EXPECT_EQ(d.f32(Descent, 0, kT), expected(17345 * 0.001L + 6 * 0.0001L - 5));
    EXPECT_NEAR(d.f32(Descent, 0, kT), 12.3456, 0.00005);
    EXPECT_EQ(d.f32(Descent, 0, kS), expected(34567 * 0.001L));
}

TEST(Sbe41Decoder, FormatCode2ReadsEightByteRecords) {
    // The ninth byte (0x56) starts the next record, which the data cut short.
    ExportRun d = decode(Bytes(kPlain).tag("[DESCENT](AM)").u32(kTimeBase).raw(kNineBytes));
    // The leftover byte is not a whole record, yet the call still returns success with one sample
    // instead of a framing error.
    ASSERT_EQ(d.code, kSuccess);
    ASSERT_EQ(d.count(Descent), 1);
    EXPECT_EQ(d.time(Descent, 0), 1589529610u);
    EXPECT_EQ(d.f32(Descent, 0, kP), expected(6002 * 0.1L - 100));
    EXPECT_EQ(d.f32(Descent, 0, kT), expected(17345 * 0.001L - 5));
    EXPECT_EQ(d.f32(Descent, 0, kS), 34.567f);
}

TEST(Sbe41Decoder, ParkRecordsCarryTheirOwnTime) {
    // A park record has no step: four bytes of its own time, then pressure, temperature and
    // salinity, and its kind is RW although no mode tag precedes it.
    ExportRun d = decode(Bytes(kPlain).tag("[PARK]").raw(
        {0x00, 0x4C, 0xBE, 0x5E, 0x72, 0x17, 0xC1, 0x43, 0x07, 0x87}));
    ASSERT_EQ(d.code, kSuccess);
    ASSERT_EQ(d.count(Park), 1);
    EXPECT_EQ(d.kind(Park, 0), RW);
    EXPECT_EQ(d.time(Park, 0), kTimeBase);
    EXPECT_EQ(d.f32(Park, 0, kP), expected(6002 * 0.1L - 100));
    EXPECT_EQ(d.f32(Park, 0, kS), 34.567f);

    // A FormatCode 1 surface record is its own four-byte time, three values and one nibble byte;
    // 0x94 gives pressure 1000 × 0.1 + 0.09 − 100 = 0.09 and temperature 5000 × 0.001 + 0.0004 − 5
    // = 0.0004, and the (DW) tag still yields kind RW.
    ExportRun one = decode(Bytes(kWithBits)
                               .tag("[SURFACE](DW)")
                               .u32(kTimeBase)
                               .u16(1000)
                               .u16(5000)
                               .u16(35000)
                               .u8(0x94));
    ASSERT_EQ(one.code, kSuccess);
    EXPECT_EQ(one.kind(Surface, 0), RW);
    EXPECT_EQ(one.f32(Surface, 0, kP), expected(1000 * 0.1L + 9 * 0.01L - 100));
    EXPECT_EQ(one.f32(Surface, 0, kT), expected(5000 * 0.001L + 4 * 0.0001L - 5));
}

TEST(Sbe41Decoder, RawPressure1000IsExactlyZero) {
    ExportRun d =
        decode(Bytes(kPlain).tag("[DESCENT](RW)").u32(0).u16(1).u16(1000).u16(5000).u16(0));
    ASSERT_EQ(d.code, kSuccess);
    EXPECT_EQ(d.f32(Descent, 0, kP), 0.0f);
    // 100 − 100 must give positive zero; a stored −0.0 would pass the equality above but fail
    // here.
    EXPECT_FALSE(std::signbit(d.f32(Descent, 0, kP)));
    EXPECT_EQ(d.f32(Descent, 0, kT), 0.0f);
}

TEST(Sbe41Decoder, SurfacingRecordsAllTakeTheTimeBase) {
    // Under (SS) a record is only pressure, temperature and salinity with no step, six bytes under
    // FormatCode 2, so all three samples share the time base unchanged.
    ExportRun d = decode(
        Bytes(kPlain).tag("[ASCENT](SS)").u32(kTimeBase).repeat(3, {0xE8, 0x03, 0x88, 0x13, 0, 0}));
    ASSERT_EQ(d.code, kSuccess);
    ASSERT_EQ(d.count(Ascent), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(d.kind(Ascent, i), SS);
        EXPECT_EQ(d.time(Ascent, i), kTimeBase);
    }
    // FormatCode 1: seven bytes, the seventh holds both nibbles.
    ExportRun one = decode(Bytes(kWithBits)
                               .tag("[ASCENT](SS)")
                               .u32(kTimeBase)
                               .raw({0xE8, 0x03, 0x88, 0x13, 0, 0, 0x21}));
    ASSERT_EQ(one.code, kSuccess);
    EXPECT_EQ(one.f32(Ascent, 0, kP), expected(1000 * 0.1L + 2 * 0.01L - 100));
    EXPECT_EQ(one.f32(Ascent, 0, kT), expected(5000 * 0.001L + 1 * 0.0001L - 5));
}

// Every mode with deviation and median blocks, both FormatCodes: which bytes
// feed which field, and which fields stay as the area held them.
TEST(Sbe41Decoder, DeviationAndMedianBlocksFollowTheirLayouts) {
    // sd and md say whether the mode writes the deviation and the median block; the two long
    // doubles are the expected median pressure and temperature when it does.
    struct Case {
        std::uint8_t formatCode;
        const char* mode;
        std::vector<std::uint8_t> record;
        bool sd, md;
        long double medianPressure, medianTemperature;
    };
    // Step 5 over time base 100 gives time 105; pressure 1000, temperature 5000 and salinity
    // 0x2710 = 10000 (10.0), then under FormatCode 1 the nibble byte 0x21 adds 0.02 to pressure
    // and 0.0001 to temperature.
    const std::vector<std::uint8_t> fc1 = {5, 0, 0xE8, 0x03, 0x88, 0x13, 0x10, 0x27, 0x21};
    const std::vector<std::uint8_t> fc2 = {5, 0, 0xE8, 0x03, 0x88, 0x13, 0x10, 0x27};
    auto join = [](std::vector<std::uint8_t> a, std::initializer_list<std::uint8_t> b) {
        a.insert(a.end(), b);
        return a;
    };
    // The deviation block 0xFF 0x80 reads as signed bytes −1 and −128 scaled by 0.001; the median
    // block holds pressure 2000, temperature 6000 and salinity 0x4E20 = 20000, followed under
    // FormatCode 1 by its own nibble byte 0x43.
    const Case cases[] = {
        {kWithBits, "(AM)(SD)", join(fc1, {0xFF, 0x80}), true, false, 0, 0},
        {kPlain, "(AM)(SD)", join(fc2, {0xFF, 0x80}), true, false, 0, 0},
        {kWithBits, "(AM)(MD)", join(fc1, {0xD0, 0x07, 0x70, 0x17, 0x20, 0x4E, 0x43}), false, true,
         2000 * 0.1L + 4 * 0.01L - 100, 6000 * 0.001L + 3 * 0.0001L - 5},
        {kPlain, "(AM)(MD)", join(fc2, {0xD0, 0x07, 0x70, 0x17, 0x20, 0x4E}), false, true,
         2000 * 0.1L - 100, 6000 * 0.001L - 5},
        {kWithBits, "(AM)(SD)(MD)",
         join(fc1, {0xFF, 0x80, 0xD0, 0x07, 0x70, 0x17, 0x20, 0x4E, 0x43}), true, true,
         2000 * 0.1L + 4 * 0.01L - 100, 6000 * 0.001L + 3 * 0.0001L - 5},
        {kPlain, "(AM)(SD)(MD)", join(fc2, {0xFF, 0x80, 0xD0, 0x07, 0x70, 0x17, 0x20, 0x4E}), true,
         true, 2000 * 0.1L - 100, 6000 * 0.001L - 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " FormatCode " + std::to_string(c.formatCode));
        // Each case builds a fresh run, so any byte of a block the mode skips must still hold
        // ResultArea::kPattern, which the else branches check byte by byte.
        ExportRun d =
            decode(Bytes(c.formatCode).tag("[DEEP_PROFILE]").tag(c.mode).u32(100).raw(c.record));
        ASSERT_EQ(d.code, kSuccess);
        ASSERT_EQ(d.count(DeepProfile), 1);
        EXPECT_EQ(d.time(DeepProfile, 0), 105u);
        const long double nibbleP = c.formatCode == kWithBits ? 2 * 0.01L : 0;
        const long double nibbleT = c.formatCode == kWithBits ? 1 * 0.0001L : 0;
        EXPECT_EQ(d.f32(DeepProfile, 0, kP), expected(1000 * 0.1L + nibbleP - 100));
        EXPECT_EQ(d.f32(DeepProfile, 0, kT), expected(5000 * 0.001L + nibbleT - 5));
        EXPECT_EQ(d.f32(DeepProfile, 0, kS), 10.0f);
        std::uint8_t* sample = d.sample(DeepProfile, 0);
        if (c.sd) {
            EXPECT_EQ(d.f32(DeepProfile, 0, kTsd), expected(-1 * 0.001L));
            EXPECT_EQ(d.f32(DeepProfile, 0, kSsd), expected(-128 * 0.001L));
        } else {
            for (std::size_t b = kTsd; b < kMp; ++b)
                EXPECT_EQ(sample[b], ResultArea::kPattern);
        }
        if (c.md) {
            EXPECT_EQ(d.f32(DeepProfile, 0, kMp), expected(c.medianPressure));
            EXPECT_EQ(d.f32(DeepProfile, 0, kMt), expected(c.medianTemperature));
            EXPECT_EQ(d.f32(DeepProfile, 0, kMs), 20.0f);
        } else {
            for (std::size_t b = kMp; b < sizeof(SBE41Sample); ++b)
                EXPECT_EQ(sample[b], ResultArea::kPattern);
        }
    }
}

// The descent keeps its (DW) kind and gets time 10 + step 1 = 11, while the surface record after a
// (DW) tag is stored as RW with its own time 99.
TEST(Sbe41Decoder, KindsFollowModeInProfilePhasesAndRwElsewhere) {
    ExportRun d = decode(Bytes(kPlain)
                             .tag("[DESCENT](DW)")
                             .u32(10)
                             .raw({1, 0, 0xE8, 0x03, 0x88, 0x13, 0, 0})
                             .tag("[SURFACE](DW)")
                             .u32(99)
                             .raw({0xE8, 0x03, 0x88, 0x13, 0, 0}));
    ASSERT_EQ(d.code, kSuccess);
    EXPECT_EQ(d.kind(Descent, 0), DW);
    EXPECT_EQ(d.time(Descent, 0), 11u);
    EXPECT_EQ(d.kind(Surface, 0), RW);
    EXPECT_EQ(d.time(Surface, 0), 99u);
}

TEST(Sbe41Decoder, RefusesModesOutsideTheirPhases) {
    // Eighteen bytes are longer than any record shape these tests build, so each refusal comes
    // from the phase and mode pairing, not from data running out.
    const std::vector<std::uint8_t> record(18, 0x11);
    EXPECT_EQ(decode(Bytes(kPlain).tag("[PARK](AM)").raw(record)).code, XELO_FRAMING_ERROR);
    EXPECT_EQ(decode(Bytes(kPlain).tag("[SHORT_PARK](AM)(SD)").raw(record)).code,
              XELO_FRAMING_ERROR);
    EXPECT_EQ(decode(Bytes(kPlain).tag("[DESCENT](SS)").u32(0).raw(record)).code,
              XELO_FRAMING_ERROR);
    EXPECT_EQ(decode(Bytes(kPlain).tag("[DEEP_PROFILE](SS)").u32(0).raw(record)).code,
              XELO_FRAMING_ERROR);
}

TEST(Sbe41Decoder, UnknownFormatCodeFailsAtTheFirstRecord) {
    // A format code this decoder has no layout for is refused even though the tag and the time
    // base before the record parse.
    EXPECT_EQ(decode(Bytes(XELO_FORMAT_ECO_1CH).tag("[DESCENT](AM)").u32(0).raw(kNineBytes)).code,
              XELO_FRAMING_ERROR);
    EXPECT_EQ(decode(Bytes(kWithBits).tag("[DESCENT](AM)").u32(0)).code,
              XELO_FRAMING_ERROR); // tags, no record
    EXPECT_EQ(decode(Bytes(kWithBits).tag("[DESCENT][PARK]")).code, XELO_FRAMING_ERROR);
}

TEST(Sbe41Decoder, NullResultAndTinyData) {
    const Bytes bytes = Bytes(kWithBits).tag("[DESCENT](AM)").u32(0).raw(kNineBytes);
    EXPECT_EQ(_iRERUDODDecodeDataSBE41(nullptr, bytes.data(), bytes.size()), XELO_NO_RESULT_AREA);
    EXPECT_EQ(decode(Bytes()).code, XELO_FRAMING_ERROR);
    EXPECT_EQ(decode(Bytes(kWithBits)).code, XELO_FRAMING_ERROR);
}

// Each section holds its capacity minus one records and has its own code.
TEST(Sbe41Decoder, EverySectionOverflowsWithItsOwnCode) {
    // Profile sections need a (RW) tag and a time base before step records; the others take
    // ten-byte records carrying their own time; capacity is the slot count and overflow the code
    // expected once the records fill it.
    const struct {
        const char* tag;
        int phase;
        std::uint32_t capacity;
        std::int32_t overflow;
        bool profile;
    } sections[] = {
        {"[DESCENT]", Descent, 4500, XELO_DESCENT_FULL, true},
        {"[PARK]", Park, 500, XELO_PARK_FULL, false},
        {"[DEEP_PROFILE]", DeepProfile, 1500, XELO_DEEP_PROFILE_FULL, true},
        {"[SHORT_PARK]", ShortPark, 100, XELO_SHORT_PARK_FULL, false},
        {"[ASCENT]", Ascent, 4500, XELO_ASCENT_FULL, true},
        {"[SURFACE]", Surface, 300, XELO_SURFACE_FULL, false},
    };
    const std::vector<std::uint8_t> profileRecord = {1, 0, 0xE8, 0x03, 0x88, 0x13, 0x10, 0x27};
    const std::vector<std::uint8_t> parkRecord = {1, 0, 0, 0, 0xE8, 0x03, 0x88, 0x13, 0x10, 0x27};
    for (const auto& s : sections) {
        SCOPED_TRACE(s.tag);
        // Builds a FormatCode 2 file of identical records for the section under test, so the
        // shared helper can choose the record count.
        auto file = [&](std::uint32_t records) {
            Bytes bytes(kPlain);
            bytes.tag(s.tag);
            if (s.profile) bytes.tag("(RW)").u32(0);
            return bytes.repeat(records, s.profile ? profileRecord : parkRecord);
        };
        test::expectCapacityRule(_iRERUDODDecodeDataSBE41, kSBE41Layout, s.phase, s.capacity,
                                 kSuccess, s.overflow, file);
    }
}

TEST(Sbe41Decoder, FieldsAModeDoesNotWriteKeepTheirEarlierValues) {
    // One run is reused for both decodes, so the second call writes into the area the first call
    // filled.
    ExportRun run(_iRERUDODDecodeDataSBE41, kSBE41Layout);
    ResultArea& area = run.area;
    const Bytes full = Bytes(kPlain)
                           .tag("[DESCENT](AM)(SD)(MD)")
                           .u32(0)
                           .raw({1, 0, 0xE8, 0x03, 0x88, 0x13, 0x10, 0x27, 3, 4, 0xD0, 0x07, 0x70,
                                 0x17, 0x20, 0x4E});
    // This mode writes every block, deviation raw values 3 and 4 and a median block, so the bytes
    // from kTsd to the end of the sample no longer hold the fill pattern.
    ASSERT_EQ(run.decode(full), kSuccess);
    std::vector<std::uint8_t> before(area.sample(kSBE41Layout, Descent, 0) + kTsd,
                                     area.sample(kSBE41Layout, Descent, 0) + sizeof(SBE41Sample));
    const Bytes plain =
        Bytes(kPlain).tag("[DESCENT](AM)").u32(0).raw({1, 0, 0x10, 0x27, 0x10, 0x27, 0, 0});
    // An (AM) record with other values overwrites the kind and the values but must leave the
    // deviation and median bytes exactly as captured in before.
    ASSERT_EQ(run.decode(plain), kSuccess);
    EXPECT_EQ(area.u8(kSBE41Layout.sampleOffset(Descent, 0)), AM);
    std::vector<std::uint8_t> after(area.sample(kSBE41Layout, Descent, 0) + kTsd,
                                    area.sample(kSBE41Layout, Descent, 0) + sizeof(SBE41Sample));
    EXPECT_EQ(before, after);
}

TEST(LibraryVersion, IsV200) {
    char text[16];
    std::fill(std::begin(text), std::end(text), '#');
    _vFDecoderVersion(text);
    EXPECT_STREQ(text, "v2.00");
    // Filling with '#' first shows whether the export writes anything past the terminator.
    EXPECT_EQ(text[6], '#'); // six bytes with the terminator, nothing more
}

} // namespace
} // namespace xelo
