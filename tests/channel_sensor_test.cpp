// Decoder behaviour shared by every variant of the multi-channel sensors
// (OCR, ECO, ECOv2); each sensor's test file instantiates these for its
// variants. Every fixture opens with a phase tag: phase and mode carry over
// from one call of an export to the next. The tests that set up or look at
// that state run the decoder on a module state of their own.
#include "support/channel_sensor.h"

#include <bit>

namespace xelo::test {
namespace {

// Every profile fixture adds its step values to this base, so expected times are written as
// kTimeBase plus the sum of the steps; park-like records take it as their own stored time.
constexpr std::uint32_t kTimeBase = 1589529600; // 2020-05-15 08:00:00

// Indexed by a mode value (kModeTag[mode]), so its order must match the mode constants from SS
// through DW; "(AM)(SD)" is the tag for AM_SD, and so on.
const std::string_view kModeTag[] = {"(SS)",     "(RW)",         "(AM)", "(AM)(SD)",
                                     "(AM)(MD)", "(AM)(SD)(MD)", "(DW)"};
// Indexed by phase number, in the same order as PhaseCounts, kChannelCapacity and the loops over
// phases 0 to 5 below.
const std::string_view kPhaseTag[] = {"[DESCENT]",    "[PARK]",   "[DEEP_PROFILE]",
                                      "[SHORT_PARK]", "[ASCENT]", "[SURFACE]"};
// The phases whose records add a step to a time base; paired with the six modes by m % 3, so each
// profile phase meets two different modes.
constexpr int kProfilePhases[] = {Descent, DeepProfile, Ascent};
// The phases whose records carry their own absolute time and need no time base after the tag.
constexpr int kParkPhases[] = {Park, ShortPark, Surface};

// Checks that the size table, the area layout and the record builders agree; the other fixtures
// trust the builders, so a mismatch here explains failures there.
TEST_P(ChannelDecoder, RecordsAreBuiltWithTheLengthsOfTheTables) {
    const ChannelCase& c = variant();
    // RW and AM records have the same length, the first entry; entries 1 to 3 are the SD, MD and
    // SD+MD lengths and entry 4 is the park record.
    EXPECT_EQ(profileRecordSize(c, RW), c.recordSizes[0]);
    EXPECT_EQ(profileRecordSize(c, AM), c.recordSizes[0]);
    EXPECT_EQ(profileRecordSize(c, AM_SD), c.recordSizes[1]);
    EXPECT_EQ(profileRecordSize(c, AM_MD), c.recordSizes[2]);
    EXPECT_EQ(profileRecordSize(c, AM_SD_MD), c.recordSizes[3]);
    EXPECT_EQ(parkRecordSize(c), c.recordSizes[4]);
    for (int phase = 0; phase < kPhaseCount; ++phase)
        EXPECT_EQ(c.layout().countOffset(phase), c.countAt[phase]) << phase;
    EXPECT_EQ(c.layout().size(), c.areaSize);
    const ChannelValues v = distinctValues(c, 0);
    // Each builder's output must be exactly as long as the decoder's size function says, or later
    // records would be read from the wrong offset.
    for (std::uint8_t mode : {RW, AM_SD, AM_MD, AM_SD_MD}) {
        Bytes bytes;
        appendProfileRecord(bytes, c, mode, 1, v);
        EXPECT_EQ(bytes.size(), profileRecordSize(c, mode));
    }
    Bytes park;
    appendParkRecord(park, c, 1, v);
    EXPECT_EQ(park.size(), parkRecordSize(c));
}

// Two records per mode: the second is read only where the first ends, so a
// wrong record length shows in the second sample's values.
TEST_P(ChannelDecoder, ProfileRecordsFillTheBlocksOfTheirModeAndAddTheirSteps) {
    const ChannelCase& c = variant();
    const std::uint8_t modes[] = {RW, AM, AM_SD, AM_MD, AM_SD_MD, DW};
    for (int m = 0; m < 6; ++m) {
        const std::uint8_t mode = modes[m];
        // Pairs RW with Descent, AM with DeepProfile, AM_SD with Ascent, AM_MD with Descent,
        // AM_SD_MD with DeepProfile and DW with Ascent.
        const int phase = kProfilePhases[m % 3];
        SCOPED_TRACE(kModeTag[mode]);
        const ChannelValues first = distinctValues(c, 0);
        const ChannelValues second = distinctValues(c, 1);
        Bytes bytes = start();
        // Phase tag, then mode tag, then the u32 time base from which the steps count.
        bytes.tag(kPhaseTag[phase]).tag(kModeTag[mode]).u32(1000);
        appendProfileRecord(bytes, c, mode, 10, first);
        // Steps accumulate: the first sample is 1000 + 10 = 1010 and the second is 1010 + 20 =
        // 1030, not 1000 + 20.
        appendProfileRecord(bytes, c, mode, 20, second);

        auto d = decode(bytes);
        EXPECT_EQ(d.code, c.successCode);
        EXPECT_EQ(countsOf(d.area, c), onlyIn(phase, 2));
        // The fifth argument is the kind stored in the sample; the seventh is the mode whose
        // blocks are compared.
        expectSample(d.area, c, phase, 0, mode, 1010, mode, first);
        expectSample(d.area, c, phase, 1, mode, 1030, mode, second);
        // The slot after the two samples still holds the area's fill pattern, so the decoder wrote
        // no third sample.
        EXPECT_EQ(d.area.u8(c.sampleAt(phase, 2)), ResultArea::kPattern);
    }
}

TEST_P(ChannelDecoder, ParkLikeRecordsCarryTheirOwnTimeAndKindRwAlsoAfterDw) {
    const ChannelCase& c = variant();
    for (int phase : kParkPhases) {
        SCOPED_TRACE(kPhaseTag[phase]);
        const ChannelValues first = distinctValues(c, 2);
        const ChannelValues second = distinctValues(c, 3);
        Bytes bytes = start();
        bytes.tag(kPhaseTag[phase]);
        // A park-like record stores its own time unchanged; no time base is read after a park-like
        // phase tag.
        appendParkRecord(bytes, c, 0x5EBE4C01, first);
        // A "(DW)" tag inside a park-like phase is accepted: the records after it are still stored
        // as kind RW, but the module's mode becomes DW.
        bytes.tag("(DW)");
        // The largest u32 time is stored as it stands, with no wrap or adjustment.
        appendParkRecord(bytes, c, 0xFFFFFFFF, second);
        ModuleState state;
        auto d = decode(bytes, state);
        EXPECT_EQ(d.code, c.successCode);
        EXPECT_EQ(countsOf(d.area, c), onlyIn(phase, 2));
        expectSample(d.area, c, phase, 0, RW, 0x5EBE4C01, RW, first);
        expectSample(d.area, c, phase, 1, RW, 0xFFFFFFFF, RW, second);
        EXPECT_EQ(state.CurrentMode, DW);
    }
}

TEST_P(ChannelDecoder, RwAfterAParkLikePhaseTagAndModesOfEarlierSectionsGoOn) {
    // A whole cycle in one call: the times restart from each time base, the
    // park-like phase tag sets RW by itself.
    const ChannelCase& c = variant();
    const ChannelValues v = distinctValues(c, 4);
    Bytes bytes = start();
    // Each time base resets the running time: 100 + 1 = 101 here, then 200 + 2 = 202 and 202 + 3 =
    // 205 for the "(AM)" section.
    bytes.tag("[DESCENT](AM)(SD)").u32(100);
    appendProfileRecord(bytes, c, AM_SD, 1, v);
    // A mode tag without a phase tag keeps the current phase, so these samples are also Descent
    // samples.
    bytes.tag("(AM)").u32(200);
    appendProfileRecord(bytes, c, AM, 2, v);
    appendProfileRecord(bytes, c, AM, 3, v);
    bytes.tag("[PARK]");
    appendParkRecord(bytes, c, 300, v);
    // DW under a profile phase is a profile mode with a time base: 400 + 4 = 404.
    bytes.tag("[DEEP_PROFILE](DW)").u32(400);
    appendProfileRecord(bytes, c, DW, 4, v);
    bytes.tag("[SHORT_PARK]");
    appendParkRecord(bytes, c, 500, v);
    bytes.tag("[ASCENT](AM)(SD)(MD)").u32(600);
    appendProfileRecord(bytes, c, AM_SD_MD, 5, v);
    bytes.tag("[SURFACE]");
    appendParkRecord(bytes, c, 700, v);
    // Trailing filler after the last record ends the call with success.
    bytes.fill(3, 0x1A);

    ModuleState state;
    auto d = decode(bytes, state);
    ASSERT_EQ(d.code, c.successCode);
    // All three Descent samples share one section, from two time bases and two modes.
    EXPECT_EQ(countsOf(d.area, c), (PhaseCounts{3, 1, 1, 1, 1, 1}));
    expectSample(d.area, c, Descent, 0, AM_SD, 101, AM_SD, v);
    expectSample(d.area, c, Descent, 1, AM, 202, AM, v);
    expectSample(d.area, c, Descent, 2, AM, 205, AM, v);
    expectSample(d.area, c, Park, 0, RW, 300, RW, v);
    expectSample(d.area, c, DeepProfile, 0, DW, 404, DW, v);
    expectSample(d.area, c, ShortPark, 0, RW, 500, RW, v);
    expectSample(d.area, c, Ascent, 0, AM_SD_MD, 605, AM_SD_MD, v);
    expectSample(d.area, c, Surface, 0, RW, 700, RW, v);
    // Both end-of-call values are read from the caller's ModuleState, which the decode updated.
    EXPECT_EQ(state.CurrentPhase, Surface);
    EXPECT_EQ(state.CurrentMode, RW);
}

// The decoded pressure is raw * 0.1 - 100: 1234 gives 123.4 - 100 = 23.4, 0 gives -100 and 65535
// gives 6553.5 - 100 = 6453.5.
TEST_P(ChannelDecoder, PressuresAreRawTimesATenthMinusAHundred) {
    const ChannelCase& c = variant();
    const struct {
        std::uint16_t raw;
        float pressure;
    } cases[] = {{1000, 0.0f}, {0, -100.0f}, {65535, 6453.5f}, {1234, 23.4f},
                 {1, -99.9f},  {999, -0.1f}, {1001, 0.1f}};
    for (const auto& k : cases) {
        ChannelValues v = distinctValues(c, 5);
        // Pressure and median pressure get the same raw value, so both fields are checked against
        // one expected float.
        v.pressure = k.raw;
        v.medianPressure = k.raw;
        Bytes bytes = start();
        bytes.tag("[ASCENT](AM)(MD)").u32(kTimeBase);
        appendProfileRecord(bytes, c, AM_MD, 1, v);
        auto d = decode(bytes);
        ASSERT_EQ(d.code, c.successCode);
        const std::uint32_t at = c.sampleAt(Ascent, 0);
        // Bit for bit: raw 1000 is +0.0, not a tiny remainder or -0.0.
        EXPECT_EQ(d.area.u32(at + 5), std::bit_cast<std::uint32_t>(k.pressure)) << k.raw;
        EXPECT_EQ(d.area.u32(at + c.medianPressureAt), std::bit_cast<std::uint32_t>(k.pressure))
            << k.raw;
    }
}

TEST_P(ChannelDecoder, ReadingsAreCopiedBitForBit) {
    const ChannelCase& c = variant();
    // Sign bit only, all ones, the largest positive value, low 16-bit values and zero: no
    // conversion may change any of them.
    const std::uint32_t patterns[] = {0xFFFFFFFF, 0x80000000, 0x7FFFFFFF, 0x00008000,
                                      0x0000FFFE, 0x000000C8, 0};
    for (std::uint32_t pattern : patterns) {
        ChannelValues v = distinctValues(c, 6);
        // All three blocks get the pattern, so the SD and median blocks of AM_SD_MD are checked as
        // well as the plain readings.
        for (auto* block : {&v.channel, &v.channelSd, &v.medianChannel})
            for (std::uint32_t& value : *block)
                value = pattern;
        Bytes bytes = start();
        bytes.tag("[DESCENT](AM)(SD)(MD)").u32(kTimeBase);
        appendProfileRecord(bytes, c, AM_SD_MD, 1, v);
        bytes.tag("[PARK]");
        appendParkRecord(bytes, c, kTimeBase, v);
        auto d = decode(bytes);
        ASSERT_EQ(d.code, c.successCode);
        expectSample(d.area, c, Descent, 0, AM_SD_MD, kTimeBase + 1, AM_SD_MD, v);
        // The park record of the same values yields an RW sample with its own time, not kTimeBase
        // + 1.
        expectSample(d.area, c, Park, 0, RW, kTimeBase, RW, v);
    }
}

// Only RW and DW are valid after a park-like phase tag; any AM mode is a framing error, and the
// phase's count stays zero.
TEST_P(ChannelDecoder, AmModesInParkLikePhasesAreFramingErrors) {
    const ChannelCase& c = variant();
    for (int phase : kParkPhases) {
        for (std::uint8_t mode : {AM, AM_SD, AM_MD, AM_SD_MD}) {
            SCOPED_TRACE(::testing::Message() << kPhaseTag[phase] << kModeTag[mode]);
            Bytes bytes = start();
            bytes.tag(kPhaseTag[phase]).tag(kModeTag[mode]);
            appendParkRecord(bytes, c, kTimeBase, distinctValues(c, 7));
            auto d = decode(bytes);
            EXPECT_EQ(d.code, XELO_FRAMING_ERROR);
            EXPECT_EQ(d.area.u16(c.countAt[phase]), 0);
        }
    }
}

TEST_P(ChannelDecoder, SsSectionsDecodeNothing) {
    const ChannelCase& c = variant();
    const ChannelValues v = distinctValues(c, 8);
    // Some variants end the call with success on filler after an SS section; the others call it a
    // framing error. The expected codes below follow that flag.
    const std::int32_t fillerOnly = c.ssEndsIfFiller ? c.successCode : XELO_FRAMING_ERROR;

    // The time base of "(SS)" followed by a phase tag: nothing under SS, the
    // decode goes on.
    Bytes next = start();
    // Under a profile phase, SS still takes a time base; the Surface tag right after it resumes
    // decoding, and its record keeps its own time.
    next.tag("[ASCENT](SS)").u32(kTimeBase).tag("[SURFACE]");
    appendParkRecord(next, c, kTimeBase + 60, v);
    auto goesOn = decode(next);
    EXPECT_EQ(goesOn.code, c.successCode);
    EXPECT_EQ(countsOf(goesOn.area, c), onlyIn(Surface, 1));
    expectSample(goesOn.area, c, Surface, 0, RW, kTimeBase + 60, RW, v);

    const struct {
        const char* what;
        Bytes tail;
        std::int32_t code;
    } cases[] = {
        {"record bytes", Bytes().tag("[ASCENT](SS)").u32(kTimeBase).u16(1).u16(1000),
         XELO_FRAMING_ERROR},
        {"one byte", Bytes().tag("[ASCENT](SS)").u32(kTimeBase).u8(0), XELO_FRAMING_ERROR},
        {"filler only", Bytes().tag("[ASCENT](SS)").u32(kTimeBase).fill(5, 0x1A), fillerOnly},
        {"filler, then a byte", Bytes().tag("[ASCENT](SS)").u32(kTimeBase).fill(5, 0x1A).u8(0),
         XELO_FRAMING_ERROR},
        {"park-like record bytes", Bytes().tag("[PARK](SS)").u32(kTimeBase).u16(1000),
         XELO_FRAMING_ERROR},
        {"park-like filler only", Bytes().tag("[PARK](SS)").fill(2, 0x1A), fillerOnly},
        // The data end where an SS record would begin: the end-of-data check
        // of a sensor that decodes nothing under SS ends the call at once,
        // even though nothing was stored.
        {"nothing after the time base", Bytes().tag("[ASCENT](SS)").u32(kTimeBase), fillerOnly},
        {"park-like, nothing after the tag", Bytes().tag("[PARK](SS)"), fillerOnly},
    };
    for (const auto& k : cases) {
        // Each tail follows a fresh FormatCode byte from start(), so every case starts from a new
        // call.
        auto d = decode(Bytes(start()).raw(k.tail.vec()));
        EXPECT_EQ(d.code, k.code) << k.what;
        // Even the cases that end with success store nothing.
        EXPECT_EQ(countsOf(d.area, c), PhaseCounts{}) << k.what;
    }

    // After a stored record, an SS section followed by filler ends the call
    // as the sensor handles SS; one that ends at once ends with success.
    Bytes stored = start();
    stored.tag("[DESCENT](AM)").u32(kTimeBase);
    appendProfileRecord(stored, c, AM, 1, v);
    EXPECT_EQ(decode(Bytes(stored).tag("(SS)").u32(kTimeBase).fill(3, 0x1A)).code, fillerOnly);
    // With a record already stored, data that end right after the SS time base give success for
    // every variant, unlike the same tail with nothing stored.
    EXPECT_EQ(decode(Bytes(stored).tag("(SS)").u32(kTimeBase)).code, c.successCode);
}

TEST_P(ChannelDecoder, UnknownFormatCodesLeaveTheAreaAndTheModuleStateAlone) {
    const ChannelCase& c = variant();
    for (std::uint8_t code : c.foreignCodes) {
        SCOPED_TRACE(static_cast<int>(code));
        // Starts the data with the foreign code instead of the known FormatCode.
        Bytes bytes(code);
        bytes.tag("[PARK]");
        appendParkRecord(bytes, c, kTimeBase, distinctValues(c, 9));
        // RemainingBytes, CurrentPhase and CurrentMode, in that order; non-default values so that
        // any reset would show.
        ModuleState state{12345, Ascent, AM_MD};
        auto d = decode(bytes, state);
        EXPECT_EQ(d.code, XELO_FRAMING_ERROR);
        // No byte of the area may differ from its fill pattern; the PARK record after the code
        // must not have been decoded.
        for (std::size_t i = 0; i < d.area.size(); ++i)
            if (d.area.u8(i) != ResultArea::kPattern) FAIL() << "byte " << i << " was written";
        EXPECT_EQ(state.RemainingBytes, 12345);
        EXPECT_EQ(state.CurrentPhase, Ascent);
        EXPECT_EQ(state.CurrentMode, AM_MD);
        // The FormatCode is looked at before the result area.
        EXPECT_EQ(Decoder(c.onState, state)(nullptr, bytes.data(), bytes.size()),
                  XELO_FRAMING_ERROR);
    }
}

TEST_P(ChannelDecoder, NoDataIsAFramingErrorThatReadsAndWritesNothing) {
    const ChannelCase& c = variant();
    ModuleState state;
    // A known FormatCode lies where the data begin, but outside `length`.
    Bytes bytes = start();
    bytes.tag("[PARK]");
    appendParkRecord(bytes, c, kTimeBase, distinctValues(c, 16));
    // Zero and negative lengths are all treated as no data.
    for (std::int32_t length : {0, -1, -100}) {
        SCOPED_TRACE(length);
        // Reset on each pass so the checks below show what this pass, and only this pass, did to
        // the state.
        state = ModuleState{777, Park, DW};
        ExportRun run = runOn(state);
        EXPECT_EQ(run.call(bytes.data(), length), XELO_FRAMING_ERROR);
        for (std::size_t i = 0; i < run.area.size(); ++i)
            if (run.area.u8(i) != ResultArea::kPattern) FAIL() << "byte " << i << " was written";
        EXPECT_EQ(state.RemainingBytes, 777);
        EXPECT_EQ(state.CurrentPhase, Park);
        EXPECT_EQ(state.CurrentMode, DW);
    }
    // Null data, null area and zero length give a framing error, not XELO_NO_RESULT_AREA, so the
    // length is checked before the area.
    EXPECT_EQ(Decoder(c.onState, state)(nullptr, nullptr, 0), XELO_FRAMING_ERROR);
}

TEST_P(ChannelDecoder, ANullResultAreaIsRefusedOnceTheFormatCodeIsKnown) {
    const ChannelCase& c = variant();
    Bytes bytes = start();
    bytes.tag("[PARK]");
    appendParkRecord(bytes, c, kTimeBase, distinctValues(c, 10));
    ModuleState state{0, Ascent, AM};
    // A known FormatCode and a null area are refused before any byte is decoded.
    EXPECT_EQ(Decoder(c.onState, state)(nullptr, bytes.data(), bytes.size()), XELO_NO_RESULT_AREA);
    // The PARK tag in the data was not applied; the phase is still Ascent.
    EXPECT_EQ(state.CurrentPhase, Ascent);
    // A FormatCode alone: counts reset, nothing to decode.
    auto d = decode(start(), state);
    // A FormatCode with nothing after it is a framing error, even though the counts were reset.
    EXPECT_EQ(d.code, XELO_FRAMING_ERROR);
    EXPECT_EQ(countsOf(d.area, c), PhaseCounts{});
}

// Each section holds capacity - 1 samples; the next record is an overflow that
// leaves the count at the capacity and writes nothing past the section.
TEST_P(ChannelDecoder, EverySectionOverflowsAtItsOwnCapacity) {
    const ChannelCase& c = variant();
    const ChannelValues v = distinctValues(c, 11);
    for (int phase = 0; phase < 6; ++phase) {
        SCOPED_TRACE(kPhaseTag[phase]);
        // Profile phases need a mode tag and a time base before their records; park-like ones take
        // records right after the phase tag.
        const bool profile = phase == Descent || phase == DeepProfile || phase == Ascent;
        auto records = [&](std::uint32_t n) {
            Bytes bytes = start();
            bytes.tag(kPhaseTag[phase]);
            // With RW and step 1, record i of a profile phase is stored at kTimeBase + i + 1.
            if (profile) bytes.tag("(RW)").u32(kTimeBase);
            for (std::uint32_t i = 0; i < n; ++i) {
                if (profile)
                    appendProfileRecord(bytes, c, RW, 1, v);
                else
                    appendParkRecord(bytes, c, kTimeBase + i, v);
            }
            return bytes;
        };
        const std::uint32_t capacity = kChannelCapacity[phase];
        auto full = decode(records(capacity - 1));
        EXPECT_EQ(full.code, c.successCode);
        EXPECT_EQ(full.area.u16(c.countAt[phase]), capacity - 1);
        expectSample(full.area, c, phase, capacity - 2, RW,
                     profile ? kTimeBase + capacity - 1 : kTimeBase + capacity - 2, RW, v);

        auto over = decode(records(capacity));
        // Only a full Descent section has its own code; every other phase reports
        // XELO_SECTION_FULL.
        EXPECT_EQ(over.code, phase == Descent ? XELO_DESCENT_FULL : XELO_SECTION_FULL);
        // The count reaches the capacity even though the overflowing record's slot is left
        // unwritten.
        EXPECT_EQ(over.area.u16(c.countAt[phase]), capacity);
        // The last slot and whatever follows the section stay as they were.
        const std::uint32_t last = c.sampleAt(phase, capacity - 1);
        // A section has capacity slots of sampleSize bytes each; the last one ends here.
        const std::uint32_t sectionEnd = last + c.sampleSize;
        for (std::uint32_t i = last; i < sectionEnd; ++i)
            ASSERT_EQ(over.area.u8(i), ResultArea::kPattern) << "byte " << i - last;
        if (phase < 5) {
            // Sections are contiguous: the next phase's count begins right where this section
            // ends, and the last section ends at the end of the area.
            EXPECT_EQ(sectionEnd, c.countAt[phase + 1]);
            EXPECT_EQ(over.area.u16(c.countAt[phase + 1]), 0);
        } else {
            EXPECT_EQ(sectionEnd, c.areaSize);
        }
    }
}

TEST_P(ChannelDecoder, DataEndingInsideARecordKeepOnlyTheCompleteRecords) {
    const ChannelCase& c = variant();
    const ChannelValues v = distinctValues(c, 12);
    Bytes whole = start();
    whole.tag("[ASCENT](AM)(SD)(MD)").u32(kTimeBase);
    appendProfileRecord(whole, c, AM_SD_MD, 1, v);
    const std::int32_t firstEnd = whole.size();
    appendProfileRecord(whole, c, AM_SD_MD, 2, v);
    const std::int32_t secondEnd = whole.size();
    whole.tag("[SURFACE]");
    appendParkRecord(whole, c, kTimeBase, v);

    // Starts one byte into the first record and stops one byte short of the whole data, so the
    // Surface record is never complete.
    for (std::int32_t length = firstEnd - profileRecordSize(c, AM_SD_MD) + 1; length < whole.size();
         ++length) {
        // Keeps the first length bytes; whole already begins with the FormatCode, so nothing is
        // added in front.
        const std::vector<std::uint8_t> cut(whole.vec().begin(), whole.vec().begin() + length);
        Bytes bytes;
        bytes.raw(cut);
        auto d = decode(bytes);
        SCOPED_TRACE(length);
        // 0 until the first record is complete, 1 until the second is, then 2.
        const std::uint16_t ascent = length < firstEnd ? 0 : length < secondEnd ? 1 : 2;
        // A cut record with nothing stored before it is a framing error; after a complete record
        // the cut one is dropped and the call succeeds.
        EXPECT_EQ(d.code, ascent == 0 ? XELO_FRAMING_ERROR : c.successCode);
        EXPECT_EQ(countsOf(d.area, c), onlyIn(Ascent, ascent));
        if (ascent > 0) expectSample(d.area, c, Ascent, 0, AM_SD_MD, kTimeBase + 1, AM_SD_MD, v);
        EXPECT_EQ(d.area.u8(c.sampleAt(Ascent, ascent)), ResultArea::kPattern);
    }
}

TEST_P(ChannelDecoder, PhaseAndModeCarryOverToTheNextCall) {
    const ChannelCase& c = variant();
    const ChannelValues v = distinctValues(c, 13);
    Bytes first = start();
    first.tag("[DEEP_PROFILE](AM)(SD)").u32(kTimeBase);
    appendProfileRecord(first, c, AM_SD, 1, v);
    // Runs on the module state that processState() returns, so the phase and mode it ends in stay
    // for the calls below.
    ASSERT_EQ(decode(first).code, c.successCode);

    // A second file that opens with a mode tag decodes into the phase the
    // first one ended in.
    Bytes second = start();
    // No phase tag: the mode tag applies to the phase the last call left, DeepProfile.
    second.tag("(AM)(MD)").u32(kTimeBase + 100);
    appendProfileRecord(second, c, AM_MD, 5, v);
    auto d = decode(second);
    EXPECT_EQ(d.code, c.successCode);
    EXPECT_EQ(d.area.u16(c.countAt[Descent]), 0);
    EXPECT_EQ(d.area.u16(c.countAt[DeepProfile]), 1);
    // The time counts from the new base: kTimeBase + 100 + 5.
    expectSample(d.area, c, DeepProfile, 0, AM_MD, kTimeBase + 105, AM_MD, v);

    // The phase ended park-like: a following file's bare record is refused,
    // because its first bytes are no tag.
    Bytes park = start();
    park.tag("[SHORT_PARK]");
    appendParkRecord(park, c, kTimeBase, v);
    ASSERT_EQ(decode(park).code, c.successCode);
    Bytes bare = start();
    // With no tag after the FormatCode, the record's bytes are read where a tag should be.
    appendParkRecord(bare, c, kTimeBase, v);
    EXPECT_EQ(decode(bare).code, XELO_FRAMING_ERROR);
    // The refused call leaves the phase that the SHORT_PARK call set.
    EXPECT_EQ(processState().CurrentPhase, ShortPark);
}

TEST_P(ChannelDecoder, FieldsAModeDoesNotWriteKeepWhatTheAreaHeld) {
    const ChannelCase& c = variant();
    const ChannelValues full = distinctValues(c, 14);
    const ChannelValues plain = distinctValues(c, 15);
    // One area for both decodes, so the bytes the first one wrote stay under the second.
    ExportRun run = exportRun();
    ResultArea& area = run.area;
    Bytes first = start();
    first.tag("[DESCENT](AM)(SD)(MD)").u32(kTimeBase);
    appendProfileRecord(first, c, AM_SD_MD, 1, full);
    ASSERT_EQ(run.decode(first), c.successCode);

    Bytes second = start();
    second.tag("[DESCENT](AM)").u32(kTimeBase + 50);
    appendProfileRecord(second, c, AM, 2, plain);
    ASSERT_EQ(run.decode(second), c.successCode);
    // The count is the second call's own, so its record overwrote slot 0.
    ASSERT_EQ(area.u16(c.countAt[Descent]), 1);
    // kind, time, pressure and readings are the second record's; the blocks
    // are still the first's.
    ChannelValues merged = plain;
    merged.channelSd = full.channelSd;
    merged.medianPressure = full.medianPressure;
    merged.medianChannel = full.medianChannel;
    // Kind AM and time kTimeBase + 50 + 2 are the second record's; the seventh argument compares
    // all AM_SD_MD blocks against the merged values.
    expectSample(area, c, Descent, 0, AM, kTimeBase + 52, AM_SD_MD, merged);
}

// The sample cycle: 40 descent, 24 park, 24 deep-profile, 4 short-park, 240
// ascent and 5 surface records, every one decoded.
TEST_P(ChannelDecoder, TheBundledSampleDecodesCompletely) {
    const ChannelCase& c = variant();
    // Read as raw bytes from the source tree's samples folder, under the variant's file name.
    const std::string text = readText(sourceDir() + "/samples/" + c.sample);
    ASSERT_FALSE(text.empty()) << c.sample;
    Bytes bytes;
    bytes.raw(std::vector<std::uint8_t>(text.begin(), text.end()));
    // The file itself must begin with the variant's FormatCode, or the counts below would not be
    // reached.
    ASSERT_EQ(bytes.vec()[0], c.formatCode);
    auto d = decode(bytes);
    EXPECT_EQ(d.code, c.successCode);
    EXPECT_EQ(countsOf(d.area, c), (PhaseCounts{40, 24, 24, 4, 240, 5}));
}

} // namespace
} // namespace xelo::test
