// The CROVER transmissometer decoder through its export, and its report
// through xelo-decode. Every fixture opens with a phase tag, because phase
// and mode carry over from one call of the library to the next.
#include "framing/module_state.h"
#include "layouts/crover.h"
#include "layouts/do.h"
#include "support/cli_run.h"
#include "support/export_checks.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

namespace xelo {
namespace {

using test::Bytes;
using test::ExportRun;
using test::SampleImage;

// Tests the CROVER decoder in two ways. Directly, it calls the export _iRERUDODDecodeDataCROVER
// and checks the samples written into the area laid out by kCROVERLayout. End to end, it runs
// xelo-decode and checks the summary and CSV report. Bytes builds each input: the FormatCode,
// phase and mode tags, a base time for profile modes, then records from profile() or park().
// Profile records carry a step added to the running time, and park records carry their own time.
// Phase and mode outlive a call, so each case starts with a phase tag, and one test sets the phase
// on purpose with the DO decoder.
constexpr std::uint8_t kFormatCode = XELO_FORMAT_CROVER;
constexpr std::int32_t kSuccess = XELO_CROVER_DECODED;
constexpr std::uint32_t kT = 1589529600; // 2020-05-15 08:00:00
// Length of one sample slot. SampleImage builds expected slots of this length.
constexpr std::size_t kStride = sizeof(CROVERSample);

// A profile record: step, pressure, reading, then the mode's further values.
std::vector<std::uint8_t> profile(std::uint16_t step, std::uint16_t pressure, std::uint16_t reading,
                                  std::initializer_list<std::uint16_t> more = {}) {
    Bytes bytes;
    bytes.u16(step).u16(pressure).u16(reading);
    for (std::uint16_t v : more)
        bytes.u16(v);
    return bytes.vec();
}
// A park-phase record: an absolute u32 time, then pressure and reading, with no step.
std::vector<std::uint8_t> park(std::uint32_t time, std::uint16_t pressure, std::uint16_t reading) {
    return Bytes().u32(time).u16(pressure).u16(reading).vec();
}

// Runs the CROVER export once over the bytes, with its layout.
ExportRun decode(const Bytes& bytes) {
    return ExportRun(_iRERUDODDecodeDataCROVER, kCROVERLayout, bytes);
}

// Expected pressures follow raw / 10 − 100: 1234 gives 23.4, 0 gives −100 and 65535 gives 6453.5.
// The expected time is the base plus the step, as kT + 10 in the first case.
TEST(CroverDecoder, FillsExactlyTheFieldsOfEachRecordShape) {
    const struct {
        const char* what;
        Bytes data;
        int phase;
        SampleImage expected;
    } cases[] = {
        {"(RW) in the descent",
         Bytes(kFormatCode).tag("[DESCENT](RW)").u32(kT).raw(profile(10, 1234, 4000)), Descent,
         SampleImage(kStride).head(RW, kT + 10).f32(5, 23.4f).u16(9, 4000)},
        {"(AM) with the lowest pressure",
         Bytes(kFormatCode).tag("[DEEP_PROFILE](AM)").u32(kT).raw(profile(1, 0, 0xFFFF)),
         DeepProfile, SampleImage(kStride).head(AM, kT + 1).f32(5, -100.0f).u16(9, 0xFFFF)},
        {"(DW) in a profile phase keeps its kind",
         Bytes(kFormatCode).tag("[ASCENT](DW)").u32(kT).raw(profile(7, 65535, 0x7FFF)), Ascent,
         SampleImage(kStride).head(DW, kT + 7).f32(5, 6453.5f).u16(9, 0x7FFF)},
        {"(AM)(SD) adds the (SD) value",
         Bytes(kFormatCode)
             .tag("[DESCENT](AM)(SD)")
             .u32(kT)
             .raw(profile(3, 1000, 0x8000, {0xFFFF})),
         Descent,
         SampleImage(kStride).head(AM_SD, kT + 3).f32(5, 0.0f).u16(9, 0x8000).u16(11, 0xFFFF)},
        {"(AM)(MD) leaves the (SD) bytes as they were",
         Bytes(kFormatCode)
             .tag("[ASCENT](AM)(MD)")
             .u32(kT)
             .raw(profile(20, 1100, 1500, {1101, 0x1234})),
         Ascent,
         SampleImage(kStride)
             .head(AM_MD, kT + 20)
             .f32(5, 10.0f)
             .u16(9, 1500)
             .f32(13, 10.1f)
             .u16(17, 0x1234)},
        {"(AM)(SD)(MD) writes every field",
         Bytes(kFormatCode)
             .tag("[DEEP_PROFILE](AM)(SD)(MD)")
             .u32(kT)
             .raw(profile(30, 3000, 900, {12, 3002, 905})),
         DeepProfile,
         SampleImage(kStride)
             .head(AM_SD_MD, kT + 30)
             .f32(5, 200.0f)
             .u16(9, 900)
             .u16(11, 12)
             .f32(13, 200.2f)
             .u16(17, 905)},
        {"a park record carries its own time",
         Bytes(kFormatCode).tag("[PARK]").raw(park(kT + 500, 11000, 610)), Park,
         SampleImage(kStride).head(RW, kT + 500).f32(5, 1000.0f).u16(9, 610)},
        {"a short-park record after (DW) is stored with kind RW",
         Bytes(kFormatCode).tag("[SHORT_PARK](DW)").raw(park(kT + 9, 21000, 605)).fill(2, 0x1A),
         ShortPark, SampleImage(kStride).head(RW, kT + 9).f32(5, 2000.0f).u16(9, 605)},
    };
    // Each case must return XELO_CROVER_DECODED and yield one sample in its phase that matches the
    // expected image.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::expectOneSample(_iRERUDODDecodeDataCROVER, kCROVERLayout, c.data, c.phase, c.expected,
                              kSuccess);
    }
}

TEST(CroverDecoder, RecordTimesFollowStepsAndTimeBases) {
    const Bytes data = Bytes(kFormatCode)
                           .tag("[DESCENT](AM)(SD)(MD)")
                           .u32(5000)
                           .raw(profile(1, 1100, 1, {0, 1100, 1}))
                           .raw(profile(2, 1100, 1, {0, 1100, 1}))
                           .tag("(RW)")
                           .u32(9000)
                           .raw(profile(5, 1100, 1));
    ExportRun d = decode(data);
    ASSERT_EQ(d.code, kSuccess);
    // Three records: two under (AM)(SD)(MD), then one under (RW), all in the descent.
    ASSERT_EQ(d.count(Descent), 3);
    // Steps add up within one mode block: base 5000 with step 1 gives 5001, then step 2 gives
    // 5003. The (RW) tag brings a new base, 9000, and its step 5 gives 9005.
    const std::uint32_t times[] = {5001, 5003, 9005};
    const std::uint8_t kinds[] = {AM_SD_MD, AM_SD_MD, RW};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(d.time(Descent, i), times[i]) << i;
        EXPECT_EQ(d.kind(Descent, i), kinds[i]) << i;
    }
}

TEST(CroverDecoder, SurfaceHasACountButNoSlots) {
    // A file may end on its surface tag; the count stays 0 and nothing lies past it.
    ExportRun d = decode(Bytes(kFormatCode).tag("[PARK]").raw(park(kT, 1100, 1)).tag("[SURFACE]"));
    ASSERT_EQ(d.code, kSuccess);
    EXPECT_EQ(d.area.u16(115910), 0);
    EXPECT_EQ(d.count(Park), 1);
}

TEST(CroverDecoder, RefusesWhatItHasNoLayoutFor) {
    const std::vector<std::uint8_t> record = profile(1, 1100, 1);
    const std::vector<std::uint8_t> parkRecord = park(kT, 1100, 1);
    // Each case must be refused. The well-formed descent after them is passed to the helper as
    // well.
    const test::RefusedData cases[] = {
        {"no data at all", Bytes()},
        {"nothing after the FormatCode", Bytes(kFormatCode)},
        {"no tag where one must stand", Bytes(kFormatCode).raw(record)},
        {"tags but no record", Bytes(kFormatCode).tag("[DESCENT](AM)").u32(kT)},
        {"a record at the surface", Bytes(kFormatCode).tag("[SURFACE]").raw(parkRecord)},
        {"a record at the surface after (DW)",
         Bytes(kFormatCode).tag("[SURFACE](DW)").raw(parkRecord)},
        {"filler right after the surface tag", Bytes(kFormatCode).tag("[SURFACE]").fill(8, 0x1A)},
        {"(AM) in the park phase", Bytes(kFormatCode).tag("[PARK](AM)").raw(parkRecord)},
        {"(AM)(MD) in the short park",
         Bytes(kFormatCode).tag("[SHORT_PARK](AM)(MD)").raw(parkRecord)},
        {"a record under (SS)", Bytes(kFormatCode).tag("[ASCENT](SS)").u32(kT).raw(record)},
        {"the pH FormatCode", Bytes(XELO_FORMAT_SBEPH).tag("[DESCENT](AM)").u32(kT).raw(record)},
        {"the data end after a profile phase tag",
         Bytes(kFormatCode).tag("[DESCENT](AM)").u32(kT).raw(record).tag("[DEEP_PROFILE]")},
    };
    test::expectRefused(_iRERUDODDecodeDataCROVER, kCROVERLayout, cases,
                        Bytes(kFormatCode).tag("[DESCENT](AM)").u32(kT).raw(record));
}

TEST(CroverDecoder, UnknownFormatCodeFailsAfterTheCountGrew) {
    // An ascent record under the pH FormatCode. The ascent count grows before the code is refused.
    test::expectUnknownFormatCodeRefusedAfterCounting(
        _iRERUDODDecodeDataCROVER, kCROVERLayout,
        Bytes(XELO_FORMAT_SBEPH).tag("[ASCENT](AM)").u32(kT).raw(profile(1, 1100, 1)), Ascent);
}

TEST(CroverDecoder, EachSectionHoldsOneRecordLessThanItsCapacity) {
    // Supplies one profile record and one park record, so profile and park sections can each be
    // filled.
    test::expectCapacityRuleInEverySection(_iRERUDODDecodeDataCROVER, kCROVERLayout, kFormatCode,
                                           profile(1, 1100, 1), park(kT, 1100, 1), kSuccess);
}

TEST(CroverDecoder, PhaseAndModeCarryOverFromAnotherDecodersCall) {
    // A DO file that ends in the short park. Its decode must succeed, which leaves phase and mode
    // set for the next call.
    const Bytes doFile =
        Bytes(XELO_FORMAT_DO).tag("[SHORT_PARK]").u32(kT).u16(1100).u32(0).u32(0).u16(5000);
    ASSERT_EQ(ExportRun(_iRERUDODDecodeDataDO, kDOLayout, doFile).code, XELO_DO_DECODED);
    // No phase tag: the records land in the short park where the last call ended.
    ExportRun d = decode(Bytes(kFormatCode).tag("(DW)").raw(park(kT + 60, 21000, 7)));
    ASSERT_EQ(d.code, kSuccess);
    EXPECT_EQ(d.count(ShortPark), 1);
    EXPECT_EQ(d.count(Descent), 0);
    // The (DW) park record is stored as kind RW, and 21000 gives 2000.0 by raw / 10 − 100.
    EXPECT_EQ(d.sampleBytes(ShortPark, 0),
              SampleImage(kStride).head(RW, kT + 60).f32(5, 2000.0f).u16(9, 7).bytes());
}

TEST(CroverReport, WritesProfileAndParkLinesWithSignedReadings) {
    // Readings print as signed 16-bit values: 0xFFFF as -1, 0x8000 as -32768, 0x7FFF as 32767 and
    // 0x8001 as -32767. The (SD) value 0xFFFE prints as -2. The trailing 0x1A filler is accepted.
    const Bytes data = Bytes(kFormatCode)
                           .tag("[DESCENT](RW)")
                           .u32(kT)
                           .raw(profile(10, 1234, 4000))
                           .raw(profile(10, 1300, 0xFFFF))
                           .tag("(AM)(SD)")
                           .u32(kT + 100)
                           .raw(profile(5, 1400, 0x8000, {0xFFFE}))
                           .tag("[PARK]")
                           .raw(park(kT + 3600, 11000, 610))
                           .tag("[DEEP_PROFILE](AM)(MD)")
                           .u32(kT + 20000)
                           .raw(profile(60, 15000, 0x7FFF, {15001, 0x8001}))
                           .tag("[SHORT_PARK]")
                           .raw(park(kT + 30000, 21000, 605))
                           .raw(park(kT + 31800, 20990, 604))
                           .tag("[ASCENT](AM)(SD)(MD)")
                           .u32(kT + 40000)
                           .raw(profile(20, 10000, 700, {3, 10005, 702}))
                           .tag("(AM)")
                           .u32(kT + 41000)
                           .raw(profile(20, 0, 2900))
                           .tag("(DW)")
                           .u32(kT + 42000)
                           .raw(profile(20, 1050, 3000))
                           .fill(3, 0x1A);
    // Decodes through the program under a file name with the crover tag. The summary counts each
    // phase's records in phase order.
    const test::CliRun report = test::decodeWithCli("F1234_001_crover.hex", data.vec());
    EXPECT_EQ(report.run.status, 0);
    EXPECT_EQ(report.run.err, "");
    EXPECT_EQ(report.run.out, "Decoding result\n- Descent: 3\n- Park: 1\n- Deep profile: 1\n"
                              "- Short park: 2\n- Ascent: 3\n");
    ASSERT_TRUE(report.csv.has_value());
    // Times trace from the bases. The second descent record shows 08:00:20 because steps add up,
    // 10 then 10. The (AM)(SD) record is kT + 100 + 5, 08:01:45, and the deep-profile one kT +
    // 20060, 13:34:20. Pressure 0 prints as -100.00 and 1050 as 5.00.
    EXPECT_EQ(report.csv, "[DESCENT]\r\n"
                          "(RW)\r\n"
                          "2020-05-15 08:00:10,23.40,4000\r\n"
                          "2020-05-15 08:00:20,30.00,-1\r\n"
                          "(AM)(SD)\r\n"
                          "2020-05-15 08:01:45,40.00,-32768,-2\r\n"
                          "[PARK]\r\n"
                          "2020-05-15 09:00:00,1000.00,610\r\n"
                          "[DEEP_PROFILE]\r\n"
                          "(AM)(MD)\r\n"
                          "2020-05-15 13:34:20,1400.00,32767,1400.10,-32767\r\n"
                          "[SHORT_PARK]\r\n"
                          "2020-05-15 16:20:00,2000.00,605\r\n"
                          "2020-05-15 16:50:00,1999.00,604\r\n"
                          "[ASCENT]\r\n"
                          "(AM)(SD)(MD)\r\n"
                          "2020-05-15 19:07:00,900.00,700,3,900.50,702\r\n"
                          "(AM)\r\n"
                          "2020-05-15 19:23:40,-100.00,2900\r\n"
                          "(DW)\r\n"
                          "2020-05-15 19:40:20,5.00,3000\r\n");
}

TEST(CroverReport, EveryFailureIsAnsweredAsACorruptedFileAndLeavesNoReport) {
    // Two cases overfill a section with 2500 records, and one puts a record at the surface. In the
    // descent case an older report already stands at the report's path.
    const struct {
        const char* what;
        Bytes data;
        std::string existingCsv;
    } cases[] = {
        {"descent full (-4)",
         Bytes(kFormatCode).tag("[DESCENT](RW)").u32(kT).repeat(2500, profile(1, 1100, 1)),
         "old report\r\n"},
        {"ascent full (-10)",
         Bytes(kFormatCode).tag("[ASCENT](AM)").u32(kT).repeat(2500, profile(1, 1100, 1)), ""},
        {"a record at the surface (-3)", Bytes(kFormatCode).tag("[SURFACE]").raw(park(kT, 1100, 1)),
         ""},
    };
    // Each case runs through the CLI under the same crover file name.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::expectCorruptedAnswer("F1234_001_crover.hex", c.data.vec(), c.existingCsv);
    }
}

} // namespace
} // namespace xelo
