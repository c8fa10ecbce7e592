// The sensor registry: everything that lists sensors is generated from it, so
// a new sensor is its registry line, its own decoder and its writer. A toy
// sensor added to the registry's list here goes all the way from its data
// bytes to its reports, and the result texts are walked for every code of
// every sensor.
#include "core/library_binding.h"
#include "core/sensor_branches.h"
#include "decoders.h"
#include "framing/decode_loop.h"
#include "framing/export.h"
#include "sensor_registry.h"
#include "support/bytes_builder.h"
#include "support/files.h"
#include "writers/catalogue_table.h"
#include "writers/classic_report.h"
#include "writers/decoded_file.h"
#include "writers/netcdf_report.h"
#include "writers/sensor_report.h"
#include "writers/tidy_report.h"
#include "xelo_result_text.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// The toy's registry line, and the registry with it.
#define XELO_TOY_SENSOR(X) X(Toy, "toy")
#define XELO_TOY_REGISTRY(X) XELO_SENSORS(X) XELO_TOY_SENSOR(X)

// What the library generates for it: its decoder's declaration and export.
namespace xelo {
XELO_DECLARE_DECODERS(XELO_TOY_SENSOR)
}
XELO_DEFINE_DECODER_EXPORTS(XELO_TOY_SENSOR)

namespace xelo::toy {

// What the programs generate: bound entries, their names, the branch.
enum BoundEntry : int { XELO_BOUND_ENTRIES(XELO_TOY_REGISTRY) };
constexpr EntryName kNames[] = {XELO_ENTRY_NAMES(XELO_TOY_REGISTRY)};
XELO_DECLARE_REPORTS(XELO_TOY_SENSOR)
constexpr SensorBranch kBranches[] = {XELO_BRANCHES(XELO_TOY_REGISTRY)};

// The toy's own files. Its decoder: u16 step and u8 value per profile
// record, each step after the previous record; nothing in the park-like
// phases.
constexpr std::uint8_t kToyFormat = 99;
constexpr std::int32_t kToyDecoded = 77;
constexpr ResultLayout kToyLayout{6, {4, 4, 4, 4, 4, 4}};

struct ToyRules {
    SensorBasics basics_{kToyLayout, kToyDecoded};
    const SensorBasics& basics() const { return basics_; }
    RecordPlan plan(std::uint8_t, std::uint8_t mode, std::uint8_t phase) const {
        if (mode != AM || !isProfilePhase(phase)) return RecordPlan::refuse();
        return RecordPlan::record(3, RecordTime::Step);
    }
    bool knowsFormat(std::uint8_t formatCode) const { return formatCode == kToyFormat; }
    void fill(const Record& record, std::uint8_t* slot) const { slot[5] = record.bytes[2]; }
};

} // namespace xelo::toy

std::int32_t xelo::decodeToy(ModuleState& state, void* result, const std::uint8_t* data,
                             std::int32_t length) {
    return runDecodeLoop(state, toy::ToyRules{}, result, data, length);
}

namespace xelo::toy {

// Its writer.
constexpr Field kValue = integer(5, FieldType::U8);
constexpr Field kLine[] = {kValue};
constexpr ReportFormat kToyFormatLines{
    kToyLayout,
    kAllSections,
    {modeMask({AM}), 0, modeMask({AM}), 0, modeMask({AM}), 0},
    {kLine, kLine, kLine, kLine, kLine, kLine, kLine},
    kLine,
};
constexpr CatalogueField kToyCatalogue[] = {{"toy_value", "1", "value of the toy", "", kValue}};
constexpr ReportVariant kToyVariants[] = {{kToyDecoded, "", &kToyFormatLines, kToyCatalogue}};
const SensorReport kToyReport{"toy", kToyVariants};

class StringSink : public TextSink {
  public:
    bool write(const char* bytes, std::size_t size) override {
        text.append(bytes, size);
        return true;
    }
    std::string text;
};

TEST(SensorRegistry, AToySensorIsOneRegistryLineItsDecoderAndItsWriter) {
    // Its entry follows the registry's, with its export name.
    static_assert(static_cast<int>(kToyEntry) == static_cast<int>(xelo::kEntryCount));
    static_assert(static_cast<int>(kEntryCount) == static_cast<int>(xelo::kEntryCount) + 1);
    EXPECT_STREQ(kNames[kToyEntry].name, "_iRERUDODDecodeDataToy");
    EXPECT_EQ(kNames[kToyEntry].entry, kToyEntry);

    // A file name with its tag takes its branch; the others keep theirs.
    const SensorBranch* chosen = nullptr;
    for (const SensorBranch& branch : kBranches)
        if (std::string_view("F9_003_toy.hex").find(branch.tag) != std::string_view::npos) {
            chosen = &branch;
            break;
        }
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->entry, kToyEntry);
    EXPECT_EQ(chosen->report, &kToyReport);
    EXPECT_EQ(kBranches[0].report, &xelo::kSBE41Report);

    // Its generated export decodes; its writer renders the classic and the
    // tidy report with the renderers every sensor uses.
    const test::Bytes bytes =
        test::Bytes(kToyFormat).tag("[ASCENT](AM)").u32(1'000'000'000).u16(10).u8(7).u16(20).u8(8);
    const std::vector<std::uint8_t> data = bytes.vec();
    std::vector<std::uint8_t> area(kToyLayout.size(), 0xA5);
    const std::int32_t code =
        _iRERUDODDecodeDataToy(area.data(), data.data(), static_cast<std::int32_t>(data.size()));
    ASSERT_EQ(code, kToyDecoded);
    const ReportVariant* variant = chosen->report->variantFor(code);
    ASSERT_NE(variant, nullptr);

    StringSink classic;
    char buffer[256];
    LineBuilder line;
    BlockWriter out(classic, buffer, sizeof buffer);
    const SectionCounts counts = writeClassicReport(area, *variant->format, line, out);
    ASSERT_TRUE(out.finish());
    EXPECT_EQ(counts[Ascent], 2u);
    EXPECT_EQ(classic.text, "[ASCENT]\r\n(AM)\r\n2001-09-09 01:46:50,7\r\n"
                            "2001-09-09 01:47:10,8\r\n");

    StringSink tidy;
    BlockWriter tidyOut(tidy, buffer, sizeof buffer);
    const DecodedFile file{area,       *variant, "toy",         "F9_003_toy.hex",
                           kToyFormat, "v2.00",  "xelo-decode", std::nullopt};
    writeTidyReport(file, line, tidyOut);
    ASSERT_TRUE(tidyOut.finish());
    EXPECT_NE(tidy.text.find("toy_value"), std::string::npos) << tidy.text;
    EXPECT_NE(tidy.text.find(",8\n"), std::string::npos) << tidy.text;

    // --describe's table, from its catalogue.
    const std::string table = catalogueTable(kToyReport);
    EXPECT_NE(table.find("toy_value"), std::string::npos) << table;
    EXPECT_NE(table.find("value of the toy"), std::string::npos) << table;

    // The NetCDF report, read back with ncdump: its variable with the
    // catalogue's attributes and both values.
    if (!netcdfAvailable()) return;
    test::TempDir dir;
    const std::string path = dir.file("F9_003_toy.nc");
    std::string error;
    ASSERT_TRUE(writeNetcdfReport(file, path, error)) << error;
    const test::RunResult dump = test::run({XELO_NCDUMP, path});
    ASSERT_EQ(dump.status, 0) << dump.err;
    EXPECT_NE(dump.out.find("toy_value("), std::string::npos) << dump.out;
    EXPECT_NE(dump.out.find("toy_value:long_name = \"value of the toy\""), std::string::npos)
        << dump.out;
    EXPECT_NE(dump.out.find("toy_value = 7, 8"), std::string::npos) << dump.out;
}

} // namespace xelo::toy

namespace xelo {
namespace {

// Every code from below the lowest error to above the highest success, for
// every sensor: a code is a success of the sensor exactly when its writer
// has a variant for it; the writer's failure message is the code's text.
TEST(ResultTexts, EveryCodeOfEverySensorHasItsText) {
    for (const SensorBranch& branch : sensorBranches()) {
        const std::string tag(sensorName(branch));
        for (std::int32_t code = -12; code <= 40; ++code) {
            SCOPED_TRACE(tag + " " + std::to_string(code));
            const std::string text = xelo_result_text(tag.c_str(), code);
            EXPECT_FALSE(text.empty());
            const bool success = branch.report->variantFor(code) != nullptr;
            EXPECT_EQ(xelo_result_is_success(tag.c_str(), code) != 0, success);
            if (success)
                EXPECT_NE(text.find("decoded"), std::string::npos);
            else
                EXPECT_EQ(branch.report->failureMessage(code), text);
        }
    }
}

TEST(ResultTexts, TheProgramsTextsForEachKindOfCode) {
    const struct {
        const char* sensor;
        std::int32_t code;
        const char* text;
    } cases[] = {
        {"sbe41", XELO_DESCENT_FULL, "Too many data to decode (descent to parking)"},
        {"sbe41", XELO_PARK_FULL, "Too many data to decode (parking drift)"},
        {"sbe41", XELO_DEEP_PROFILE_FULL, "Too many data to decode (descent to profile depth)"},
        {"sbe41", XELO_SHORT_PARK_FULL, "Too many data to decode (short park drift)"},
        {"sbe41", XELO_ASCENT_FULL, "Too many data to decode (ascent)"},
        {"sbe41", XELO_SURFACE_FULL, "Too many data to decode (surface)"},
        {"sbe41", XELO_FRAMING_ERROR, "The file is corrupted"},
        {"do", XELO_DESCENT_FULL, "The file is corrupted"},
        {"do", XELO_SECTION_FULL, "The file is corrupted"},
        // 4 is a DO decode and a 14-channel OCR decode.
        {"do", 4, "dissolved-oxygen data decoded"},
        {"ocr", 4, "OCR radiometer data decoded (14 channels)"},
        {"sbe41", 4, "The file is corrupted"},
        {"nosuch", 3, "Unknown sensor type"},
        {nullptr, 3, "Unknown sensor type"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(xelo_result_text(c.sensor, c.code), c.text)
            << (c.sensor ? c.sensor : "(null)") << " " << c.code;
}

} // namespace
} // namespace xelo
