// External-trigger decoder and report: every phase tag sets RW and opens
// records, no time base anywhere, the end of data right after any phase tag,
// capacities, and the CSV text that xelo-decode writes.
#include "decoders.h"
#include "framing/module_state.h"
#include "layouts/ext_trig.h"
#include "support/cli_run.h"
#include "support/sensor_run.h"

#include <gtest/gtest.h>

#include <string>

namespace xelo {
namespace {

using test::Bytes;
using test::Decoder;
using test::ExportRun;
using test::kMay15At8;

// Byte offset of the pressure field within one decoded ExtTrigSample; every pressure check below
// reads a float at this offset through f32.
constexpr std::size_t kP = offsetof(ExtTrigSample, pressure);

Bytes& event(Bytes& b, std::uint32_t time, std::uint16_t pressure = 1100) {
    return b.u32(time).u16(pressure);
}

// Decodes through the exported entry point; the test keeps no state of its own between calls.
ExportRun decode(const Bytes& bytes) {
    return ExportRun(_iRERUDODDecodeDataExtTrig, kExtTrigLayout, bytes);
}
// Goes through decodeExtTrig with the caller's ModuleState, so a test can set CurrentMode before a
// call and read it after.
ExportRun decodeOn(ModuleState& state, const Bytes& bytes) {
    return ExportRun(Decoder(decodeExtTrig, state), kExtTrigLayout, bytes);
}

TEST(ExtTrigDecoder, PhaseTagIsFollowedDirectlyByEvents) {
    Bytes bytes(XELO_FORMAT_EXT_TRIG);
    event(event(bytes.tag("[DESCENT]"), kMay15At8, 1000), kMay15At8 - 5, 0xFFFF);
    // One format byte, the nine characters of "[DESCENT]" and two six-byte events: nothing, not
    // even a time base, stands between the tag and the first event.
    ASSERT_EQ(bytes.size(), 1 + 9 + 12);
    ExportRun d = decode(bytes);
    ASSERT_EQ(d.code, XELO_EXT_TRIG_DECODED);
    ASSERT_EQ(d.count(Descent), 2);
    for (int phase = Park; phase <= Surface; ++phase)
        EXPECT_EQ(d.count(phase), 0);
    // No mode tag was given, yet both events are RW: the phase tag alone set the mode.
    EXPECT_EQ(d.kind(Descent, 0), RW);
    EXPECT_EQ(d.kind(Descent, 1), RW);
    EXPECT_EQ(d.time(Descent, 0), kMay15At8);
    EXPECT_EQ(d.time(Descent, 1), kMay15At8 - 5);
    // Raw 1000 gives 1000 * 0.1 - 100 = 0, and raw 0xFFFF gives 6553.5 - 100 = 6453.5, the top of
    // the range.
    EXPECT_EQ(d.f32(Descent, 0, kP), 0.0f);
    EXPECT_EQ(d.f32(Descent, 1, kP), 6453.5f);
    // The third slot keeps its initial contents, so only the two events were written.
    EXPECT_TRUE(d.slotUntouched(Descent, 2));
}

// Each expected value is worked in long double and rounded to float only at the end: raw 1 gives
// 0.1L - 100 = -99.9, then one rounding. The decoder must match that single rounding of the exact
// value.
TEST(ExtTrigDecoder, PressureIsRoundedOnceFromItsRawInteger) {
    const struct {
        std::uint16_t raw;
        float expected;
    } cases[] = {{0, -100.0f},
                 {1, static_cast<float>(0.1L - 100)},
                 {999, static_cast<float>(999 * 0.1L - 100)},
                 {13346, static_cast<float>(13346 * 0.1L - 100)},
                 {65535, 6453.5f}};
    for (const auto& c : cases) {
        Bytes bytes(XELO_FORMAT_EXT_TRIG);
        ExportRun d = decode(event(bytes.tag("[ASCENT]"), 1, c.raw));
        ASSERT_EQ(d.code, XELO_EXT_TRIG_DECODED) << c.raw;
        EXPECT_EQ(d.f32(Ascent, 0, kP), c.expected) << c.raw;
    }
}

TEST(ExtTrigDecoder, EveryPhaseTagSetsRwWhateverTheModeBefore) {
    const struct {
        const char* tag;
        int phase;
    } cases[] = {{"[DESCENT]", Descent},
                 {"[PARK]", Park},
                 {"[DEEP_PROFILE]", DeepProfile},
                 {"[SHORT_PARK]", ShortPark},
                 {"[ASCENT]", Ascent}};
    for (const auto& c : cases) {
        // Within one file, after a "(DW)" tag...
        ModuleState state;
        Bytes bytes(XELO_FORMAT_EXT_TRIG);
        // "[PARK](DW)" leaves the mode at DW; the phase tag under test must reset it to RW, or the
        // event after it would be a framing error, as a later test shows.
        ExportRun d = decodeOn(state, event(bytes.tag("[PARK](DW)").tag(c.tag), 42));
        ASSERT_EQ(d.code, XELO_EXT_TRIG_DECODED) << c.tag;
        ASSERT_EQ(d.count(c.phase), 1) << c.tag;
        EXPECT_EQ(d.kind(c.phase, 0), RW) << c.tag;
        EXPECT_EQ(d.time(c.phase, 0), 42u) << c.tag;
        EXPECT_EQ(state.CurrentMode, RW) << c.tag;

        // ...and after a call that ended in another mode.
        state.CurrentMode = AM;
        Bytes next(XELO_FORMAT_EXT_TRIG);
        ExportRun e = decodeOn(state, event(next.tag(c.tag), 43));
        EXPECT_EQ(e.code, XELO_EXT_TRIG_DECODED) << c.tag;
        EXPECT_EQ(e.count(c.phase), 1) << c.tag;
    }
}

TEST(ExtTrigDecoder, ARwModeTagIsFollowedDirectlyByEventsToo) {
    Bytes bytes(XELO_FORMAT_EXT_TRIG);
    ExportRun d = decode(event(bytes.tag("[ASCENT](RW)"), kMay15At8, 2000));
    ASSERT_EQ(d.code, XELO_EXT_TRIG_DECODED);
    ASSERT_EQ(d.count(Ascent), 1);
    EXPECT_EQ(d.time(Ascent, 0), kMay15At8);
    EXPECT_EQ(d.f32(Ascent, 0, kP), 100.0f);
}

// Every mode but RW refuses events, also after a chain of mode tags, and Surface refuses them even
// under "(RW)"; the phase then holds no event.
TEST(ExtTrigDecoder, EventsUnderAnyModeButRwOrInSurfaceAreFramingErrors) {
    const struct {
        const char* tags;
        int phase;
    } cases[] = {
        {"[PARK](DW)", Park},     {"[DESCENT](AM)", Descent},
        {"[ASCENT](SS)", Ascent}, {"[DEEP_PROFILE](AM)(SD)", DeepProfile},
        {"[SURFACE]", Surface},   {"[SURFACE](RW)", Surface},
    };
    for (const auto& c : cases) {
        Bytes bytes(XELO_FORMAT_EXT_TRIG);
        ExportRun d = decode(event(bytes.tag(c.tags), 1));
        EXPECT_EQ(d.code, XELO_FRAMING_ERROR) << c.tags;
        EXPECT_EQ(d.count(c.phase), 0) << c.tags;
    }
}

TEST(ExtTrigDecoder, OtherFormatCodesFailAtTheFirstEvent) {
    // Each of these is a format code other than XELO_FORMAT_EXT_TRIG. The count already shows one
    // Ascent event while its slot stays untouched, so the failure comes at the first event rather
    // than at the tag.
    for (std::uint8_t fc : {17, 21, 23, 0}) {
        Bytes bytes(fc);
        ExportRun d = decode(event(bytes.tag("[ASCENT]"), 1));
        EXPECT_EQ(d.code, XELO_FRAMING_ERROR) << int(fc);
        EXPECT_EQ(d.count(Ascent), 1) << int(fc);
        EXPECT_TRUE(d.slotUntouched(Ascent, 0)) << int(fc);
    }
}

// Every phase tag opens events, so data that end right after any of them end
// like data that end where an event would begin.
TEST(ExtTrigDecoder, DataThatEndRightAfterAnyPhaseTagFollowTheEndOfDataRule) {
    // Each tag, [SURFACE] included, is a framing error when it ends the data alone; the same tag
    // after a complete Park event ends the data cleanly and keeps that event with its time 7.
    for (const char* tag :
         {"[DESCENT]", "[PARK]", "[DEEP_PROFILE]", "[SHORT_PARK]", "[ASCENT]", "[SURFACE]"}) {
        Bytes alone(XELO_FORMAT_EXT_TRIG);
        EXPECT_EQ(decode(alone.tag(tag)).code, XELO_FRAMING_ERROR) << tag;
        Bytes afterEvent(XELO_FORMAT_EXT_TRIG);
        event(afterEvent.tag("[PARK]"), 7).tag(tag);
        ExportRun d = decode(afterEvent);
        EXPECT_EQ(d.code, XELO_EXT_TRIG_DECODED) << tag;
        EXPECT_EQ(d.count(Park), 1) << tag;
        EXPECT_EQ(d.time(Park, 0), 7u) << tag;
    }
}

TEST(ExtTrigDecoder, DataThatEndEarlyKeepOnlyCompleteEvents) {
    // The stored part is one Descent event with time 1; each case appends its tail to a copy of
    // it.
    Bytes stored(XELO_FORMAT_EXT_TRIG);
    event(stored.tag("[DESCENT]"), 1);
    // Tails: five 0x1A filler bytes, five of an event's six bytes, a bare mode tag, a phase tag
    // then two bytes, and a DW tag then two bytes. Only the DW case is a framing error.
    const struct {
        const char* what;
        Bytes tail;
        std::int32_t code;
    } cases[] = {
        {"filler", Bytes().fill(5, 0x1A), XELO_EXT_TRIG_DECODED},
        {"an event cut short", Bytes().u32(9).u8(1), XELO_EXT_TRIG_DECODED},
        {"a mode tag", Bytes().tag("(RW)"), XELO_EXT_TRIG_DECODED},
        {"a phase tag and an event cut short", Bytes().tag("[ASCENT]").u16(3),
         XELO_EXT_TRIG_DECODED},
        {"a mode tag without a layout", Bytes().tag("(DW)").u16(3), XELO_FRAMING_ERROR},
    };
    for (const auto& c : cases) {
        Bytes bytes = stored;
        ExportRun d = decode(bytes.raw(c.tail.vec()));
        EXPECT_EQ(d.code, c.code) << c.what;
        EXPECT_EQ(d.count(Descent), 1) << c.what;
        EXPECT_EQ(d.count(Ascent), 0) << c.what;
        // Whatever the tail, the Descent section ends with its one event and the slot after it
        // stays as it was.
        EXPECT_TRUE(d.slotUntouched(Descent, 1)) << c.what;
    }
}

// Descent overflows with its own code, XELO_DESCENT_FULL; the other sections share
// XELO_SECTION_FULL.
TEST(ExtTrigDecoder, EachSectionHoldsOneEventFewerThanItsCapacity) {
    const struct {
        const char* tag;
        int phase;
        std::uint32_t capacity;
        std::int32_t overflow;
    } cases[] = {
        {"[DESCENT]", Descent, 5000, XELO_DESCENT_FULL},
        {"[PARK]", Park, 1000, XELO_SECTION_FULL},
        {"[DEEP_PROFILE]", DeepProfile, 5000, XELO_SECTION_FULL},
        {"[SHORT_PARK]", ShortPark, 100, XELO_SECTION_FULL},
        {"[ASCENT]", Ascent, 5000, XELO_SECTION_FULL},
    };
    for (const auto& c : cases) {
        // Builds a file of `events` events with times 0, 1, 2 and so on and the default pressure,
        // for the capacity helper to call with the counts it tries.
        auto file = [&](std::uint32_t events) {
            Bytes bytes(XELO_FORMAT_EXT_TRIG);
            bytes.tag(c.tag);
            for (std::uint32_t e = 0; e < events; ++e)
                event(bytes, e);
            return bytes;
        };
        // Failures inside the shared helper then name the section's tag.
        SCOPED_TRACE(c.tag);
        test::expectCapacityRule(_iRERUDODDecodeDataExtTrig, kExtTrigLayout, c.phase, c.capacity,
                                 XELO_EXT_TRIG_DECODED, c.overflow, file);
    }
}

// Raw pressures map as raw * 0.1 - 100: 1000 to 0.00, 11000 to 1000.00, 10999 to 999.90, 20000 to
// 1900.00, 13346 to 1234.60 and 999 to -0.10. The Short Park event at 21000 shows in neither the
// summary nor the CSV.
TEST(ExtTrigReport, EverySectionButShortParkEachProfileSectionOpeningWithRw) {
    Bytes bytes(XELO_FORMAT_EXT_TRIG);
    event(event(bytes.tag("[DESCENT]"), kMay15At8, 1000), kMay15At8 + 60, 1100);
    event(event(bytes.tag("[PARK]"), kMay15At8 + 3600, 11000), kMay15At8 + 7200, 10999);
    event(bytes.tag("[DEEP_PROFILE]"), kMay15At8 + 10800, 20000);
    event(bytes.tag("[SHORT_PARK]"), kMay15At8 + 10900, 21000);
    event(event(bytes.tag("[ASCENT](RW)"), kMay15At8 + 14400, 13346), kMay15At8 + 14460, 999);
    // Two 0x1A filler bytes end the data and add nothing to the report.
    bytes.fill(2, 0x1A);

    const test::CliRun r = test::decodeWithCli("F1234_042_ext_trig.hex", bytes.vec());
    EXPECT_EQ(r.run.status, 0);
    EXPECT_EQ(r.run.out,
              "Decoding result\n- Descent: 2\n- Park: 2\n- Deep profile: 1\n- Ascent: 2\n");
    ASSERT_TRUE(r.csv.has_value());
    // Descent, Deep profile and Ascent each open with an "(RW)" line while Park has none; lines
    // end in CRLF, and pressures print with two decimals.
    EXPECT_EQ(r.csv, "[DESCENT]\r\n(RW)\r\n"
                     "2020-05-15 08:00:00,0.00\r\n"
                     "2020-05-15 08:01:00,10.00\r\n"
                     "[PARK]\r\n"
                     "2020-05-15 09:00:00,1000.00\r\n"
                     "2020-05-15 10:00:00,999.90\r\n"
                     "[DEEP_PROFILE]\r\n(RW)\r\n"
                     "2020-05-15 11:00:00,1900.00\r\n"
                     "[ASCENT]\r\n(RW)\r\n"
                     "2020-05-15 12:00:00,1234.60\r\n"
                     "2020-05-15 12:01:00,-0.10\r\n");
}

// A file whose only section is Short Park counts as empty, yet an empty CSV is still written.
TEST(ExtTrigReport, ShortParkAloneGivesAnEmptyReport) {
    Bytes bytes(XELO_FORMAT_EXT_TRIG);
    event(event(bytes.tag("[SHORT_PARK]"), kMay15At8), kMay15At8 + 1);
    const test::CliRun r = test::decodeWithCli("F1234_042_ext_trig.hex", bytes.vec());
    EXPECT_EQ(r.run.status, 0);
    EXPECT_EQ(r.run.out, "The file is empty !\n");
    ASSERT_TRUE(r.csv.has_value());
    EXPECT_EQ(r.csv, "");
}

// Three failing files: an event in Surface, 100 Short Park events where that section holds 99, and
// data that end right after a phase tag.
TEST(ExtTrigReport, FailedDecodesAreReportedAsCorruptedAndWriteNoFile) {
    Bytes surface(XELO_FORMAT_EXT_TRIG);
    event(surface.tag("[SURFACE]"), 1);
    Bytes overflow(XELO_FORMAT_EXT_TRIG);
    overflow.tag("[SHORT_PARK]");
    for (int e = 0; e < 100; ++e)
        event(overflow, 1);
    Bytes tagOnly(XELO_FORMAT_EXT_TRIG);
    tagOnly.tag("[ASCENT]");
    for (const Bytes* bytes : {&surface, &overflow, &tagOnly})
        test::expectCorruptedAnswer("F1234_042_ext_trig.hex", bytes->vec());
}

} // namespace
} // namespace xelo
