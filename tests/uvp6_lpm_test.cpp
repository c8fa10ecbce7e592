// UVP6 LPM decoder and report: the three record layouts, the head value (0
// where a record has none), times, the float and byte blocks carried as they
// are, refusals, capacities, and the CSV text that xelo-decode writes.
#include "framing/module_state.h"
#include "layouts/uvp6_lpm.h"
#include "support/cli_run.h"
#include "support/sensor_run.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <string>
#include <vector>

namespace xelo {
namespace {

using test::Bytes;
using test::ExportRun;
using test::kMay15At8;

// Byte offsets of the decoded sample's fields. The ExportRun accessors u16, f32 and bits read a
// stored sample at these positions.
constexpr std::size_t kHead = offsetof(UVP6LpmSample, headValue);
constexpr std::size_t kP = offsetof(UVP6LpmSample, pressure);
constexpr std::size_t kT = offsetof(UVP6LpmSample, temperature);
constexpr std::size_t kFloats = offsetof(UVP6LpmSample, floatValues);
constexpr std::size_t kBytes = offsetof(UVP6LpmSample, byteValues);

// Payload shared by all three record layouts. It is 2 + 2 + 18×4 + 18 = 94 bytes, so an AM record
// is 98 bytes, a plain one 96 and a park one 99.
struct LpmRaw {
    // The decoder scales this as raw × 0.1 − 100, so 1100 gives 10.0.
    std::uint16_t pressure = 1100;     // 10.0
    // Scaled as raw × 0.001 − 5, so 17346 gives 12.346.
    std::uint16_t temperature = 17346; // 12.346
    // Numbers and patterns that are none: NaNs, infinities, -0, a subnormal.
    std::array<std::uint32_t, 18> floats = {std::bit_cast<std::uint32_t>(0.12345f),
                                            0x7FC00000,
                                            0x7FC12345,
                                            0x7F800001,
                                            0xFFFFFFFF,
                                            0x7F800000,
                                            0xFF800000,
                                            0x80000000,
                                            0x00000001,
                                            0x3F800000,
                                            0xC0490FDB,
                                            0x00800000,
                                            0x7F7FFFFF,
                                            0x12345678,
                                            0x9ABCDEF0,
                                            0x00000000,
                                            0x3DCCCCCD,
                                            0x42C80000};
    // The last two bytes set the high bit and the maximum, so a signed reading of the block would
    // show up.
    std::array<std::uint8_t, 18> bytes = {0, 1,  2,  3,  4,  5,  6,  7,    8,
                                          9, 10, 11, 12, 13, 14, 15, 0x80, 0xFF};
};

// Writes pressure and temperature as 16-bit values, then the 18 floats as raw 32-bit patterns,
// then the 18 bytes.
void appendBlocks(Bytes& b, const LpmRaw& raw) {
    b.u16(raw.pressure).u16(raw.temperature);
    for (std::uint32_t v : raw.floats)
        b.u32(v);
    for (std::uint8_t v : raw.bytes)
        b.u8(v);
}
// An AM record is step, head value, then the blocks. It carries no time of its own, so the caller
// writes the section's 32-bit time base first. It returns b so records can be chained.
Bytes& amRecord(Bytes& b, std::uint16_t step, std::uint16_t head, const LpmRaw& raw = {}) {
    appendBlocks(b.u16(step).u16(head), raw);
    return b;
}
// A plain (RW/DW) record has only a step before the blocks, with no head value.
Bytes& plainRecord(Bytes& b, std::uint16_t step, const LpmRaw& raw = {}) {
    appendBlocks(b.u16(step), raw);
    return b;
}
// A park record carries its own absolute 32-bit time and a one-byte head value, so no time base
// precedes it.
Bytes& parkRecord(Bytes& b, std::uint32_t time, std::uint8_t head, const LpmRaw& raw = {}) {
    appendBlocks(b.u32(time).u8(head), raw);
    return b;
}

// ExportRun keeps the result code and gives per-phase counts and access to the stored samples.
ExportRun decode(const Bytes& bytes) {
    return ExportRun(_iRERUDODDecodeDataUVP6Lpm, kUVP6LpmLayout, bytes);
}

// The expected scaled values are computed in long double and rounded once to float. The floats are
// compared as bit patterns, because NaNs never compare equal as floats and −0 would equal 0. This
// checks that every pattern is stored unchanged.
void expectValues(ExportRun& d, int phase, std::uint32_t i, const LpmRaw& raw) {
    EXPECT_EQ(d.f32(phase, i, kP), static_cast<float>(raw.pressure * 0.1L - 100));
    EXPECT_EQ(d.f32(phase, i, kT), static_cast<float>(raw.temperature * 0.001L - 5));
    for (std::size_t v = 0; v < raw.floats.size(); ++v)
        EXPECT_EQ(d.bits(phase, i, kFloats + 4 * v), raw.floats[v]) << "float " << v;
    for (std::size_t v = 0; v < raw.bytes.size(); ++v)
        EXPECT_EQ(d.sample(phase, i)[kBytes + v], raw.bytes[v]) << "byte " << v;
}

// For park sections the stored kind is RW whatever mode tag follows. The head value is 0 for plain
// records, 0x1234 for AM and 0xFF for park.
TEST(Uvp6LpmDecoder, EachRecordLayoutFillsTheWholeSample) {
    enum Layout { AmRecord, PlainRecord, ParkRecord };
    const struct {
        const char* tags;
        Layout layout;
        int phase;
        std::uint8_t kind;
        std::uint16_t head; // stored
        std::int32_t size;
    } cases[] = {
        {"[DESCENT](AM)", AmRecord, Descent, AM, 0x1234, 98},
        {"[DEEP_PROFILE](AM)", AmRecord, DeepProfile, AM, 0x1234, 98},
        {"[ASCENT](RW)", PlainRecord, Ascent, RW, 0, 96},
        {"[DESCENT](DW)", PlainRecord, Descent, DW, 0, 96},
        {"[PARK]", ParkRecord, Park, RW, 0xFF, 99},
        {"[SHORT_PARK](DW)", ParkRecord, ShortPark, RW, 0xFF, 99},
        {"[PARK](RW)", ParkRecord, Park, RW, 0xFF, 99},
    };
    LpmRaw raw;
    // 12345 scales to 1134.5, which is away from the default, so pressure is checked with a
    // distinct value.
    raw.pressure = 12345;
    for (const auto& c : cases) {
        Bytes bytes(XELO_FORMAT_UVP6_LPM);
        bytes.tag(c.tags);
        const std::int32_t before = bytes.size();
        // Time base 1000 plus step 60 gives the expected time of 1060.
        if (c.layout == AmRecord) amRecord(bytes.u32(1000), 60, 0x1234, raw);
        if (c.layout == PlainRecord) plainRecord(bytes.u32(1000), 60, raw);
        if (c.layout == ParkRecord) parkRecord(bytes, 7777, 0xFF, raw);
        // The 4-byte time base is subtracted for profile layouts, so c.size is the record alone:
        // 98, 96 or 99.
        EXPECT_EQ(bytes.size() - before - (c.layout == ParkRecord ? 0 : 4), c.size) << c.tags;

        ExportRun d = decode(bytes);
        ASSERT_EQ(d.code, XELO_UVP6_LPM_DECODED) << c.tags;
        ASSERT_EQ(d.count(c.phase), 1) << c.tags;
        EXPECT_EQ(d.kind(c.phase, 0), c.kind) << c.tags;
        EXPECT_EQ(d.time(c.phase, 0), c.layout == ParkRecord ? 7777u : 1060u) << c.tags;
        EXPECT_EQ(d.u16(c.phase, 0, kHead), c.head) << c.tags;
        expectValues(d, c.phase, 0, raw);
        // An untouched second slot shows that exactly one sample was written.
        EXPECT_TRUE(d.slotUntouched(c.phase, 1)) << c.tags;
    }
}

// Steps add to a running time: 5000 + 60 = 5060, then 5060 + 60 = 5120. A mode tag with a new time
// base restarts the sum: 9000 + 0 = 9000.
TEST(Uvp6LpmDecoder, ProfileStepsAddUpFromTheTimeBase) {
    Bytes bytes(XELO_FORMAT_UVP6_LPM);
    amRecord(amRecord(bytes.tag("[DESCENT](AM)").u32(5000), 60, 1), 60, 2);
    // With no phase tag, the (RW) record stays in the Descent section, which brings its count to
    // 3.
    plainRecord(bytes.tag("(RW)").u32(9000), 0);
    ExportRun d = decode(bytes);
    ASSERT_EQ(d.code, XELO_UVP6_LPM_DECODED);
    ASSERT_EQ(d.count(Descent), 3);
    EXPECT_EQ(d.time(Descent, 0), 5060u);
    EXPECT_EQ(d.time(Descent, 1), 5120u);
    EXPECT_EQ(d.time(Descent, 2), 9000u);
    EXPECT_EQ(d.u16(Descent, 0, kHead), 1);
    EXPECT_EQ(d.u16(Descent, 1, kHead), 2);
    EXPECT_EQ(d.kind(Descent, 2), RW);
}

// The same ExportRun decodes both files, so slot 0 already holds 0x4242 when the DW record lands
// there.
TEST(Uvp6LpmDecoder, RecordsWithoutAHeadValueNeverShowAnEarlierOne) {
    Bytes first(XELO_FORMAT_UVP6_LPM);
    amRecord(first.tag("[ASCENT](AM)").u32(0), 1, 0x4242);
    ExportRun d = decode(first);
    ASSERT_EQ(d.code, XELO_UVP6_LPM_DECODED);
    ASSERT_EQ(d.u16(Ascent, 0, kHead), 0x4242);

    Bytes second(XELO_FORMAT_UVP6_LPM);
    plainRecord(second.tag("[ASCENT](DW)").u32(0), 1);
    // A plain record must write 0 into the head field, not leave what the slot held.
    ASSERT_EQ(d.decode(second), XELO_UVP6_LPM_DECODED);
    EXPECT_EQ(d.kind(Ascent, 0), DW);
    EXPECT_EQ(d.u16(Ascent, 0, kHead), 0);
}

// These are surface sections, AM or SS in park phases, and more than one mode tag. Each is a
// framing error, and nothing is counted in that phase.
TEST(Uvp6LpmDecoder, RecordsWithoutALayoutAreFramingErrors) {
    const struct {
        const char* tags;
        bool timeBase;
        int phase;
    } cases[] = {
        {"[SURFACE]", false, Surface},
        {"[SURFACE](AM)", false, Surface},
        {"[PARK](AM)", false, Park},
        {"[SHORT_PARK](AM)", false, ShortPark},
        {"[PARK](SS)", false, Park},
        {"[DESCENT](AM)(SD)", true, Descent},
        {"[DEEP_PROFILE](AM)(MD)", true, DeepProfile},
        {"[ASCENT](AM)(SD)(MD)", true, Ascent},
        {"[ASCENT](SS)", true, Ascent},
    };
    for (const auto& c : cases) {
        Bytes bytes(XELO_FORMAT_UVP6_LPM);
        bytes.tag(c.tags);
        // A time base is written only for profile phases, so the decoder is not stopped by a
        // missing one before it reaches the record.
        if (c.timeBase) bytes.u32(0);
        parkRecord(bytes, 1, 0);
        ExportRun d = decode(bytes);
        EXPECT_EQ(d.code, XELO_FRAMING_ERROR) << c.tags;
        EXPECT_EQ(d.count(c.phase), 0) << c.tags;
    }
}

TEST(Uvp6LpmDecoder, OtherFormatCodesFailAtTheFirstRecord) {
    // The format code is checked only when a record is decoded. The record is counted, but its
    // slot stays unwritten.
    for (std::uint8_t fc : {13, 15, 16, 17}) {
        Bytes bytes(fc);
        amRecord(bytes.tag("[DESCENT](AM)").u32(0), 1, 1);
        ExportRun d = decode(bytes);
        EXPECT_EQ(d.code, XELO_FRAMING_ERROR) << int(fc);
        EXPECT_EQ(d.count(Descent), 1) << int(fc); // the capacity rule came first
        EXPECT_TRUE(d.slotUntouched(Descent, 0)) << int(fc);
        // Tags alone never reach the FormatCode.
        EXPECT_EQ(decode(Bytes(fc).tag("[PARK]")).code, XELO_FRAMING_ERROR);
    }
}

// Descent reports its own overflow code, and every other section reports XELO_SECTION_FULL.
TEST(Uvp6LpmDecoder, EachSectionHoldsOneRecordFewerThanItsCapacity) {
    enum Layout { AmRecord, PlainRecord, ParkRecord };
    const struct {
        const char* tags;
        Layout layout;
        int phase;
        std::uint32_t capacity;
        std::int32_t overflow;
    } cases[] = {
        {"[DESCENT](RW)", PlainRecord, Descent, 1500, XELO_DESCENT_FULL},
        {"[PARK]", ParkRecord, Park, 500, XELO_SECTION_FULL},
        {"[DEEP_PROFILE](AM)", AmRecord, DeepProfile, 1500, XELO_SECTION_FULL},
        {"[SHORT_PARK]", ParkRecord, ShortPark, 20, XELO_SECTION_FULL},
        {"[ASCENT](DW)", PlainRecord, Ascent, 1500, XELO_SECTION_FULL},
    };
    for (const auto& c : cases) {
        // Builds a file with the given number of step-1 records in the case's section.
        // expectCapacityRule chooses the counts.
        auto file = [&](std::uint32_t records) {
            Bytes bytes(XELO_FORMAT_UVP6_LPM);
            bytes.tag(c.tags);
            if (c.layout != ParkRecord) bytes.u32(0);
            for (std::uint32_t r = 0; r < records; ++r) {
                if (c.layout == AmRecord) amRecord(bytes, 1, 7);
                if (c.layout == PlainRecord) plainRecord(bytes, 1);
                if (c.layout == ParkRecord) parkRecord(bytes, 1, 7);
            }
            return bytes;
        };
        SCOPED_TRACE(c.tags);
        test::expectCapacityRule(_iRERUDODDecodeDataUVP6Lpm, kUVP6LpmLayout, c.phase, c.capacity,
                                 XELO_UVP6_LPM_DECODED, c.overflow, file);
    }
}

// The stored file holds one complete AM record in Descent. Each tail is appended after it.
TEST(Uvp6LpmDecoder, DataThatEndEarlyKeepOnlyCompleteRecords) {
    Bytes stored(XELO_FORMAT_UVP6_LPM);
    amRecord(stored.tag("[DESCENT](AM)").u32(0), 1, 1);
    Bytes am;
    amRecord(am, 1, 1);
    Bytes park;
    parkRecord(park, 1, 1);
    // Returns the first n bytes of b, to cut a record short.
    auto head = [](const Bytes& b, std::size_t n) {
        return std::vector<std::uint8_t>(b.vec().begin(),
                                         b.vec().begin() + static_cast<std::ptrdiff_t>(n));
    };
    // Incomplete records, filler and a truncated time base are dropped, and the file still
    // decodes. A bare phase tag with no mode is a framing error. In every case the earlier Descent
    // record stays, and Park stays empty.
    const struct {
        const char* what;
        Bytes tail;
        std::int32_t code;
    } cases[] = {
        {"nothing more", Bytes(), XELO_UVP6_LPM_DECODED},
        {"filler", Bytes().fill(2, 0x1A), XELO_UVP6_LPM_DECODED},
        {"an AM record cut short", Bytes().raw(head(am, 97)), XELO_UVP6_LPM_DECODED},
        {"an AM record cut to the size of a plain one", Bytes().raw(head(am, 96)),
         XELO_UVP6_LPM_DECODED},
        {"a park record cut short", Bytes().tag("[PARK]").raw(head(park, 98)),
         XELO_UVP6_LPM_DECODED},
        {"a time base cut short", Bytes().tag("(RW)").raw({1, 2, 3}), XELO_UVP6_LPM_DECODED},
        {"a profile phase tag", Bytes().tag("[DEEP_PROFILE]"), XELO_FRAMING_ERROR},
    };
    for (const auto& c : cases) {
        // Copies stored so that each case starts from the same bytes.
        ExportRun d = decode(Bytes(stored).raw(c.tail.vec()));
        EXPECT_EQ(d.code, c.code) << c.what;
        EXPECT_EQ(d.count(Descent), 1) << c.what;
        EXPECT_TRUE(d.slotUntouched(Descent, 1)) << c.what;
        EXPECT_EQ(d.count(Park), 0) << c.what;
    }
}

// Printable blocks for the report: 0.12345 and steps of 0.5; bytes 0 to 16 and 255.
LpmRaw printable() {
    // Half-steps print exactly to four decimals, so only the first float is rounded: 0.12345
    // becomes 0.1235.
    LpmRaw raw;
    raw.floats[0] = std::bit_cast<std::uint32_t>(0.12345f);
    for (std::size_t i = 1; i < 18; ++i)
        raw.floats[i] = std::bit_cast<std::uint32_t>(0.5f * i);
    for (std::size_t i = 0; i < 17; ++i)
        raw.bytes[i] = static_cast<std::uint8_t>(i);
    raw.bytes[17] = 255;
    return raw;
}
// The 36 block values of each line, floats with four decimals, then bytes in decimal, ending in
// CRLF. Time, head, pressure and temperature come before them.
const std::string kBlocks = "0.1235,0.5000,1.0000,1.5000,2.0000,2.5000,3.0000,3.5000,4.0000,4.5000,"
                            "5.0000,5.5000,6.0000,6.5000,7.0000,7.5000,8.0000,8.5000,"
                            "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,255\r\n";

TEST(Uvp6LpmReport, EverySectionWithItsModeLinesAndOneLineOfThirtyNineValues) {
    const LpmRaw raw = printable();
    Bytes bytes(XELO_FORMAT_UVP6_LPM);
    // kMay15At8 is printed as 2020-05-15 08:00:00. Steps of 10 then give 08:00:10 and 08:00:20.
    bytes.tag("[DESCENT](AM)").u32(kMay15At8);
    // 0x1234 is printed as 4660. Pressure prints as 10.00 and temperature 12.346 as 12.35.
    amRecord(amRecord(bytes, 10, 0x1234, raw), 10, 7, raw);
    // The new time base +60 with step 0 gives 08:01:00. The head is 0, since RW records have none.
    plainRecord(bytes.tag("(RW)").u32(kMay15At8 + 60), 0, raw);
    parkRecord(bytes.tag("[PARK]"), kMay15At8 + 3600, 0xFF, raw);
    plainRecord(bytes.tag("[DEEP_PROFILE](DW)").u32(kMay15At8 + 7200), 5, raw);
    // The (DW) tag prints no mode line under [SHORT_PARK], as under [PARK].
    parkRecord(bytes.tag("[SHORT_PARK](DW)"), kMay15At8 + 7260, 3, raw);
    // 9000 s plus step 1 gives 10:30:01. 65535 shows the head value is printed unsigned.
    amRecord(bytes.tag("[ASCENT](AM)").u32(kMay15At8 + 9000), 1, 65535, raw);
    // A trailing 0x1A filler byte changes neither the counts nor the CSV.
    bytes.fill(1, 0x1A);

    const test::CliRun r = test::decodeWithCli("F1234_042_uvp6_lpm.hex", bytes.vec());
    EXPECT_EQ(r.run.status, 0);
    EXPECT_EQ(r.run.out, "Decoding result\n- Descent: 3\n- Park: 1\n- Deep profile: 1\n"
                         "- Short park: 1\n- Ascent: 1\n");
    ASSERT_TRUE(r.csv.has_value());
    // A phase line is written at each section change and a mode line at each mode change. (AM)
    // appears once for the two AM records.
    EXPECT_EQ(r.csv, "[DESCENT]\r\n(AM)\r\n"
                     "2020-05-15 08:00:10,4660,10.00,12.35," +
                         kBlocks + "2020-05-15 08:00:20,7,10.00,12.35," + kBlocks +
                         "(RW)\r\n"
                         "2020-05-15 08:01:00,0,10.00,12.35," +
                         kBlocks +
                         "[PARK]\r\n"
                         "2020-05-15 09:00:00,255,10.00,12.35," +
                         kBlocks +
                         "[DEEP_PROFILE]\r\n(DW)\r\n"
                         "2020-05-15 10:00:05,0,10.00,12.35," +
                         kBlocks +
                         "[SHORT_PARK]\r\n"
                         "2020-05-15 10:01:00,3,10.00,12.35," +
                         kBlocks +
                         "[ASCENT]\r\n(AM)\r\n"
                         "2020-05-15 10:30:01,65535,10.00,12.35," +
                         kBlocks);
}

// Both files are decoded by one process in a temporary directory. Each writes a CSV named after
// its input.
TEST(Uvp6LpmReport, HeadValueOfRwRecordsIsZeroAfterAnEarlierFileInTheSameRun) {
    test::TempDir dir;
    Bytes withHeads(XELO_FORMAT_UVP6_LPM);
    amRecord(withHeads.tag("[DESCENT](AM)").u32(kMay15At8), 0, 0x5151, printable());
    Bytes without(XELO_FORMAT_UVP6_LPM);
    plainRecord(without.tag("[DESCENT](RW)").u32(kMay15At8), 0, printable());
    test::writeFile(dir.file("A_uvp6_lpm.hex"), withHeads.vec());
    test::writeFile(dir.file("B_uvp6_lpm.hex"), without.vec());

    const test::RunResult r = test::run(
        {test::binDir() + "/xelo-decode", "A_uvp6_lpm.hex", "B_uvp6_lpm.hex"}, dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(test::readText(dir.file("A_uvp6_lpm.csv")),
              "[DESCENT]\r\n(AM)\r\n2020-05-15 08:00:00,20817,10.00,12.35," + kBlocks);
    EXPECT_EQ(test::readText(dir.file("B_uvp6_lpm.csv")),
              "[DESCENT]\r\n(RW)\r\n2020-05-15 08:00:00,0,10.00,12.35," + kBlocks);
}

// The three cases are a surface section, 20 records in a short-park section whose capacity is 20,
// and a non-LPM format code.
TEST(Uvp6LpmReport, FailedDecodesAreReportedAsCorruptedAndWriteNoFile) {
    Bytes surface(XELO_FORMAT_UVP6_LPM);
    parkRecord(surface.tag("[SURFACE]"), 1, 1);
    Bytes overflow(XELO_FORMAT_UVP6_LPM);
    overflow.tag("[SHORT_PARK]");
    for (int r = 0; r < 20; ++r)
        parkRecord(overflow, 1, 1);
    Bytes wrongFormat(XELO_FORMAT_UVP6_BLK);
    parkRecord(wrongFormat.tag("[PARK]"), 1, 1);
    for (const Bytes* bytes : {&surface, &overflow, &wrongFormat})
        test::expectCorruptedAnswer("F1234_042_uvp6_lpm.hex", bytes->vec());
}

} // namespace
} // namespace xelo
