// The decode loop and the tag helpers, run on a small sensor of the tests' own
// so that every framing rule is seen without any real sensor's layouts.
#include "framing/decode_loop.h"
#include "support/bytes_builder.h"
#include "support/result_area.h"
#include "support/sensor_run.h"

#include <gtest/gtest.h>

namespace xelo {
namespace {

using test::Bytes;
using test::Decoder;
using test::ExportRun;
using test::ResultArea;

// The one format code TinyRules knows; the unknown-format test starts its data with kFormat + 1
// instead.
constexpr std::uint8_t kFormat = 7;
// What a successful call of the decode loop returns under these rules, so a pass is told apart
// from the loop's own codes.
constexpr std::int32_t kTinySuccess = 42;

// Profile records: u16 step, u8 value (3 bytes). Park-like: u32 time, u8 value
// (5 bytes). SS (Ascent only): u8 value, time of the time base. AM_SD: only
// filler may follow. AM_MD: refused everywhere. AM in park-like phases: refused.
struct TinyRules {
    // The capacity tests below rely on this layout giving descent four slots and short park two.
    SensorBasics basics_{ResultLayout{6, {4, 3, 3, 2, 4, 1}}, kTinySuccess};
    const SensorBasics& basics() const { return basics_; }
    // Chooses per record how many bytes to read and where its time comes from. The checks run in
    // order, so the SS and mode refusals hold in every phase before the split between profile and
    // park-like phases.
    RecordPlan plan(std::uint8_t, std::uint8_t mode, std::uint8_t phase) const {
        if (mode == SS)
            return phase == Ascent ? RecordPlan::record(1, RecordTime::TimeBase)
                                   : RecordPlan::refuse();
        // AM_SD has no record layout: the tests show that filler after it ends the call with
        // success and any other byte is a framing error.
        if (mode == AM_SD) return RecordPlan::endIfFiller();
        if (mode == AM_MD) return RecordPlan::refuse();
        if (!isProfilePhase(phase)) {
            // In park-like phases only AM is refused; every other mode reads a 5-byte record that
            // carries its own absolute time.
            if (mode == AM) return RecordPlan::refuse();
            return basics_.everyPhaseTagSetsRW ? RecordPlan::record(5, RecordTime::Absolute)
                                               : RecordPlan::record(5, RecordTime::Absolute);
        }
        // Without a time base, profile phases read the same 5-byte absolute records as park-like
        // ones, straight after the tag.
        if (!basics_.timeBase) return RecordPlan::record(5, RecordTime::Absolute);
        return RecordPlan::record(3, RecordTime::Step);
    }
    // As the unknown-format test shows, a record's slot is already counted when the format is
    // refused.
    bool knowsFormat(std::uint8_t formatCode) const { return formatCode == kFormat; }
    void fill(const Record& record, std::uint8_t* slot) const {
        // The record's last byte is its value; valueOf reads it back from byte 5 of the slot.
        slot[5] = record.bytes[record.size - 1];
    }
};

// TinyRules must meet the whole contract, or none of the tests below would compile.
static_assert(SensorRules<TinyRules>);

// Rules that each miss one duty of the contract are refused by it.
struct NoBasics {
    // Has plan, knowsFormat and fill, but no basics() member.
    RecordPlan plan(std::uint8_t, std::uint8_t, std::uint8_t) const { return {}; }
    bool knowsFormat(std::uint8_t) const { return true; }
    void fill(const Record&, std::uint8_t*) const {}
};
struct NoFill : TinyRules {
    // A fill with no parameters hides the inherited fill(const Record&, std::uint8_t*), so NoFill
    // no longer fills records.
    void fill() const {}
};
struct PlanOfWrongType : TinyRules {
    // Hides the inherited plan the same way, returning int instead of RecordPlan.
    int plan(std::uint8_t, std::uint8_t, std::uint8_t) const { return 0; }
};
// Each broken type fails the one narrow concept it breaks and, through it, SensorRules.
static_assert(!HasSensorBasics<NoBasics> && !SensorRules<NoBasics>);
static_assert(!FillsRecords<NoFill> && !SensorRules<NoFill>);
static_assert(!PlansRecords<PlanOfWrongType> && !SensorRules<PlanOfWrongType>);

class DecodeLoop : public ::testing::Test {
  protected:
    ModuleState state;
    TinyRules rules;
    // Copied once at construction; tests that change rules afterwards change only the time-base
    // flags, never the layout.
    ResultLayout layout = rules.basics().layout;

    // The decode loop on the fixture's state and rules.
    Decoder loop() {
        // Every Decoder call runs the loop on the fixture's current state and rules through this.
        // Changes made in a test body before decoding are therefore seen, and phase and mode
        // persist from call to call.
        return Decoder(
            Decoder::Call([this](void* result, const std::uint8_t* data, std::int32_t length) {
                return runDecodeLoop(state, rules, result, data, length);
            }));
    }
    // One decode of the bytes; ExportRun keeps the return code and the result area for inspection.
    ExportRun decode(const Bytes& bytes) { return ExportRun(loop(), layout, bytes); }
    std::uint8_t valueOf(ExportRun& d, int phase, int i) { return d.sample(phase, i)[5]; }
};

TEST_F(DecodeLoop, NullResultIsRefusedBeforeAnythingElse) {
    const Bytes bytes = Bytes(kFormat).tag("[DESCENT](AM)").u32(0).u16(1).u8(9);
    state.CurrentPhase = Park;
    // The data start with a descent tag, yet the null result is refused with kNoResultArea and the
    // phase stays Park, so none of the data was read.
    EXPECT_EQ(loop()(nullptr, bytes.data(), bytes.size()), kNoResultArea);
    EXPECT_EQ(state.CurrentPhase, Park);
}

TEST_F(DecodeLoop, TooShortDataIsAFramingErrorWithCountsReset) {
    // Empty data and a lone format byte are both too short, and every phase count is still reset
    // to zero.
    for (const Bytes& bytes : {Bytes(), Bytes(kFormat)}) {
        ExportRun d = decode(bytes);
        EXPECT_EQ(d.code, kFramingError);
        for (int phase = 0; phase < 6; ++phase)
            EXPECT_EQ(d.count(phase), 0);
    }
    ExportRun run(loop(), layout);
    // A negative length is refused the same way.
    EXPECT_EQ(run.call(Bytes(kFormat).data(), -5), kFramingError);
}

TEST_F(DecodeLoop, ProfileRecordsAddTheirStepToTheTimeBase) {
    auto d = decode(Bytes(kFormat)
                        .tag("[DESCENT](AM)")
                        .u32(1000)
                        .u16(10)
                        .u8(1)
                        .u16(20)
                        .u8(2)
                        .tag("(DW)")
                        .u32(5000)
                        .u16(1)
                        .u8(3));
    ASSERT_EQ(d.code, kTinySuccess);
    ASSERT_EQ(d.area.count(layout, Descent), 3);
    // The time base is 1000 and steps accumulate on the running time: 1000 + 10 = 1010, then 1010
    // + 20 = 1030. The (DW) tag reads a new time base, 5000, so its record with step 1 gets 5001.
    EXPECT_EQ(d.time(Descent, 0), 1010u);
    EXPECT_EQ(d.time(Descent, 1), 1030u);
    EXPECT_EQ(d.time(Descent, 2), 5001u);
    EXPECT_EQ(d.kind(Descent, 0), AM);
    EXPECT_EQ(d.kind(Descent, 2), DW);
    EXPECT_EQ(valueOf(d, Descent, 2), 3);
}

TEST_F(DecodeLoop, ParkLikeRecordsCarryTheirTimeAndKindRwEvenAfterDw) {
    // In Park each 5-byte record carries its own u32 time, so 777 and 778 are stored as given; no
    // time base is read after (DW).
    auto d = decode(Bytes(kFormat).tag("[PARK]").u32(777).u8(1).tag("(DW)").u32(778).u8(2));
    ASSERT_EQ(d.code, kTinySuccess);
    ASSERT_EQ(d.area.count(layout, Park), 2);
    EXPECT_EQ(d.time(Park, 0), 777u);
    EXPECT_EQ(d.time(Park, 1), 778u);
    // The record's kind stays RW even though the mode tag was read and the state's mode is DW.
    EXPECT_EQ(d.kind(Park, 1), RW);
    EXPECT_EQ(state.CurrentMode, DW);
}

TEST_F(DecodeLoop, TimeBaseRecordsAllTakeTheTimeBase) {
    // SS in Ascent: the u32 900 is a time base, and each following byte is a one-byte record
    // stamped with it.
    auto d = decode(Bytes(kFormat).tag("[ASCENT](SS)").u32(900).u8(1).u8(2).u8(3));
    ASSERT_EQ(d.code, kTinySuccess);
    ASSERT_EQ(d.area.count(layout, Ascent), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(d.time(Ascent, i), 900u);
        EXPECT_EQ(d.kind(Ascent, i), SS);
    }
}

TEST_F(DecodeLoop, PhaseTagRightAfterPhaseTagLeavesThePhaseEmpty) {
    // Descent stays empty because the next tag follows at once; the park record then lands in
    // Park.
    auto d = decode(Bytes(kFormat).tag("[DESCENT][PARK]").u32(5).u8(1));
    EXPECT_EQ(d.code, kTinySuccess);
    EXPECT_EQ(d.area.count(layout, Descent), 0);
    EXPECT_EQ(d.area.count(layout, Park), 1);
}

TEST_F(DecodeLoop, DataEndingRightAfterAProfilePhaseTagIsAFramingError) {
    // A profile phase tag must be followed by more data; the park record already stored does not
    // rescue the call.
    auto d = decode(Bytes(kFormat).tag("[PARK]").u32(5).u8(1).tag("[ASCENT]"));
    EXPECT_EQ(d.code, kFramingError);
    EXPECT_EQ(d.area.count(layout, Park), 1);
}

TEST_F(DecodeLoop, TrailingFillerEndsTheDecodeButFillerBeforeDataIsRecordData) {
    // Three 0x1A bytes at the very end are filler and end the decode with one record.
    auto ok = decode(Bytes(kFormat).tag("[DESCENT](AM)").u32(0).u16(1).u8(9).fill(3, 0x1A));
    EXPECT_EQ(ok.code, kTinySuccess);
    EXPECT_EQ(ok.area.count(layout, Descent), 1);

    auto more = decode(
        Bytes(kFormat).tag("[DESCENT](AM)").u32(0).u16(1).u8(9).fill(3, 0x1A).raw({0, 0, 7}));
    EXPECT_EQ(more.code, kTinySuccess);
    ASSERT_EQ(more.area.count(layout, Descent), 3);
    EXPECT_EQ(valueOf(more, Descent, 1), 0x1A);
    EXPECT_EQ(valueOf(more, Descent, 2), 7);
}

TEST_F(DecodeLoop, LongestModeTagWins) {
    // Each case pairs the longest tag with the mode it must set; shorter tags that begin it, such
    // as "(AM)" inside "(AM)(SD)(MD)", must not win.
    const struct {
        const char* tag;
        std::uint8_t mode;
    } cases[] = {{"(AM)(SD)(MD)", AM_SD_MD},
                 {"(AM)(MD)", AM_MD},
                 {"(AM)(SD)", AM_SD},
                 {"(AM)", AM},
                 {"(RW)", RW},
                 {"(DW)", DW},
                 {"(SS)", SS}};
    for (const auto& c : cases) {
        // The return code is ignored: with no bytes after the tag only the mode read matters, and
        // each case overwrites the mode left by the one before.
        decode(Bytes(kFormat).tag("[PARK]").tag(c.tag));
        EXPECT_EQ(state.CurrentMode, c.mode) << c.tag;
    }
}

TEST_F(DecodeLoop, TagsAreRecognisedOnlyWhenAllTheirBytesArePresent) {
    // A tag cut before its closing bracket is not recognised at all.
    EXPECT_EQ(decode(Bytes(kFormat).tag("[PARK")).code, kFramingError);
    EXPECT_EQ(decode(Bytes(kFormat).tag("(AM)(SD)(M")).code, kFramingError);
    EXPECT_EQ(state.CurrentMode, AM_SD); // the complete "(AM)(SD)" prefix was read
}

TEST_F(DecodeLoop, CapacityRuleLeavesTheLastSlotUnwritten) {
    // Short park holds 2 slots: one record fits, the second overflows.
    auto one = decode(Bytes(kFormat).tag("[SHORT_PARK]").u32(1).u8(1));
    // Short park has capacity 2, and the first record goes into slot 0.
    EXPECT_EQ(one.code, kTinySuccess);
    auto two = decode(Bytes(kFormat).tag("[SHORT_PARK]").u32(1).u8(1).u32(2).u8(2));
    // The second record reaches slot 1, the last one. The count becomes 2, but the slot keeps the
    // area's fill pattern and the call ends with kOtherSectionFull.
    EXPECT_EQ(two.code, kOtherSectionFull);
    EXPECT_EQ(two.area.count(layout, ShortPark), 2);
    EXPECT_EQ(two.area.sample(layout, ShortPark, 1)[0], ResultArea::kPattern);

    auto descent = decode(Bytes(kFormat).tag("[DESCENT](RW)").u32(0).repeat(4, {1, 0, 5}));
    // Descent holds four slots: three records are stored, and the fourth reaches the last slot,
    // giving kDescentFull with a count of 4 and slot 3 unwritten.
    EXPECT_EQ(descent.code, kDescentFull);
    EXPECT_EQ(descent.area.count(layout, Descent), 4);
    EXPECT_EQ(descent.area.sample(layout, Descent, 3)[0], ResultArea::kPattern);
}

TEST_F(DecodeLoop, UnknownFormatFailsAtTheFirstRecordAfterTheCapacityRule) {
    // The data start with format 8, which TinyRules does not know.
    Bytes bytes(kFormat + 1);
    bytes.tag("[DESCENT](AM)").u32(0).u16(1).u8(9);
    auto d = decode(bytes);
    EXPECT_EQ(d.code, kFramingError);
    // The record is counted before its format is refused, so the count is 1 while its slot stays
    // unwritten.
    EXPECT_EQ(d.area.count(layout, Descent), 1);
    EXPECT_EQ(d.area.sample(layout, Descent, 0)[0], ResultArea::kPattern);
}

TEST_F(DecodeLoop, RefusedModesAndPhasesAreFramingErrors) {
    // The plan refuses AM in a park-like phase, SS outside Ascent and AM_MD in any phase; a first
    // byte that opens no tag is refused too.
    EXPECT_EQ(decode(Bytes(kFormat).tag("[PARK](AM)").u32(1).u8(1)).code, kFramingError);
    EXPECT_EQ(decode(Bytes(kFormat).tag("[DESCENT](SS)").u32(1).u8(1)).code, kFramingError);
    EXPECT_EQ(decode(Bytes(kFormat).tag("[DESCENT](AM)(MD)").u32(1).u8(1)).code, kFramingError);
    EXPECT_EQ(decode(Bytes(kFormat).u8(0x41)).code, kFramingError); // no tag at all
}

TEST_F(DecodeLoop, ModesWithoutLayoutEndWithSuccessOnlyBeforeFiller) {
    // After an AM_SD time base only filler may follow, and 0x1A filler ends the call with success.
    EXPECT_EQ(decode(Bytes(kFormat).tag("[DESCENT](AM)(SD)").u32(1).fill(4, 0x1A)).code,
              kTinySuccess);
    // A byte other than filler after AM_SD is a framing error.
    EXPECT_EQ(decode(Bytes(kFormat).tag("[DESCENT](AM)(SD)").u32(1).u8(0x1B)).code, kFramingError);
    auto next =
        decode(Bytes(kFormat).tag("[DESCENT](AM)(SD)").u32(1).tag("(AM)").u32(0).u16(1).u8(2));
    EXPECT_EQ(next.code, kTinySuccess);
    EXPECT_EQ(next.area.count(layout, Descent), 1);
}

// Where the data end early, nothing is invented: the call ends with the
// success code when it stored a record, else with a framing error.
TEST_F(DecodeLoop, EndOfDataNeverStoresAnIncompleteRecord) {
    // One stored descent record. Each tail is decoded after the format byte alone and again after
    // this record. Only a cut refused record and a bare profile phase tag still fail once a record
    // is stored.
    const Bytes stored = Bytes(kFormat).tag("[DESCENT](AM)").u32(0).u16(1).u8(9);
    const struct {
        const char* what;
        Bytes tail;
        std::int32_t codeAlone; // without a record before
        std::int32_t codeAfterRecord;
    } cases[] = {
        {"right after a profile mode tag", Bytes().tag("[ASCENT](AM)"), kFramingError,
         kTinySuccess},
        {"inside a time base", Bytes().tag("[ASCENT](AM)").raw({1, 2}), kFramingError,
         kTinySuccess},
        {"right after a time base", Bytes().tag("[ASCENT](AM)").u32(7), kFramingError,
         kTinySuccess},
        {"right after a park-like tag", Bytes().tag("[SURFACE]"), kFramingError, kTinySuccess},
        {"inside an accepted record", Bytes().tag("[ASCENT](AM)").u32(7).raw({1, 0}), kFramingError,
         kTinySuccess},
        {"inside a park record", Bytes().tag("[PARK]").raw({1, 2, 3, 4}), kFramingError,
         kTinySuccess},
        {"inside a refused record", Bytes().tag("[PARK](AM)").raw({1, 2}), kFramingError,
         kFramingError},
        {"right after a profile phase tag", Bytes().tag("[ASCENT]"), kFramingError, kFramingError},
    };
    for (const auto& c : cases) {
        // Alone, the tail follows just the format byte.
        auto alone = decode(Bytes(kFormat).raw(c.tail.vec()));
        EXPECT_EQ(alone.code, c.codeAlone) << c.what;
        auto after = decode(Bytes(stored).raw(c.tail.vec()));
        EXPECT_EQ(after.code, c.codeAfterRecord) << c.what;
        // Whatever the tail, only the stored descent record is counted; no part of a tail adds a
        // slot in any phase.
        EXPECT_EQ(after.area.count(layout, Descent), 1) << c.what;
        for (int phase = 1; phase < 6; ++phase)
            EXPECT_EQ(after.area.count(layout, phase), 0) << c.what;
    }
}

TEST_F(DecodeLoop, EndOfDataIsCheckedBeforeTheCapacityRule) {
    // Short park is full after one record; a second, cut short, is not an overflow.
    auto d = decode(Bytes(kFormat).tag("[SHORT_PARK]").u32(1).u8(1).raw({2, 0}));
    EXPECT_EQ(d.code, kTinySuccess);
    EXPECT_EQ(d.area.count(layout, ShortPark), 1);
}

TEST_F(DecodeLoop, PhaseAndModeCarryOverToTheNextCall) {
    // The first call leaves the phase at Ascent and the mode at AM.
    decode(Bytes(kFormat).tag("[PARK]").u32(1).u8(1).tag("[ASCENT](AM)").u32(0).u16(1).u8(1));
    EXPECT_EQ(state.CurrentPhase, Ascent);
    // The second call starts with only a mode tag, so it stays in Ascent, where time base 100 plus
    // step 1 gives 101. Park, filled by the first call, counts 0 because counts belong to each
    // call.
    auto second = decode(Bytes(kFormat).tag("(RW)").u32(100).u16(1).u8(5));
    EXPECT_EQ(second.code, kTinySuccess);
    EXPECT_EQ(second.area.count(layout, Ascent), 1);
    EXPECT_EQ(second.area.count(layout, Park), 0);
    EXPECT_EQ(second.time(Ascent, 0), 101u);
}

TEST_F(DecodeLoop, CountsRestartAfterAFailedCall) {
    auto failed = decode(Bytes(kFormat).tag("[DESCENT](RW)").u32(0).repeat(4, {1, 0, 5}));
    ASSERT_EQ(failed.code, kDescentFull);
    const Bytes next = Bytes(kFormat).tag("[DESCENT](RW)").u32(0).u16(1).u8(1);
    // The same ExportRun decodes again after the overflow, and descent counts 1 rather than 5.
    EXPECT_EQ(failed.decode(next), kTinySuccess);
    EXPECT_EQ(failed.count(Descent), 1);
}

TEST_F(DecodeLoop, DecodersWithoutTimeBaseReadRecordsRightAfterTheModeTag) {
    // Changed after construction; the loop still sees it because the fixture's call reads rules at
    // each decode.
    rules.basics_.timeBase = false;
    rules.basics_.everyPhaseTagSetsRW = true;
    // [DESCENT] has no mode tag: the phase tag sets RW and the 5-byte record follows at once with
    // absolute time 100. (AM) then sets the mode for ascent's record at time 90.
    auto d =
        decode(Bytes(kFormat).tag("[DESCENT]").u32(100).u8(1).tag("[ASCENT](AM)").u32(90).u8(2));
    ASSERT_EQ(d.code, kTinySuccess);
    EXPECT_EQ(d.time(Descent, 0), 100u);
    EXPECT_EQ(d.kind(Descent, 0), RW);
    EXPECT_EQ(d.time(Ascent, 0), 90u);
    EXPECT_EQ(d.kind(Ascent, 0), AM);
    // Even without a time base, data that end right after a profile phase tag are a framing error.
    EXPECT_EQ(decode(Bytes(kFormat).tag("[DESCENT]")).code, kFramingError);
}

TEST(TagHelpers, MatchOnlyCompleteTagsAndChangeStateOnlyWhenReading) {
    ModuleState state;
    // "[DEEP_PROFILE]" is 14 bytes and "(AM)(MD)" is 8, so the tags end at p + 14 and p + 22, with
    // 23 bytes in all.
    const std::string text = "[DEEP_PROFILE](AM)(MD)x";
    const auto* p = reinterpret_cast<const std::uint8_t*>(text.data());
    state.RemainingBytes = static_cast<std::int32_t>(text.size());
    // Skip returns the end of the tag but leaves the phase at Descent and RemainingBytes
    // unchanged.
    EXPECT_EQ(SkipPhaseTag(state, p), p + 14);
    EXPECT_EQ(state.CurrentPhase, Descent);
    EXPECT_EQ(ReadPhaseTag(state, p), p + 14);
    EXPECT_EQ(state.CurrentPhase, DeepProfile);
    // Only Read consumed the 14 bytes; had Skip counted them as well, 28 would be missing.
    EXPECT_EQ(state.RemainingBytes, static_cast<std::int32_t>(text.size()) - 14);
    EXPECT_EQ(SkipModeTag(state, p + 14), p + 22);
    EXPECT_EQ(ReadModeTag(state, p + 14), p + 22);
    EXPECT_EQ(state.CurrentMode, AM_MD);
    // "x" opens no mode tag, and a null pointer yields null.
    EXPECT_EQ(ReadModeTag(state, p + 22), nullptr);
    EXPECT_EQ(ReadPhaseTag(state, nullptr), nullptr);
    state.RemainingBytes = 5; // "[PARK]" needs 6
    const std::string park = "[PARK]";
    EXPECT_EQ(SkipPhaseTag(state, reinterpret_cast<const std::uint8_t*>(park.data())), nullptr);
    const std::string lower = "[park]";
    state.RemainingBytes = 6;
    // Tags are matched with their exact case.
    EXPECT_EQ(SkipPhaseTag(state, reinterpret_cast<const std::uint8_t*>(lower.data())), nullptr);
}

} // namespace
} // namespace xelo
