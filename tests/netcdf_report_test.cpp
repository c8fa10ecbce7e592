// The NetCDF report read back as an analyst reads it: xarray rebuilds every
// sample's classic data line from the file (same samples, same order, same
// digits, fill exactly where the line has no value), ncdump shows the CF
// attributes, files of several cycles concatenate, and a failed write leaves
// no file.
#include "core/sensor_branches.h"
#include "framing/bytes.h"
#include "framing/tags.h"
#include "layouts/ramses.h"
#include "layouts/sbe41.h"
#include "support/files.h"
#include "support/registry_lists.h"
#include "writers/classic_report.h"
#include "writers/netcdf_report.h"
#include "xelo_library.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>

namespace xelo {
namespace {

// Path of the Python reader script, built from the source directory when the test binary starts.
const std::string kReader = test::sourceDir() + "/tests/netcdf/read_netcdf.py";

// GTEST_SKIP returns from the test body, so nothing after this macro runs when netCDF is absent;
// the macro expands to a bare if statement.
#define SKIP_WITHOUT_NETCDF()                                                                      \
    if (!netcdfAvailable()) GTEST_SKIP() << "this build has no netCDF library"

// Runs the reader script; its output, and a failure when it fails.
std::string readBack(const std::vector<std::string>& arguments) {
    // The interpreter first, then the script, then the reader's subcommand and its arguments.
    std::vector<std::string> argv{XELO_ANALYSIS_PYTHON, kReader};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const test::RunResult r = test::run(argv);
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
}

std::string ncdumpHeader(const std::string& path) {
    const test::RunResult r = test::run({XELO_NCDUMP, "-h", path});
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
}

// Collects all text written into one string and never reports a write failure.
class StringSink : public TextSink {
  public:
    bool write(const char* bytes, std::size_t size) override {
        text.append(bytes, size);
        return true;
    }
    std::string text;
};

// Renders the classic text report for the file's area through a 64 KiB block buffer; the text in
// the sink is only complete after finish() has flushed the last block.
std::string classicReport(const DecodedFile& file) {
    StringSink sink;
    std::vector<char> block(65536);
    BlockWriter out(sink, block.data(), block.size());
    auto line = std::make_unique<LineBuilder>();
    writeClassicReport(file.area, *file.variant.format, *line, out);
    EXPECT_TRUE(out.finish());
    return sink.text;
}

// What the reader must print for `file`: per data line of the classic
// report, its section tag, the mode tag of its sample and the line itself.
// A classic data line ("2020-05-15 06:03:20,12,29.90,...") without the values
// that the analysis formats leave out of this sample (a stand-in the classic
// line prints where the record carries none).
std::string analysisLine(const ReportFormat& format, int phase, const std::uint8_t* sample,
                         const std::string& line) {
    // sample[0] is the sample's mode kind, and the fields of both line forms depend on the phase
    // and on that kind; when both have the same number of fields, the classic line is used as it
    // is.
    const LineFields classic = format.sampleFields(phase, sample[0]);
    const LineFields analysis = format.analysisFields(phase, sample[0]);
    if (classic.size() == analysis.size()) return line;
    std::vector<std::string> cells;
    // Splitting on commas assumes that no cell contains a comma; cells[0] is the timestamp and is
    // always kept.
    std::istringstream in(line);
    for (std::string cell; std::getline(in, cell, ',');)
        cells.push_back(cell);
    std::string kept = cells.empty() ? "" : cells[0];
    std::size_t next = 1;
    // Steps through the classic fields in order, consuming valueCount cells for each and keeping
    // them only if the analysis line carries that field; the check against cells.size() stops a
    // line shorter than its fields from being read past its end.
    for (const Field& field : classic) {
        const unsigned count = field.valueCount(sample);
        for (unsigned i = 0; i < count && next < cells.size(); ++i, ++next)
            if (lineCarries(analysis, field)) kept += "," + cells[next];
    }
    return kept;
}

std::string expectedSamples(const DecodedFile& file) {
    // Pairs the data lines of the classic report, one to one and in order, with the samples of the
    // written sections, and gives each line the section tag and mode tag the reader prints.
    const ReportFormat& format = *file.variant.format;
    std::vector<std::uint8_t> kinds;
    std::vector<std::pair<int, const std::uint8_t*>> slots;
    for (int phase = 0; phase < kPhaseCount; ++phase)
        if (format.sectionWritten[static_cast<std::size_t>(phase)])
            for (std::uint32_t i = 0; i < samplesToRead(file.area, format, phase); ++i) {
                kinds.push_back(file.area[format.layout.sampleOffset(phase, i)]);
                slots.emplace_back(phase, &file.area[format.layout.sampleOffset(phase, i)]);
            }

    std::istringstream classic(classicReport(file));
    std::string line, section, expected;
    std::size_t sample = 0;
    while (std::getline(classic, line)) {
        // Drops a trailing CR so that CRLF line endings compare like LF ones.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Lines starting with '[' open a section and lines starting with '(' are skipped; every
        // other line is taken as a data line.
        if (line.starts_with('[')) {
            section = line;
        } else if (!line.starts_with('(')) {
            // Extra data lines beyond the samples are ignored here; the count check below catches
            // any mismatch in either direction.
            if (sample >= kinds.size()) break;
            const auto [phase, slot] = slots[sample];
            expected += section + " " + std::string(modeTagText(kinds[sample++])) + " " +
                        analysisLine(format, phase, slot, line) + "\n";
        }
    }
    EXPECT_EQ(sample, kinds.size()) << "every sample has its line in the classic report";
    return expected;
}

// The reader's arguments for the samples of `file`, written at `path`.
std::vector<std::string> samplesArguments(const DecodedFile& file, const std::string& path) {
    // The path, followed by every catalogue field name of the variant, in catalogue order.
    std::vector<std::string> arguments{path};
    for (const CatalogueField& field : file.variant.fields)
        arguments.emplace_back(field.name);
    return arguments;
}
std::vector<std::string> samplesCommand(const DecodedFile& file, const std::string& path) {
    std::vector<std::string> command = samplesArguments(file, path);
    command.insert(command.begin(), "samples");
    return command;
}
// What the reader prints for the file at `path` whose samples are `lines`.
std::string readerOutput(const std::string& path, const std::string& lines) {
    // The reader prints a "== path" heading before each file's sample lines.
    return "== " + path + "\n" + lines;
}

DecodedFile describe(std::span<const std::uint8_t> area, const ReportVariant& variant,
                     std::string_view sensor, std::string_view sourceName,
                     std::optional<Position> position = std::nullopt) {
    // Format code 1 and no options pointer: the file gets the default attributes and the netCDF
    // model.
    return DecodedFile{area,
                       variant,
                       sensor,
                       sourceName,
                       static_cast<std::uint8_t>(1),
                       "v2.00",
                       "xelo-decode 2.0.0",
                       position};
}

// A bundled sample decoded in this process, as the program does it: into a
// buffer of DecodeBuffer's size that holds a pattern wherever nothing was
// written, so that a value read from a slot its line leaves out shows.
struct DecodedSample {
    // Filled with 0xA5 rather than zero, so a value read from a slot the decoder never wrote shows
    // up as a pattern instead of a plausible 0.
    std::vector<std::uint8_t> buffer = std::vector<std::uint8_t>(kDecodeBufferSize, 0xA5);
    std::vector<std::uint8_t> data;
    std::string name;
    const SensorReport* report = nullptr;
    const ReportVariant* variant = nullptr;

    explicit DecodedSample(const std::string& fileName) : name(fileName) {
        const std::string text = test::readText(test::sourceDir() + "/samples/" + name);
        data.assign(text.begin(), text.end());
        const SensorBranch* branch = branchForName(name);
        // Without a matching branch, report and variant stay null, which the tests check before
        // use.
        if (!branch) return;
        report = branch->report;
        for (const test::LibraryDecoder& d : test::libraryDecoders())
            if (d.report == report)
                variant = report->variantFor(
                    d.decode(buffer.data(), data.data(), static_cast<std::int32_t>(data.size())));
    }
    DecodedFile file(std::optional<Position> position = std::nullopt) const {
        DecodedFile f = describe(buffer, *variant, report->sensor, name, position);
        // The format code is the first byte of the sample text, or 0 for an empty sample.
        f.formatCode = data.empty() ? 0 : data[0];
        return f;
    }
};

std::vector<std::string> bundledSamples() {
    std::vector<std::string> names;
    for (const std::string& name : test::listDir(test::sourceDir() + "/samples"))
        if (name.ends_with(".hex")) names.push_back(name);
    // Sorted so that the order of files in the reader's command, and in its output, does not
    // depend on the directory listing.
    std::sort(names.begin(), names.end());
    return names;
}

// The path is returned even when the write fails; the failure is recorded without stopping the
// test, so later checks still run.
std::string writeOrFail(const DecodedFile& file, const std::string& path) {
    std::string error;
    EXPECT_TRUE(writeNetcdfReport(file, path, error)) << error;
    return path;
}

TEST(NetcdfReport, EveryBundledSampleReadsBackWithTheClassicDigits) {
    SKIP_WITHOUT_NETCDF();
    test::TempDir dir;
    const std::vector<std::string> names = bundledSamples();
    // At least 20 samples are expected, so an empty or missing samples folder fails instead of
    // passing trivially.
    ASSERT_GE(names.size(), 20u);
    // One reader for all files: starting xarray is the slow part.
    std::vector<std::string> command{"samples"};
    std::string expected;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const DecodedSample decoded(name);
        ASSERT_NE(decoded.variant, nullptr) << "the sample decodes to a variant of its sensor";
        const DecodedFile file = decoded.file();
        const std::string path = writeOrFail(file, dir.file(name + ".nc"));
        const std::string lines = expectedSamples(file);
        ASSERT_FALSE(lines.empty());
        expected += readerOutput(path, lines);
        // Every file after the first is preceded by "--", which separates one file's arguments
        // from the next.
        if (command.size() > 1) command.emplace_back("--");
        for (const std::string& argument : samplesArguments(file, path))
            command.push_back(argument);
    }
    // The whole output is compared at once: every file's lines, in order, digit for digit.
    EXPECT_EQ(readBack(command), expected);
}

// An SBE41 area built byte by byte: every slot holds values in all eight
// fields, so a field that a sample's line leaves out holds bytes that must
// never reach the file.
class Sbe41Area : public ::testing::Test {
  protected:
    // The time of the first descent sample; add() derives every other time from it.
    static constexpr std::uint32_t kTime = 1589522600; // 2020-05-15 06:03:20
    // Filled with 0x5A so that any byte add() does not set is non-zero and visible if it leaks
    // into the file.
    std::vector<std::uint8_t> area = std::vector<std::uint8_t>(kSBE41Layout.size(), 0x5A);

    // The phase's current count gives the new sample's index and is then incremented; the time is
    // kTime + 10*index + 1000*phase, so the park sample (phase 1, index 0) lands at 06:20:00, 1000
    // s after 06:03:20.
    void add(int phase, std::uint8_t kind, float base) {
        const std::uint16_t index = loadU16(&area[kSBE41Layout.countOffset(phase)]);
        storeU16(&area[kSBE41Layout.countOffset(phase)], static_cast<std::uint16_t>(index + 1));
        std::uint8_t* s = &area[kSBE41Layout.sampleOffset(phase, index)];
        s[0] = kind;
        storeU32(s + 1, kTime + 10u * index + 1000u * static_cast<std::uint32_t>(phase));
        // Eight consecutive 4-byte floats starting at the pressure field, each base + (f+1)/3:
        // with base 480.5 they start at 480.8333, 481.1667, 481.5.
        for (int f = 0; f < 8; ++f)
            storeF32(s + offsetof(SBE41Sample, pressure) + 4 * f, base + 1.0f / 3.0f * (f + 1));
    }
    void SetUp() override {
        // The counts are zeroed first because the 0x5A fill would otherwise read as a large count.
        for (int phase = 0; phase < kPhaseCount; ++phase)
            storeU16(&area[kSBE41Layout.countOffset(phase)], 0);
        // Eight samples across four sections: the four descent kinds, one park, two ascent and one
        // surface, which is why the header shows obs = 8.
        add(Descent, AM, 500.25f);
        add(Descent, AM_SD, 480.5f);
        add(Descent, AM_MD, 470.125f);
        add(Descent, AM_SD_MD, 460.0625f);
        add(Park, AM_SD_MD, 1000.0f); // park lines print three values whatever the kind
        add(Ascent, SS, 10.0f);
        add(Ascent, DW, -0.005f);
        add(Surface, RW, 0.5f);
    }
    const ReportVariant& variant() const { return kSBE41Report.variants[0]; }
    test::TempDir dir;
};

TEST_F(Sbe41Area, FieldsTheModeLeavesOutAreFillNeverTheBytesOfTheSlot) {
    SKIP_WITHOUT_NETCDF();
    const DecodedFile file = describe(area, variant(), "sbe41", "F9_001_sbe41.hex");
    const std::string path = writeOrFail(file, dir.file("F9_001_sbe41.nc"));
    const std::string expected = expectedSamples(file);
    // The lines themselves: plain, with deviations, with medians, with both.
    EXPECT_NE(expected.find("[DESCENT] (AM)(SD) 2020-05-15 06:03:30,480.83,481.1667,481.500,"
                            "481.8333,482.1667\n"),
              std::string::npos)
        << expected;
    EXPECT_NE(expected.find("[PARK] (AM)(SD)(MD) 2020-05-15 06:20:00,1000.33,1000.6667,1001.000\n"),
              std::string::npos)
        << expected;
    // The reader must rebuild exactly the lines the classic report prints for the same area.
    EXPECT_EQ(readBack(samplesCommand(file, path)), readerOutput(path, expected));
}

TEST_F(Sbe41Area, NcdumpShowsTheCfAttributes) {
    SKIP_WITHOUT_NETCDF();
    const DecodedFile file = describe(area, variant(), "sbe41", "F9_001_sbe41.hex");
    const std::string header = ncdumpHeader(writeOrFail(file, dir.file("F9_001_sbe41.nc")));
    const char* lines[] = {
        "obs = 8 ;",
        "char trajectory(name_strlen) ;",
        "trajectory:cf_role = \"trajectory_id\" ;",
        "double time(obs) ;",
        "time:standard_name = \"time\" ;",
        "time:units = \"seconds since 1970-01-01 00:00:00 UTC\" ;",
        "time:calendar = \"standard\" ;",
        "double latitude(obs) ;",
        "latitude:standard_name = \"latitude\" ;",
        "latitude:units = \"degrees_north\" ;",
        "latitude:_FillValue = 9.96920996838687e+36 ;",
        "longitude:standard_name = \"longitude\" ;",
        "longitude:units = \"degrees_east\" ;",
        "byte phase(obs) ;",
        "phase:flag_values = 0b, 1b, 2b, 3b, 4b, 5b ;",
        "phase:flag_meanings = \"descent park deep_profile short_park ascent surface\" ;",
        "byte mode(obs) ;",
        "mode:flag_values = 0b, 1b, 2b, 3b, 4b, 5b, 6b ;",
        "mode:flag_meanings = \"SS RW AM AM_SD AM_MD AM_SD_MD DW\" ;",
        "float pressure(obs) ;",
        "pressure:standard_name = \"sea_water_pressure\" ;",
        "pressure:units = \"dbar\" ;",
        "pressure:positive = \"down\" ;",
        "pressure:axis = \"Z\" ;",
        "temperature:standard_name = \"sea_water_temperature\" ;",
        "temperature:units = \"degree_Celsius\" ;",
        "temperature:coordinates = \"time latitude longitude cycle_number pressure trajectory\" ;",
        "temperature:units_metadata = \"temperature: on_scale\" ;",
        "temperature:ancillary_variables = \"temperature_sd median_temperature temperature_qc\" ;",
        "time:units_metadata = \"leap_seconds: none\" ;",
        "temperature_sd:units_metadata = \"temperature: difference\" ;",
        "temperature_sd:cell_methods = \"time: standard_deviation\" ;",
        "temperature_sd:standard_name = \"sea_water_temperature\" ;",
        "median_salinity:cell_methods = \"time: median\" ;",
        "median_salinity:standard_name = \"sea_water_practical_salinity\" ;",
        "salinity:_FillValue = 9.96921e+36f ;",
        "salinity:coverage_content_type = \"physicalMeasurement\" ;",
        "pressure:coverage_content_type = \"coordinate\" ;",
        ":cdm_data_type = \"Trajectory\" ;",
        ":time_coverage_start = \"2020-05-15T06:03:20Z\" ;",
        ":geospatial_vertical_units = \"dbar\" ;",
        "salinity:standard_name = \"sea_water_practical_salinity\" ;",
        "salinity:units = \"1\" ;",
        "salinity:C_format = \"%.3f\" ;",
        "float temperature_sd(obs) ;",
        "temperature_sd:_FillValue = 9.96921e+36f ;",
        "temperature_sd:units = \"K\" ;",
        "temperature_sd:long_name = \"standard deviation of the temperature\" ;",
        "median_salinity:coordinates = \"time latitude longitude cycle_number pressure "
        "trajectory\" ;",
        ":Conventions = \"CF-1.11, ACDD-1.3\" ;",
        ":featureType = \"trajectory\" ;",
        ":title = \"sbe41 samples of one float cycle, from F9_001_sbe41.hex\" ;",
        ":source = \"xelo-decode 2.0.0 with XELOLibrary v2.00\" ;",
        ":sensor = \"sbe41\" ;",
        ":format_code = 1 ;",
        (":comment = \"the position is unknown: the data carry none, so latitude and longitude "
         "hold _FillValue\" ;"),
    };
    for (const char* line : lines)
        EXPECT_NE(header.find(line), std::string::npos) << line << "\n" << header;
    // The vertical coordinate names no coordinates; time has no fill; with no
    // position given there is no horizontal extent, and the statistics are
    // no ancillaries of their own.
    for (const char* absent : {"\tpressure:coordinates", "\ttime:_FillValue", ":geospatial_lat_min",
                               ":geospatial_bounds", "\ttemperature_sd:ancillary"})
        EXPECT_EQ(header.find(absent), std::string::npos) << absent;
    // The history starts with a creation time, whose text begins with "20", and ends by naming the
    // program and the source file.
    EXPECT_NE(header.find(":history = \"20"), std::string::npos) << header;
    EXPECT_NE(header.find(" created by xelo-decode 2.0.0 from F9_001_sbe41.hex\""),
              std::string::npos)
        << header;
}

TEST_F(Sbe41Area, NoSampleIsReadPastTheArea) {
    SKIP_WITHOUT_NETCDF();
    // The descent count says 4500 but the area ends after the second sample:
    // exactly two samples, on an allocation of exactly that size.
    storeU16(&area[kSBE41Layout.countOffset(Descent)], 4500);
    // A vector sized exactly to the cut, so a read of a third sample would leave the allocation.
    const std::vector<std::uint8_t> cut(area.begin(),
                                        area.begin() + kSBE41Layout.sampleOffset(Descent, 2));
    const DecodedFile file = describe(cut, variant(), "sbe41", "F9_001_sbe41.hex");
    const std::string path = writeOrFail(file, dir.file("cut.nc"));
    const std::string expected = expectedSamples(file);
    EXPECT_EQ(std::count(expected.begin(), expected.end(), '\n'), 2);
    EXPECT_EQ(readBack(samplesCommand(file, path)), readerOutput(path, expected));
}

TEST_F(Sbe41Area, AnAreaWithoutSamplesGivesAnEmptyTrajectory) {
    SKIP_WITHOUT_NETCDF();
    // All section counts are zero, so there are no samples in any phase.
    for (int phase = 0; phase < kPhaseCount; ++phase)
        storeU16(&area[kSBE41Layout.countOffset(phase)], 0);
    const DecodedFile file = describe(area, variant(), "sbe41", "F9_001_sbe41.hex");
    const std::string path = writeOrFail(file, dir.file("empty.nc"));
    EXPECT_EQ(readBack(samplesCommand(file, path)), readerOutput(path, ""));
    // Concatenating two empty files still gives an obs dimension, of length 0.
    EXPECT_NE(readBack({"concat", path, path}).find("obs 0\n"), std::string::npos);
}

TEST_F(Sbe41Area, TheCycleIsNamedByItsFileAndAPositionTheUserGaveFillsEveryObservation) {
    SKIP_WITHOUT_NETCDF();
    const DecodedFile unknown = describe(area, variant(), "sbe41", "F9_001_sbe41.hex");
    // Without a position, latitude and longitude read back as NaN (their fill), and the comment
    // explains why.
    EXPECT_EQ(readBack({"cycle", writeOrFail(unknown, dir.file("unknown.nc"))}),
              "trajectory F9_001_sbe41.hex\nlatitude nan\nlongitude nan\ncomment the position is "
              "unknown: the data carry "
              "none, so latitude and longitude hold _FillValue\n");
    const DecodedFile given =
        describe(area, variant(), "sbe41", "F9_001_sbe41.hex", Position{-45.125, 179.5});
    // A position the user gave is written for every observation, and the comment changes to say
    // where it came from.
    EXPECT_EQ(readBack({"cycle", writeOrFail(given, dir.file("given.nc"))}),
              "trajectory F9_001_sbe41.hex\nlatitude -45.125\nlongitude 179.5\ncomment latitude "
              "and longitude are the "
              "position the user gave for this cycle, not one the data carry\n");
}

TEST(NetcdfReport, CyclesConcatenateAlongObsWithAndWithoutAPosition) {
    SKIP_WITHOUT_NETCDF();
    test::TempDir dir;
    const DecodedSample first("F1234_042_sbe41.hex");
    const DecodedSample second("F1234_043_sbe41.hex");
    ASSERT_TRUE(first.variant && second.variant);
    const std::string a = writeOrFail(first.file(), dir.file("a.nc"));
    const std::string b = writeOrFail(second.file(Position{43.5, 7.25}), dir.file("b.nc"));
    // The number of observations in a file is the number of data lines its classic report yields.
    const auto obs = [](const DecodedSample& s) {
        const std::string expected = expectedSamples(s.file());
        return std::count(expected.begin(), expected.end(), '\n');
    };
    const std::string combined = readBack({"concat", a, b});
    // Concatenating a file without a position and one with a position along obs gives the sum of
    // both files' observations.
    EXPECT_NE(combined.find("obs " + std::to_string(obs(first) + obs(second)) + "\n"),
              std::string::npos)
        << combined;
    for (const char* line : {"time obs\n", "latitude obs\n", "temperature obs\n", "mode obs\n"})
        EXPECT_NE(combined.find(line), std::string::npos) << line << combined;
}

// A RAMSES area by hand: the list holds as many values as the count says,
// never more than its 245 slots; the rest of the list is fill.
TEST(NetcdfReport, CountedListValuesBeyondTheCountAreFill) {
    SKIP_WITHOUT_NETCDF();
    std::vector<std::uint8_t> area(kRAMSESLayout.size(), 0);
    // Fills a RAMSES sample: a time of 1589529789 + index, one value of each kind (float1 =
    // 1.005f, which is just below 1.005 as a float and prints as 1.00, and word1 = 65535, the
    // largest 16-bit value), and all 245 list slots set to 65535 - i, including the slots past the
    // count.
    auto add = [&](int phase, std::uint8_t kind, std::uint8_t listCount) {
        const std::uint16_t index = loadU16(&area[kRAMSESLayout.countOffset(phase)]);
        storeU16(&area[kRAMSESLayout.countOffset(phase)], static_cast<std::uint16_t>(index + 1));
        std::uint8_t* s = &area[kRAMSESLayout.sampleOffset(phase, index)];
        s[0] = kind;
        storeU32(s + 1, 1589529789u + index);
        storeF32(s + offsetof(RAMSESSample, float1), 1.005f);
        storeU16(s + offsetof(RAMSESSample, word1), 65535);
        storeF32(s + offsetof(RAMSESSample, float3), -HUGE_VALF); // stored as it is
        storeF32(s + offsetof(RAMSESSample, float4), -0.0005f);
        s[offsetof(RAMSESSample, listCount)] = listCount;
        for (std::uint32_t i = 0; i < kRAMSESListCapacity; ++i)
            storeU16(s + offsetof(RAMSESSample, listValues) + 2 * i,
                     static_cast<std::uint16_t>(65535 - i)); // also past the count
    };
    // Counts of 3, 0, 250 and 245: a short list, an empty list, a count beyond the capacity and a
    // full list.
    add(Descent, DW, 3);
    add(Descent, RW, 0);
    add(Park, RW, 250); // more than the list holds
    add(Ascent, RW, 245);
    const DecodedFile file =
        describe(area, kRAMSESReport.variants[0], "ramses", "F9_001_ramses.hex");
    test::TempDir dir;
    const std::string path = writeOrFail(file, dir.file("F9_001_ramses.nc"));
    const std::string expected = expectedSamples(file);
    // With a count of 3, the line holds the count followed by exactly the first three list values:
    // 65535, 65534, 65533.
    EXPECT_NE(expected.find("[DESCENT] (DW) 2020-05-15 08:03:09,1.00,65535,0.00,-inf,-0.001,"
                            "0.000,0,3,65535,65534,65533\n"),
              std::string::npos)
        << expected;
    EXPECT_EQ(readBack(samplesCommand(file, path)), readerOutput(path, expected));

    // Integers are widened so that their fill is no value they can hold
    // (65535 of a word stays a value); the list's axis is a coordinate.
    const std::string header = ncdumpHeader(path);
    // A 16-bit word is widened to int, so 65535 stays a real value and the fill -2147483647 cannot
    // be confused with data; list_count is a short with fill -32767.
    for (const char* line :
         {"list_index = 245 ;", "int list(obs, list_index) ;", "list:_FillValue = -2147483647 ;",
          "short list_count(obs) ;", "list_count:_FillValue = -32767s ;", "int word1(obs) ;",
          "word1:_FillValue = -2147483647 ;", "float float1(obs) ;",
          "int list_index(list_index) ;"})
        EXPECT_NE(header.find(line), std::string::npos) << line << "\n" << header;
}

TEST(NetcdfReport, AFailedWriteSaysWhyAndLeavesNoFile) {
    SKIP_WITHOUT_NETCDF();
    test::TempDir dir;
    const DecodedSample sample("F1234_042_sbe41.hex");
    ASSERT_NE(sample.variant, nullptr);
    test::writeText(dir.file("plain"), "a file, not a folder");
    struct Case {
        std::string path;
        std::string error;
    };
    // Each failure reports the operating system's reason text: a missing parent folder, a parent
    // that is a plain file, and a path that is itself a folder.
    const Case cases[] = {
        {dir.file("missing/F1234_042_sbe41.nc"), "No such file or directory"},
        {dir.file("plain/F1234_042_sbe41.nc"), "Not a directory"},
        {dir.path(), "Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string error;
        EXPECT_FALSE(writeNetcdfReport(sample.file(), c.path, error));
        EXPECT_EQ(error, c.error);
    }
    // After the failures, the folder holds only the plain file, and its contents are untouched, so
    // no partial or temporary file was left behind.
    EXPECT_EQ(test::listDir(dir.path()), std::vector<std::string>{"plain"});
    EXPECT_EQ(test::readText(dir.file("plain")), "a file, not a folder");
}

TEST(NetcdfReport, AnExistingFileIsReplaced) {
    SKIP_WITHOUT_NETCDF();
    test::TempDir dir;
    const DecodedSample sample("F1234_042_sbe41.hex");
    ASSERT_NE(sample.variant, nullptr);
    const std::string path = dir.file("F1234_042_sbe41.nc");
    // A larger file of a different kind already sits at the path; the write must replace it with a
    // readable report.
    test::writeText(path, std::string(100000, 'x'));
    writeOrFail(sample.file(), path);
    EXPECT_EQ(readBack(samplesCommand(sample.file(), path)),
              readerOutput(path, expectedSamples(sample.file())));
}

// Writes `path` with files limited to 8 KiB and exits 3 when the write
// failed, 0 when it did not.
[[noreturn]] void writeUnderAFileSizeLimit(const DecodedFile& file, const std::string& path) {
    // With SIGXFSZ ignored, a write past the size limit fails with an error instead of killing the
    // process, so writeNetcdfReport can report the failure and clean up.
    std::signal(SIGXFSZ, SIG_IGN);
    // The soft and hard limits are both 8192 bytes, so the process cannot raise the limit again.
    const rlimit limit{8192, 8192};
    setrlimit(RLIMIT_FSIZE, &limit);
    std::string error;
    const bool written = writeNetcdfReport(file, path, error);
    // The error is printed even on success, when it is empty; the death test's pattern requires
    // text after "error: ", so it only matches a real reason.
    std::cerr << "error: " << error << "\n";
    std::exit(written ? 0 : 3);
}

// The disk fills up while the file is written (a file size limit in a child
// process): the write fails with the library's reason and removes the file.
TEST(NetcdfReportDeathTest, ADiskThatFillsUpLeavesNoPartialFile) {
    SKIP_WITHOUT_NETCDF();
    // The threadsafe style runs the death test in a fresh run of the test binary, so the file size
    // limit never applies to the parent process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    test::TempDir dir;
    // The test relies on this sample's report being larger than 8 KiB, so the limited write has to
    // fail.
    const DecodedSample sample("F1234_042_uvp6_blk.hex");
    ASSERT_NE(sample.variant, nullptr);
    const std::string path = dir.file("F1234_042_uvp6_blk.nc");
    EXPECT_EXIT(writeUnderAFileSizeLimit(sample.file(), path), ::testing::ExitedWithCode(3),
                "error: .+");
    EXPECT_FALSE(test::exists(path));
    // Without the limit the same file is written.
    writeOrFail(sample.file(), path);
    EXPECT_TRUE(test::exists(path));
}

} // namespace
} // namespace xelo
