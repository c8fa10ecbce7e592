// UVP6 BLK decoder and report: records read right after the mode tag (no time
// base), times as carried, RW only, capacities, and the CSV text that
// xelo-decode writes for Descent, Park and Ascent.
#include "framing/module_state.h"
#include "layouts/uvp6_blk.h"
#include "support/cli_run.h"
#include "support/sensor_run.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace xelo {
namespace {

using test::Bytes;
using test::ExportRun;
using test::kMay15At8;

// Byte offsets inside one sample slot, in the form that ExportRun's field accessors take. The kind
// is at byte 0 and the time at byte 1.
constexpr std::size_t kP = offsetof(UVP6BlkSample, pressure);
constexpr std::size_t kT = offsetof(UVP6BlkSample, temperature);
constexpr std::size_t kWords = offsetof(UVP6BlkSample, wordValues);

// Pressure decodes as raw * 0.1 - 100 and temperature as raw * 0.001 - 5, as the tests below show.
// The words cover zero, one, a mixed pattern, the top bit alone and all ones, and they are stored
// unchanged.
struct BlkRaw {
    std::uint16_t pressure = 1100;     // 10.0
    std::uint16_t temperature = 17346; // 12.346
    std::array<std::uint16_t, 5> words = {0, 1, 0x1234, 0x8000, 0xFFFF};
};

// One record is 18 bytes: a u32 time, two u16 raws and five u16 words. It has no phase or kind
// byte, because the tags before it give those.
Bytes& record(Bytes& b, std::uint32_t time, const BlkRaw& raw = {}) {
    b.u32(time).u16(raw.pressure).u16(raw.temperature);
    for (std::uint16_t w : raw.words)
        b.u16(w);
    return b;
}

ExportRun decode(const Bytes& bytes) {
    return ExportRun(_iRERUDODDecodeDataUVP6Blk, kUVP6BlkLayout, bytes);
}

TEST(Uvp6BlkDecoder, RecordsFollowTheModeTagAndKeepTheTimeTheyCarry) {
    BlkRaw raw;
    raw.pressure = 65535;
    raw.temperature = 0;
    Bytes bytes(XELO_FORMAT_UVP6_BLK);
    record(bytes.tag("[DESCENT](RW)"), kMay15At8, raw);
    // One format byte, the 13 characters of "[DESCENT](RW)", then one 18-byte record.
    ASSERT_EQ(bytes.size(), 1 + 13 + 18);
    ExportRun d = decode(bytes);
    ASSERT_EQ(d.code, XELO_UVP6_BLK_DECODED);
    ASSERT_EQ(d.count(Descent), 1);
    EXPECT_EQ(d.kind(Descent, 0), RW);
    EXPECT_EQ(d.time(Descent, 0), kMay15At8);
    // 65535 * 0.1 - 100 gives 6453.5, the largest pressure, and a raw temperature of 0 gives -5.
    EXPECT_EQ(d.f32(Descent, 0, kP), static_cast<float>(65535 * 0.1L - 100));
    EXPECT_EQ(d.f32(Descent, 0, kT), -5.0f);
    for (std::size_t w = 0; w < 5; ++w)
        EXPECT_EQ(d.u16(Descent, 0, kWords + 2 * w), raw.words[w]) << w;
    // Offset kWords + 8 is the fifth word, 0xFFFF.
    EXPECT_EQ(d.u16(Descent, 0, kWords + 8), 65535);
    EXPECT_TRUE(d.slotUntouched(Descent, 1));
}

// Park and ShortPark take records without a mode tag, while the profile phases need "(RW)".
TEST(Uvp6BlkDecoder, EveryAcceptedPhaseTakesTheSameLayout) {
    const struct {
        const char* tags;
        int phase;
    } cases[] = {
        {"[DESCENT](RW)", Descent},  {"[PARK]", Park},
        {"[PARK](RW)", Park},        {"[DEEP_PROFILE](RW)", DeepProfile},
        {"[SHORT_PARK]", ShortPark}, {"[ASCENT](RW)", Ascent},
    };
    BlkRaw raw;
    raw.temperature = 5000; // 0.0
    for (const auto& c : cases) {
        Bytes bytes(XELO_FORMAT_UVP6_BLK);
        // Two records with times 100 and then 90; a falling time is kept as it is.
        record(record(bytes.tag(c.tags), 100, raw), 90, raw); // no order is imposed on times
        ExportRun d = decode(bytes);
        ASSERT_EQ(d.code, XELO_UVP6_BLK_DECODED) << c.tags;
        ASSERT_EQ(d.count(c.phase), 2) << c.tags;
        EXPECT_EQ(d.time(c.phase, 0), 100u) << c.tags;
        EXPECT_EQ(d.time(c.phase, 1), 90u) << c.tags;
        EXPECT_EQ(d.kind(c.phase, 1), RW) << c.tags;
        EXPECT_EQ(d.f32(c.phase, 1, kP), 10.0f) << c.tags;
        EXPECT_EQ(d.f32(c.phase, 1, kT), 0.0f) << c.tags;
        // Offset kWords + 4 is the third word, 0x1234.
        EXPECT_EQ(d.u16(c.phase, 1, kWords + 4), 0x1234) << c.tags;
    }
}

// A mode other than RW, or any Surface phase, fails, and the count of 0 shows that nothing was
// stored.
TEST(Uvp6BlkDecoder, RecordsUnderAnyModeButRwOrInSurfaceAreFramingErrors) {
    const struct {
        const char* tags;
        int phase;
    } cases[] = {
        {"[PARK](DW)", Park},       {"[DESCENT](AM)", Descent},          {"[DESCENT](DW)", Descent},
        {"[ASCENT](SS)", Ascent},   {"[ASCENT](AM)(SD)(MD)", Ascent},    {"[SURFACE]", Surface},
        {"[SURFACE](RW)", Surface}, {"[SHORT_PARK](AM)(MD)", ShortPark},
    };
    for (const auto& c : cases) {
        Bytes bytes(XELO_FORMAT_UVP6_BLK);
        ExportRun d = decode(record(bytes.tag(c.tags), 1));
        EXPECT_EQ(d.code, XELO_FRAMING_ERROR) << c.tags;
        EXPECT_EQ(d.count(c.phase), 0) << c.tags;
    }
}

TEST(Uvp6BlkDecoder, AProfilePhaseTagAloneDoesNotOpenRecords) {
    // "[DESCENT]" needs a mode tag; the record bytes are no tag.
    Bytes bytes(XELO_FORMAT_UVP6_BLK);
    // With no mode tag, the record bytes that follow "[DESCENT]" are read as a tag and rejected.
    EXPECT_EQ(decode(record(bytes.tag("[DESCENT]"), 1)).code, XELO_FRAMING_ERROR);
}

// With another format code, the failure comes at the first record. Its count is already 1, but its
// slot still holds the fill pattern.
TEST(Uvp6BlkDecoder, OtherFormatCodesFailAtTheFirstRecord) {
    for (std::uint8_t fc : {14, 16, 18, 22}) {
        Bytes bytes(fc);
        ExportRun d = decode(record(bytes.tag("[PARK]"), 1));
        EXPECT_EQ(d.code, XELO_FRAMING_ERROR) << int(fc);
        EXPECT_EQ(d.count(Park), 1) << int(fc);
        EXPECT_TRUE(d.slotUntouched(Park, 0)) << int(fc);
    }
}

// Descent reports a full section with its own code. Take ShortPark as an example: 49 records
// decode, and the 50th gives XELO_SECTION_FULL with the count at 50.
TEST(Uvp6BlkDecoder, EachSectionHoldsOneRecordFewerThanItsCapacity) {
    const struct {
        const char* tags;
        int phase;
        std::uint32_t capacity;
        std::int32_t overflow;
    } cases[] = {
        {"[DESCENT](RW)", Descent, 1000, XELO_DESCENT_FULL},
        {"[PARK]", Park, 500, XELO_SECTION_FULL},
        {"[DEEP_PROFILE](RW)", DeepProfile, 1000, XELO_SECTION_FULL},
        {"[SHORT_PARK]", ShortPark, 50, XELO_SECTION_FULL},
        {"[ASCENT](RW)", Ascent, 1000, XELO_SECTION_FULL},
    };
    for (const auto& c : cases) {
        auto file = [&](std::uint32_t records) {
            Bytes bytes(XELO_FORMAT_UVP6_BLK);
            bytes.tag(c.tags);
            for (std::uint32_t r = 0; r < records; ++r)
                record(bytes, r);
            return bytes;
        };
        // This labels each failure inside expectCapacityRule with the case's tags.
        SCOPED_TRACE(c.tags);
        test::expectCapacityRule(_iRERUDODDecodeDataUVP6Blk, kUVP6BlkLayout, c.phase, c.capacity,
                                 XELO_UVP6_BLK_DECODED, c.overflow, file);
    }
}

// Each tail follows one stored Descent record. Filler, a 17-byte partial record, a lone mode tag
// or a park-like tag all end cleanly. Only a profile phase tag without its mode is an error.
TEST(Uvp6BlkDecoder, DataThatEndEarlyKeepOnlyCompleteRecords) {
    Bytes stored(XELO_FORMAT_UVP6_BLK);
    record(stored.tag("[DESCENT](RW)"), 1);
    const struct {
        const char* what;
        Bytes tail;
        std::int32_t code;
    } cases[] = {
        {"nothing more", Bytes(), XELO_UVP6_BLK_DECODED},
        {"filler", Bytes().fill(3, 0x1A), XELO_UVP6_BLK_DECODED},
        {"a record cut short", Bytes().u32(1).u16(2).u16(3).u16(4).u16(5).u16(6).u16(7).u8(8),
         XELO_UVP6_BLK_DECODED},
        {"a mode tag", Bytes().tag("(RW)"), XELO_UVP6_BLK_DECODED},
        {"a park-like phase tag", Bytes().tag("[SHORT_PARK]"), XELO_UVP6_BLK_DECODED},
        {"a profile phase tag", Bytes().tag("[ASCENT]"), XELO_FRAMING_ERROR},
    };
    for (const auto& c : cases) {
        // Copying stored makes each case start from the same one record.
        ExportRun d = decode(Bytes(stored).raw(c.tail.vec()));
        EXPECT_EQ(d.code, c.code) << c.what;
        EXPECT_EQ(d.count(Descent), 1) << c.what;
        EXPECT_TRUE(d.slotUntouched(Descent, 1)) << c.what;
    }
}

// Only Descent and Ascent are written. DeepProfile and ShortPark records decode but do not appear,
// and an empty Park section adds nothing. Times are written as recorded, so 10:00:50 comes after
// 10:01:40.
TEST(Uvp6BlkReport, DescentParkAndAscentOnlyEachProfileSectionOpeningWithRw) {
    Bytes bytes(XELO_FORMAT_UVP6_BLK);
    record(record(bytes.tag("[DESCENT](RW)"), kMay15At8), kMay15At8 + 60);
    record(bytes.tag("[DEEP_PROFILE](RW)"), kMay15At8 + 3600);
    record(bytes.tag("[SHORT_PARK]"), kMay15At8 + 3700);
    bytes.tag("[PARK]");
    record(record(record(bytes.tag("[ASCENT](RW)"), kMay15At8 + 7200), kMay15At8 + 7300),
           kMay15At8 + 7250);
    // 12.346 prints as 12.35 at two decimals. 0x1234 prints as 4660 and 0x8000 as 32768. Lines end
    // in CRLF.
    const std::string line = ",10.00,12.35,0,1,4660,32768,65535\r\n";

    const test::CliRun r = test::decodeWithCli("F1234_042_uvp6_blk.hex", bytes.vec());
    EXPECT_EQ(r.run.status, 0);
    // The summary counts only the sections that are reported.
    EXPECT_EQ(r.run.out, "Decoding result\n- Descent: 2\n- Ascent: 3\n");
    ASSERT_TRUE(r.csv.has_value());
    EXPECT_EQ(r.csv, "[DESCENT]\r\n(RW)\r\n"
                     "2020-05-15 08:00:00" +
                         line + "2020-05-15 08:01:00" + line +
                         "[ASCENT]\r\n(RW)\r\n"
                         "2020-05-15 10:00:00" +
                         line + "2020-05-15 10:01:40" + line + "2020-05-15 10:00:50" + line);
}

TEST(Uvp6BlkReport, ParkHasNoModeLine) {
    BlkRaw raw;
    raw.pressure = 11000;   // 1000.0
    raw.temperature = 7000; // 2.0
    Bytes bytes(XELO_FORMAT_UVP6_BLK);
    // The second time is 21600 s, which is 6 h later, giving 14:00:00. Raw 11000 gives 1000.00 and
    // raw 7000 gives 2.00.
    record(record(bytes.tag("[PARK]"), kMay15At8, raw), kMay15At8 + 21600, raw);
    const test::CliRun r = test::decodeWithCli("F1234_042_uvp6_blk.hex", bytes.vec());
    EXPECT_EQ(r.run.out, "Decoding result\n- Park: 2\n");
    EXPECT_EQ(r.csv, "[PARK]\r\n"
                     "2020-05-15 08:00:00,1000.00,2.00,0,1,4660,32768,65535\r\n"
                     "2020-05-15 14:00:00,1000.00,2.00,0,1,4660,32768,65535\r\n");
}

// Nothing here is reported. The program says the file is empty, yet it still writes a CSV file,
// which is empty.
TEST(Uvp6BlkReport, DeepProfileAloneGivesAnEmptyReport) {
    Bytes bytes(XELO_FORMAT_UVP6_BLK);
    record(bytes.tag("[DEEP_PROFILE](RW)"), kMay15At8);
    const test::CliRun r = test::decodeWithCli("F1234_042_uvp6_blk.hex", bytes.vec());
    EXPECT_EQ(r.run.status, 0);
    EXPECT_EQ(r.run.out, "The file is empty !\n");
    ASSERT_TRUE(r.csv.has_value());
    EXPECT_EQ(r.csv, "");
}

// Three failures: a DW mode is a framing error, 50 ShortPark records overrun its capacity of 50,
// and an LPM format code is the wrong format.
TEST(Uvp6BlkReport, FailedDecodesAreReportedAsCorruptedAndWriteNoFile) {
    Bytes dw(XELO_FORMAT_UVP6_BLK);
    record(dw.tag("[PARK](DW)"), 1);
    Bytes overflow(XELO_FORMAT_UVP6_BLK);
    overflow.tag("[SHORT_PARK]");
    for (int r = 0; r < 50; ++r)
        record(overflow, 1);
    Bytes wrongFormat(XELO_FORMAT_UVP6_LPM);
    record(wrongFormat.tag("[PARK]"), 1);
    for (const Bytes* bytes : {&dw, &overflow, &wrongFormat})
        test::expectCorruptedAnswer("F1234_042_uvp6_blk.hex", bytes->vec());
}

} // namespace
} // namespace xelo
