// SUNA nitrate decoder and report: both list lengths, profile and park-like
// record layouts, conversions, floats carried bit for bit, refusals, the
// capacities, an unknown FormatCode that leaves everything alone, and the CSV
// text that xelo-decode writes.
#include "decoders.h"
#include "framing/module_state.h"
#include "layouts/suna.h"
#include "support/cli_run.h"
#include "support/sensor_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace xelo {
namespace {

using test::Bytes;
using test::Decoder;
using test::ExportRun;
using test::kMay15At8;
using test::ResultArea;

using Sample = SUNASample<kSUNAShortList>; // the fields sit alike in both variants
// Byte offsets of the fields the tests read back from each result slot. Per the alias above, the
// same offsets serve both list lengths.
constexpr std::size_t kP = offsetof(Sample, pressure);
constexpr std::size_t kA = offsetof(Sample, valueA);
constexpr std::size_t kB = offsetof(Sample, valueB);
constexpr std::size_t kC = offsetof(Sample, valueC);
constexpr std::size_t kD = offsetof(Sample, valueD);
constexpr std::size_t kE = offsetof(Sample, valueE);
constexpr std::size_t kF = offsetof(Sample, valueF);
constexpr std::size_t kG = offsetof(Sample, valueG);
constexpr std::size_t kH = offsetof(Sample, valueH);
constexpr std::size_t kI = offsetof(Sample, valueI);
// List values are 16 bits each, so value v sits at kList + 2 * v.
constexpr std::size_t kList = offsetof(Sample, listValues);

// The raw fields of one record; the defaults give 10.0, 1.5, 2.25, 3.0, 4.0,
// 5.5, 6.0, 7.0, 8.0 and 0.125.
struct SunaRaw {
    // Tenths less 100: 1100 × 0.1 - 100 = 10.0.
    std::uint16_t pressure = 1100;
    // Thousandths less 5: 6500 gives 1.5. C and D use the same scale, so 8000 gives 3.0 and 9000
    // gives 4.0.
    std::uint16_t a = 6500;
    // Thousandths without an offset: 2250 gives 2.25.
    std::uint16_t b = 2250;
    std::uint16_t c = 8000;
    std::uint16_t d = 9000;
    // Halves in one byte: 11 gives 5.5, and 255 gives 127.5 at most.
    std::uint8_t e = 11;
    // Tenths: 60 gives 6.0.
    std::uint16_t f = 60;
    // Signed hundredths: 700 gives 7.0. It is written as its two's-complement 16-bit pattern.
    std::int16_t g = 700;
    std::uint32_t h = 0x41000000; // 8.0f
    std::uint32_t i = 0x3E000000; // 0.125f
    // When empty, countingList of the record's length is written instead.
    std::vector<std::uint16_t> list;
};

// Distinct values 1000, 1003, 1006 and so on, so a shifted or dropped list entry shows in the
// comparison.
std::vector<std::uint16_t> countingList(std::size_t k) {
    std::vector<std::uint16_t> list(k);
    for (std::size_t i = 0; i < k; ++i)
        list[i] = static_cast<std::uint16_t>(1000 + 3 * i);
    return list;
}

// The fixed fields take 5 × 2 + 1 + 2 + 2 + 4 + 4 = 23 bytes, and each list value adds 2 more. A
// 45-value record thus takes 23 + 90 = 113 bytes of fields and list.
void appendFields(Bytes& bytes, const SunaRaw& raw, std::size_t k) {
    bytes.u16(raw.pressure).u16(raw.a).u16(raw.b).u16(raw.c).u16(raw.d).u8(raw.e).u16(raw.f);
    bytes.u16(static_cast<std::uint16_t>(raw.g)).u32(raw.h).u32(raw.i);
    const std::vector<std::uint16_t> list = raw.list.empty() ? countingList(k) : raw.list;
    // A list of the wrong length is reported here instead of producing a misframed file.
    EXPECT_EQ(list.size(), k);
    for (std::uint16_t v : list)
        bytes.u16(v);
}
// A profile record starts with a 16-bit step, which the decoder adds to the running time.
Bytes& profileRecord(Bytes& bytes, std::uint16_t step, const SunaRaw& raw, std::size_t k) {
    appendFields(bytes.u16(step), raw, k);
    return bytes;
}
// A park-like record starts with its own 32-bit absolute time.
Bytes& parkRecord(Bytes& bytes, std::uint32_t time, const SunaRaw& raw, std::size_t k) {
    appendFields(bytes.u32(time), raw, k);
    return bytes;
}

ExportRun decodeShort(const Bytes& bytes) {
    return ExportRun(_iRERUDODDecodeDataSUNA, kSUNAShortLayout, bytes);
}
ExportRun decodeLong(const Bytes& bytes) {
    return ExportRun(_iRERUDODDecodeDataSUNA, kSUNALongLayout, bytes);
}

void expectDefaultValues(ExportRun& d, int phase, std::uint32_t i) {
    EXPECT_EQ(d.f32(phase, i, kP), 10.0f);
    EXPECT_EQ(d.f32(phase, i, kA), 1.5f);
    EXPECT_EQ(d.f32(phase, i, kB), 2.25f);
    EXPECT_EQ(d.f32(phase, i, kC), 3.0f);
    EXPECT_EQ(d.f32(phase, i, kD), 4.0f);
    EXPECT_EQ(d.f32(phase, i, kE), 5.5f);
    EXPECT_EQ(d.f32(phase, i, kF), 6.0f);
    EXPECT_EQ(d.f32(phase, i, kG), 7.0f);
    EXPECT_EQ(d.bits(phase, i, kH), 0x41000000u);
    EXPECT_EQ(d.bits(phase, i, kI), 0x3E000000u);
}

void expectList(ExportRun& d, int phase, std::uint32_t i, const std::vector<std::uint16_t>& list) {
    for (std::size_t v = 0; v < list.size(); ++v)
        EXPECT_EQ(d.u16(phase, i, kList + 2 * v), list[v]) << "list value " << v;
}

TEST(SunaDecoder, ShortListDescentRecordsAddTheirStepsToTheTimeBase) {
    Bytes bytes(XELO_FORMAT_SUNA_45);
    bytes.tag("[DESCENT](RW)").u32(1000);
    profileRecord(bytes, 5, SunaRaw{}, 45);
    SunaRaw second;
    second.list = std::vector<std::uint16_t>(45, 0xBEEF);
    profileRecord(bytes, 7, second, 45);
    // The size is 1 FormatCode + 13 tag characters + a 4-byte time base + 2 records × (2 step +
    // 113) bytes.
    ASSERT_EQ(bytes.size(), 1 + 13 + 4 + 2 * 115);

    ExportRun d = decodeShort(bytes);
    ASSERT_EQ(d.code, XELO_SUNA_45_DECODED);
    ASSERT_EQ(d.count(Descent), 2);
    for (int phase = Park; phase <= Surface; ++phase)
        EXPECT_EQ(d.count(phase), 0);
    EXPECT_EQ(d.kind(Descent, 0), RW);
    // The steps accumulate: base 1000 + 5 gives 1005, and the next step of 7 gives 1012 rather
    // than 1007.
    EXPECT_EQ(d.time(Descent, 0), 1005u);
    EXPECT_EQ(d.time(Descent, 1), 1012u);
    expectDefaultValues(d, Descent, 0);
    expectList(d, Descent, 0, countingList(45));
    expectDefaultValues(d, Descent, 1);
    expectList(d, Descent, 1, second.list);
    // The slot after the last record still holds the fill pattern, so nothing was written past the
    // records.
    EXPECT_TRUE(d.slotUntouched(Descent, 2));
}

TEST(SunaDecoder, LongListParkRecordCarriesItsOwnTimeAndNinetyValues) {
    SunaRaw raw;
    raw.list = countingList(90);
    // Puts the extremes 0 and 65535 at the two ends of the list.
    raw.list.front() = 0;
    raw.list.back() = 65535;
    Bytes bytes(XELO_FORMAT_SUNA_90);
    bytes.tag("[PARK]");
    parkRecord(bytes, kMay15At8, raw, 90);
    // The size is 1 FormatCode + 6 tag characters + a record of 4 time + 23 fields + 180 list
    // bytes.
    ASSERT_EQ(bytes.size(), 1 + 6 + 207);

    ExportRun d = decodeLong(bytes);
    ASSERT_EQ(d.code, XELO_SUNA_90_DECODED);
    ASSERT_EQ(d.count(Park), 1);
    EXPECT_EQ(d.kind(Park, 0), RW);
    EXPECT_EQ(d.time(Park, 0), kMay15At8);
    expectDefaultValues(d, Park, 0);
    expectList(d, Park, 0, raw.list);
    EXPECT_TRUE(d.slotUntouched(Park, 1));
}

TEST(SunaDecoder, EachScaledValueIsRoundedOnceFromItsRawInteger) {
    const struct {
        const char* what;
        void (*set)(SunaRaw&);
        std::size_t field;
        float expected;
    } cases[] = {
        {"pressure 1000", [](SunaRaw& r) { r.pressure = 1000; }, kP, 0.0f},
        {"pressure 0", [](SunaRaw& r) { r.pressure = 0; }, kP, -100.0f},
        {"pressure max", [](SunaRaw& r) { r.pressure = 65535; }, kP,
         static_cast<float>(65535 * 0.1L - 100)},
        {"pressure 12345", [](SunaRaw& r) { r.pressure = 12345; }, kP,
         static_cast<float>(12345 * 0.1L - 100)},
        {"A 0", [](SunaRaw& r) { r.a = 0; }, kA, -5.0f},
        {"A 5000", [](SunaRaw& r) { r.a = 5000; }, kA, 0.0f},
        {"A 17346", [](SunaRaw& r) { r.a = 17346; }, kA, static_cast<float>(17346 * 0.001L - 5)},
        {"B max", [](SunaRaw& r) { r.b = 65535; }, kB, static_cast<float>(65535 * 0.001L)},
        {"B 1", [](SunaRaw& r) { r.b = 1; }, kB, static_cast<float>(0.001L)},
        {"C 0", [](SunaRaw& r) { r.c = 0; }, kC, -5.0f},
        {"D max", [](SunaRaw& r) { r.d = 65535; }, kD, static_cast<float>(65535 * 0.001L - 5)},
        {"E 255", [](SunaRaw& r) { r.e = 255; }, kE, 127.5f},
        {"E 0", [](SunaRaw& r) { r.e = 0; }, kE, 0.0f},
        {"F max", [](SunaRaw& r) { r.f = 65535; }, kF, static_cast<float>(65535 * 0.1L)},
        {"F 3", [](SunaRaw& r) { r.f = 3; }, kF, static_cast<float>(3 * 0.1L)},
        {"G -1", [](SunaRaw& r) { r.g = -1; }, kG, static_cast<float>(-0.01L)},
        {"G min", [](SunaRaw& r) { r.g = -32768; }, kG, static_cast<float>(-32768 * 0.01L)},
        {"G max", [](SunaRaw& r) { r.g = 32767; }, kG, static_cast<float>(32767 * 0.01L)},
    };
    // Each case changes one field from the defaults and decodes it as the only ascent record.
    for (const auto& c : cases) {
        SunaRaw raw;
        c.set(raw);
        Bytes bytes(XELO_FORMAT_SUNA_45);
        bytes.tag("[ASCENT](RW)").u32(0);
        profileRecord(bytes, 1, raw, 45);
        ExportRun d = decodeShort(bytes);
        ASSERT_EQ(d.code, XELO_SUNA_45_DECODED) << c.what;
        EXPECT_EQ(d.f32(Ascent, 0, c.field), c.expected) << c.what;
    }
}

TEST(SunaDecoder, FloatValuesKeepTheirExactBitsNotANumberIncluded) {
    // Quiet NaN, NaN with a payload, signalling NaN, all ones, negative infinity, negative zero
    // and the smallest denormal. Each must come through with every bit intact.
    const std::uint32_t patterns[] = {0x7FC00000, 0x7FC12345, 0x7F800001, 0xFFFFFFFF,
                                      0xFF800000, 0x80000000, 0x00000001};
    for (std::uint32_t bits : patterns) {
        SunaRaw raw;
        raw.h = bits;
        raw.i = bits ^ 0x00000002u; // tells H and I apart
        Bytes bytes(XELO_FORMAT_SUNA_90);
        bytes.tag("[DESCENT](DW)").u32(0);
        profileRecord(bytes, 1, raw, 90);
        // A park-like section follows the profile record, so both record layouts carry the bits.
        bytes.tag("[SHORT_PARK]");
        parkRecord(bytes, 77, raw, 90);
        ExportRun d = decodeLong(bytes);
        ASSERT_EQ(d.code, XELO_SUNA_90_DECODED) << std::hex << bits;
        EXPECT_EQ(d.bits(Descent, 0, kH), raw.h) << std::hex << bits;
        EXPECT_EQ(d.bits(Descent, 0, kI), raw.i) << std::hex << bits;
        EXPECT_EQ(d.bits(ShortPark, 0, kH), raw.h) << std::hex << bits;
        EXPECT_EQ(d.bits(ShortPark, 0, kI), raw.i) << std::hex << bits;
    }
}

TEST(SunaDecoder, KindIsTheModeInProfilePhasesAndRwInParkLikePhases) {
    const struct {
        const char* tags;
        int phase;
        std::uint8_t kind;
    } cases[] = {
        {"[DESCENT](RW)", Descent, RW},
        {"[DESCENT](DW)", Descent, DW},
        {"[DEEP_PROFILE](DW)", DeepProfile, DW},
        {"[ASCENT](DW)", Ascent, DW},
        {"[PARK](DW)", Park, RW},
        {"[SHORT_PARK]", ShortPark, RW},
        {"[SHORT_PARK](DW)", ShortPark, RW},
    };
    for (const auto& c : cases) {
        Bytes bytes(XELO_FORMAT_SUNA_45);
        bytes.tag(c.tags);
        // Profile phases need a 32-bit time base after the tags: 500 plus step 20 gives the 520
        // checked below. Park-like records keep their own time of 900.
        if (isProfilePhase(static_cast<std::uint8_t>(c.phase)))
            profileRecord(bytes.u32(500), 20, SunaRaw{}, 45);
        else
            parkRecord(bytes, 900, SunaRaw{}, 45);
        ExportRun d = decodeShort(bytes);
        ASSERT_EQ(d.code, XELO_SUNA_45_DECODED) << c.tags;
        ASSERT_EQ(d.count(c.phase), 1) << c.tags;
        EXPECT_EQ(d.kind(c.phase, 0), c.kind) << c.tags;
        EXPECT_EQ(d.time(c.phase, 0),
                  isProfilePhase(static_cast<std::uint8_t>(c.phase)) ? 520u : 900u);
        expectDefaultValues(d, c.phase, 0);
    }
}

TEST(SunaDecoder, RecordsWithoutALayoutAreFramingErrors) {
    const struct {
        const char* tags;
        bool timeBase;
        int phase;
    } cases[] = {
        {"[DESCENT](AM)", true, Descent},
        {"[DESCENT](AM)(SD)", true, Descent},
        {"[DEEP_PROFILE](AM)(MD)", true, DeepProfile},
        {"[ASCENT](AM)(SD)(MD)", true, Ascent},
        {"[ASCENT](SS)", true, Ascent},
        {"[SURFACE]", false, Surface},
        {"[PARK](AM)", false, Park},
        {"[SHORT_PARK](SS)", false, ShortPark},
    };
    for (std::uint8_t fc : {XELO_FORMAT_SUNA_45, XELO_FORMAT_SUNA_90}) {
        for (const auto& c : cases) {
            const std::size_t k = fc == XELO_FORMAT_SUNA_45 ? 45 : 90;
            Bytes bytes(fc);
            bytes.tag(c.tags);
            if (c.timeBase) bytes.u32(1000);
            // A park record follows the tags whatever the phase; the decoder must refuse the file
            // regardless.
            parkRecord(bytes, 1000, SunaRaw{}, k);
            ExportRun d(_iRERUDODDecodeDataSUNA,
                        fc == XELO_FORMAT_SUNA_45 ? kSUNAShortLayout : kSUNALongLayout, bytes);
            EXPECT_EQ(d.code, XELO_FRAMING_ERROR) << c.tags;
            EXPECT_EQ(d.count(c.phase), 0) << c.tags;
        }
    }
}

// True when every byte of the result area still holds the fill pattern, that is, when the decoder
// wrote nothing.
bool wholeAreaUntouched(ResultArea& area) {
    for (std::size_t i = 0; i < area.size(); ++i)
        if (*area.at(i) != ResultArea::kPattern) return false;
    return true;
}

TEST(SunaDecoder, UnknownFormatCodeLeavesTheAreaAndTheModuleStateAlone) {
    // None of these is either of the two SUNA FormatCodes.
    for (std::uint8_t fc : {0, 1, 11, 14, 17, 22, 255}) {
        // Arbitrary remaining bytes, phase and mode that must still be the same after the refused
        // call.
        ModuleState state{4321, ShortPark, DW};
        Bytes bytes(fc);
        bytes.tag("[DESCENT](RW)").u32(0);
        profileRecord(bytes, 1, SunaRaw{}, 45);
        // Decoder binds decodeSUNA to this state, so the test can inspect the state after the
        // call.
        ExportRun d(Decoder(decodeSUNA, state), kSUNALongLayout, bytes);
        EXPECT_EQ(d.code, XELO_FRAMING_ERROR) << int(fc);
        EXPECT_TRUE(wholeAreaUntouched(d.area)) << int(fc);
        EXPECT_EQ(state.RemainingBytes, 4321) << int(fc);
        EXPECT_EQ(state.CurrentPhase, ShortPark) << int(fc);
        EXPECT_EQ(state.CurrentMode, DW) << int(fc);
        // The FormatCode is looked at before the result area.
        EXPECT_EQ(Decoder(decodeSUNA, state)(nullptr, bytes.data(), bytes.size()),
                  XELO_FRAMING_ERROR)
            << int(fc);
    }
}

TEST(SunaDecoder, NullResultIsRefusedForAKnownFormatCode) {
    // With a known FormatCode, a missing result area is reported as such, unlike the unknown codes
    // above.
    for (std::uint8_t fc : {XELO_FORMAT_SUNA_45, XELO_FORMAT_SUNA_90}) {
        const Bytes bytes = Bytes(fc).tag("[PARK]");
        EXPECT_EQ(_iRERUDODDecodeDataSUNA(nullptr, bytes.data(), bytes.size()),
                  XELO_NO_RESULT_AREA);
    }
}

TEST(SunaDecoder, NoDataIsAFramingErrorWithoutReadingOrWriting) {
    ModuleState state{99, Ascent, RW};
    const Bytes bytes = Bytes(XELO_FORMAT_SUNA_45).tag("[PARK]");
    // Zero and negative lengths are refused whether the data pointer is real or null.
    for (std::int32_t length : {0, -1, -100}) {
        ExportRun run(Decoder(decodeSUNA, state), kSUNAShortLayout);
        EXPECT_EQ(run.call(bytes.data(), length), XELO_FRAMING_ERROR);
        EXPECT_EQ(run.call(nullptr, length), XELO_FRAMING_ERROR);
        EXPECT_TRUE(wholeAreaUntouched(run.area));
        EXPECT_TRUE(run.area.guardsIntact());
        // The module state is not touched either.
        EXPECT_EQ(state.RemainingBytes, 99);
    }
    // A FormatCode and nothing after it: counts reset, framing error.
    ExportRun d(Decoder(decodeSUNA, state), kSUNAShortLayout, Bytes(XELO_FORMAT_SUNA_45));
    EXPECT_EQ(d.code, XELO_FRAMING_ERROR);
    EXPECT_EQ(d.count(Descent), 0);
}

TEST(SunaDecoder, EachSectionHoldsOneRecordFewerThanItsCapacity) {
    const struct {
        std::uint8_t fc;
        const char* tags;
        int phase;
        std::uint32_t capacity;
        std::int32_t overflow;
    } cases[] = {
        {XELO_FORMAT_SUNA_45, "[DESCENT](RW)", Descent, 500, XELO_DESCENT_FULL},
        {XELO_FORMAT_SUNA_45, "[PARK]", Park, 500, XELO_SECTION_FULL},
        {XELO_FORMAT_SUNA_45, "[DEEP_PROFILE](DW)", DeepProfile, 100, XELO_SECTION_FULL},
        {XELO_FORMAT_SUNA_45, "[SHORT_PARK]", ShortPark, 20, XELO_SECTION_FULL},
        {XELO_FORMAT_SUNA_45, "[ASCENT](RW)", Ascent, 500, XELO_SECTION_FULL},
        {XELO_FORMAT_SUNA_90, "[DESCENT](DW)", Descent, 500, XELO_DESCENT_FULL},
        {XELO_FORMAT_SUNA_90, "[SHORT_PARK]", ShortPark, 20, XELO_SECTION_FULL},
        {XELO_FORMAT_SUNA_90, "[DEEP_PROFILE](RW)", DeepProfile, 100, XELO_SECTION_FULL},
    };
    for (const auto& c : cases) {
        const std::size_t k = c.fc == XELO_FORMAT_SUNA_45 ? 45 : 90;
        const ResultLayout& layout =
            c.fc == XELO_FORMAT_SUNA_45 ? kSUNAShortLayout : kSUNALongLayout;
        const bool profile = isProfilePhase(static_cast<std::uint8_t>(c.phase));
        // Builds one section holding the given number of records. A profile section gets a zero
        // time base and a step of 1 per record; park records take their index as their time.
        auto file = [&](std::uint32_t records) {
            Bytes bytes(c.fc);
            bytes.tag(c.tags);
            if (profile) bytes.u32(0);
            for (std::uint32_t r = 0; r < records; ++r) {
                if (profile)
                    profileRecord(bytes, 1, SunaRaw{}, k);
                else
                    parkRecord(bytes, r, SunaRaw{}, k);
            }
            return bytes;
        };
        SCOPED_TRACE(c.tags);
        // The capacity check is shared with the other decoders: it decodes files of chosen record
        // counts built by the lambda and compares the results against this capacity and the two
        // return codes.
        test::expectCapacityRule(_iRERUDODDecodeDataSUNA, layout, c.phase, c.capacity,
                                 c.fc == XELO_FORMAT_SUNA_45 ? XELO_SUNA_45_DECODED
                                                             : XELO_SUNA_90_DECODED,
                                 c.overflow, file);
    }
}

TEST(SunaDecoder, DataThatEndEarlyKeepOnlyCompleteRecords) {
    Bytes stored(XELO_FORMAT_SUNA_45);
    stored.tag("[DESCENT](RW)").u32(0);
    profileRecord(stored, 1, SunaRaw{}, 45);
    Bytes partialProfile;
    profileRecord(partialProfile, 1, SunaRaw{}, 45);
    Bytes partialPark;
    parkRecord(partialPark, 1, SunaRaw{}, 45);
    // The first n bytes of a built record.
    auto head = [](const Bytes& b, std::size_t n) {
        return std::vector<std::uint8_t>(b.vec().begin(),
                                         b.vec().begin() + static_cast<std::ptrdiff_t>(n));
    };
    const struct {
        const char* what;
        Bytes tail;
        std::int32_t code;
    } cases[] = {
        {"nothing more", Bytes(), XELO_SUNA_45_DECODED},
        {"filler", Bytes().fill(4, 0x1A), XELO_SUNA_45_DECODED},
        {"a profile record cut short", Bytes().raw(head(partialProfile, 114)),
         XELO_SUNA_45_DECODED},
        {"a park record cut short", Bytes().tag("[PARK]").raw(head(partialPark, 116)),
         XELO_SUNA_45_DECODED},
        {"a park-like phase tag", Bytes().tag("[PARK]"), XELO_SUNA_45_DECODED},
        {"a mode tag", Bytes().tag("(DW)"), XELO_SUNA_45_DECODED},
        {"half a time base", Bytes().tag("(DW)").raw({1, 2}), XELO_SUNA_45_DECODED},
        {"a profile phase tag", Bytes().tag("[ASCENT]"), XELO_FRAMING_ERROR},
    };
    for (const auto& c : cases) {
        ExportRun d = decodeShort(Bytes(stored).raw(c.tail.vec()));
        EXPECT_EQ(d.code, c.code) << c.what;
        EXPECT_EQ(d.count(Descent), 1) << c.what;
        EXPECT_EQ(d.count(Park), 0) << c.what;
        EXPECT_TRUE(d.slotUntouched(Descent, 1)) << c.what;
        // The same tails with no complete record before them always give a framing error.
        ExportRun alone = decodeShort(Bytes(XELO_FORMAT_SUNA_45).raw(c.tail.vec()));
        EXPECT_EQ(alone.code, XELO_FRAMING_ERROR) << c.what;
    }
}

// The text of one report line after the timestamp prefix, for `raw` with the
// default values.
std::string defaultValuesText() {
    // Decimals per field: pressure 2, A and B 3, C and D 2, E and F 1, G and H 2, I 4.
    return "10.00,1.500,2.250,3.00,4.00,5.5,6.0,7.00,8.00,0.1250";
}
std::string listText(const std::vector<std::uint16_t>& list) {
    std::string text;
    // Each list value is preceded by a comma and printed as a plain unsigned integer.
    for (std::uint16_t v : list)
        text.append(",").append(std::to_string(v));
    return text;
}

TEST(SunaReport, ShortListWritesDescentParkAndAscentWithTheirModeLines) {
    const std::string line = defaultValuesText() + listText(countingList(45)) + "\r\n";
    Bytes bytes(XELO_FORMAT_SUNA_45);
    bytes.tag("[DESCENT](RW)").u32(kMay15At8);
    profileRecord(bytes, 5, SunaRaw{}, 45);
    // A mode tag with a new time base opens a new mode line in the CSV. Step 0 leaves the time at
    // the base: +100 s gives 08:01:40.
    profileRecord(bytes.tag("(DW)").u32(kMay15At8 + 100), 0, SunaRaw{}, 45);
    profileRecord(bytes.tag("(RW)").u32(kMay15At8 + 200), 0, SunaRaw{}, 45);
    parkRecord(bytes.tag("[PARK]"), kMay15At8 + 3600, SunaRaw{}, 45);
    // Deep-profile and short-park records decode but are neither written to the CSV nor counted on
    // stdout.
    profileRecord(bytes.tag("[DEEP_PROFILE](RW)").u32(kMay15At8 + 7200), 1, SunaRaw{}, 45);
    parkRecord(bytes.tag("[SHORT_PARK]"), kMay15At8 + 7300, SunaRaw{}, 45);
    profileRecord(bytes.tag("[ASCENT](DW)").u32(kMay15At8 + 10800), 9, SunaRaw{}, 45);
    // Trailing 0x1A filler bytes do not disturb the decode.
    bytes.fill(3, 0x1A);

    const test::CliRun r = test::decodeWithCli("F1234_042_suna.hex", bytes.vec());
    EXPECT_EQ(r.run.status, 0);
    EXPECT_EQ(r.run.out, "Decoding result\n- Descent: 3\n- Park: 1\n- Ascent: 1\n");
    EXPECT_EQ(r.run.err, "");
    ASSERT_TRUE(r.csv.has_value());
    // The ascent line gets its own mode line. Its time is the base plus 10800 s plus step 9, which
    // gives 11:00:09.
    EXPECT_EQ(r.csv, "[DESCENT]\r\n"
                     "(RW)\r\n"
                     "2020-05-15 08:00:05," +
                         line +
                         "(DW)\r\n"
                         "2020-05-15 08:01:40," +
                         line +
                         "(RW)\r\n"
                         "2020-05-15 08:03:20," +
                         line +
                         "[PARK]\r\n"
                         "2020-05-15 09:00:00," +
                         line +
                         "[ASCENT]\r\n"
                         "(DW)\r\n"
                         "2020-05-15 11:00:09," +
                         line);
}

TEST(SunaReport, LongListLineCarriesNinetyValuesAndTheFloatsAsCarried) {
    SunaRaw raw;
    raw.pressure = 1234; // 23.4
    raw.a = 17346;       // 12.346
    raw.g = -1;          // -0.01
    raw.h = 0x7FC00000;  // NaN
    raw.i = 0x80000000;  // -0.0
    raw.list = countingList(90);
    raw.list[0] = 0;
    raw.list[89] = 65535;
    Bytes bytes(XELO_FORMAT_SUNA_90);
    profileRecord(bytes.tag("[ASCENT](RW)").u32(kMay15At8), 0, raw, 90);

    const test::CliRun r = test::decodeWithCli("F1234_042_suna.hex", bytes.vec());
    EXPECT_EQ(r.run.status, 0);
    EXPECT_EQ(r.run.out, "Decoding result\n- Ascent: 1\n");
    ASSERT_TRUE(r.csv.has_value());
    // G of -1 prints as -0.01, NaN as nan and negative zero as -0.0000.
    EXPECT_EQ(r.csv, "[ASCENT]\r\n(RW)\r\n2020-05-15 08:00:00,23.40,12.346,2.250,3.00,4.00,5.5,6.0,"
                     "-0.01,nan,-0.0000" +
                         listText(raw.list) + "\r\n");
}

TEST(SunaReport, DeepProfileAndShortParkAloneGiveAnEmptyReport) {
    Bytes bytes(XELO_FORMAT_SUNA_45);
    profileRecord(bytes.tag("[DEEP_PROFILE](RW)").u32(kMay15At8), 1, SunaRaw{}, 45);
    parkRecord(bytes.tag("[SHORT_PARK]"), kMay15At8, SunaRaw{}, 45);
    const test::CliRun r = test::decodeWithCli("F1234_042_suna.hex", bytes.vec());
    EXPECT_EQ(r.run.status, 0);
    // With nothing written, stdout reports an empty file and the CSV file exists but is empty.
    EXPECT_EQ(r.run.out, "The file is empty !\n");
    ASSERT_TRUE(r.csv.has_value());
    EXPECT_EQ(r.csv, "");
}

TEST(SunaReport, FailedDecodesAreReportedAsCorruptedAndWriteNoFile) {
    // Four failures follow: an AM-mode record, twenty short-park records (more than that section
    // holds), a UVP6 FormatCode, and a FormatCode with nothing after it.
    Bytes amRecord(XELO_FORMAT_SUNA_45);
    profileRecord(amRecord.tag("[DESCENT](AM)").u32(0), 1, SunaRaw{}, 45);
    Bytes overflow(XELO_FORMAT_SUNA_45);
    overflow.tag("[SHORT_PARK]");
    for (int r = 0; r < 20; ++r)
        parkRecord(overflow, 1, SunaRaw{}, 45);
    Bytes unknown(XELO_FORMAT_UVP6_LPM);
    parkRecord(unknown.tag("[PARK]"), 1, SunaRaw{}, 45);
    Bytes nothing(XELO_FORMAT_SUNA_45);
    for (const Bytes* bytes : {&amRecord, &overflow, &unknown, &nothing})
        test::expectCorruptedAnswer("F1234_042_suna.hex", bytes->vec());
}

} // namespace
} // namespace xelo
