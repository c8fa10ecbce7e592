// The tidy report and the driver's formats: the tidy file's comments, header,
// rows and empty cells; names, output folder and --all-variants; and the
// reports of one decode written all or none, with faults injected into the
// stream writes and into the writes by name.
#include "core/sensor_branches.h"
#include "framing/bytes.h"
#include "layouts/ecov2.h"
#include "layouts/sbe41.h"
#include "support/bytes_builder.h"
#include "support/driver_fixture.h"
#include "writers/tag_words.h"
#include "writers/tidy_report.h"

#include <gtest/gtest.h>

#include <fstream>

#include <sys/stat.h>

namespace xelo {
namespace {

using test::Bytes;
using test::readText;
using test::writeText;

// FormatCode 2 profile record: step 1 and pressure, temperature, salinity raws.
std::vector<std::uint8_t> plain(std::uint16_t p = 1100, std::uint16_t t = 6000,
                                std::uint16_t s = 35000) {
    // The leading u16(1) is the step from the previous record, so consecutive plain() records fall
    // one second apart. With the default raws 1100, 6000 and 35000, the reports below show 10.00,
    // 1.0000 and 35.000.
    return Bytes().u16(1).u16(p).u16(t).u16(s).vec();
}

// Kinds AM, AM_SD, AM_MD in the descent, a park-like sample, and an SS ascent.
const std::vector<std::uint8_t> kModes = Bytes(2)
                                             .tag("[DESCENT](AM)")
                                             .u32(1589529600)
                                             .raw(plain())
                                             .tag("(AM)(SD)")
                                             .u32(1589529600)
                                             .raw(plain())
                                             .raw({0xFF, 0x02})
                                             .tag("(AM)(MD)")
                                             .u32(1589529600)
                                             .raw(plain())
                                             .u16(1200)
                                             .u16(7000)
                                             .u16(100)
                                             .tag("[PARK]")
                                             .u32(1589529600)
                                             .u16(1000)
                                             .u16(9000)
                                             .u16(15000)
                                             .tag("[ASCENT](SS)")
                                             .u32(946684800)
                                             .u16(1000)
                                             .u16(5000)
                                             .u16(10000)
                                             .vec();

// Every tidy report carries this line right before its column header, with or without a position.
const std::string kFlagsComment = "# *_qc: real-time quality flags: 0 no QC, 1 good, 2 probably "
                                  "good, 3 probably bad, 4 bad, 9 missing\n";
// The SBE41 columns after the fixed leading ones. A row fills the sd and median columns only for a
// mode whose samples carry them; other modes leave those cells empty.
const std::string kColumns =
    "pressure (dbar),pressure_qc,temperature (degree_Celsius),temperature_qc,salinity (1),"
    "salinity_qc,temperature_sd (K),salinity_sd (1),median_pressure (dbar),median_temperature "
    "(degree_Celsius),median_salinity (1)\n";
const std::string kHeader = "time,time_qc,phase,mode," + kColumns;
// The position_qc column appears only when the decode was given a position, as in the
// CommentsNoteThePosition test.
const std::string kHeaderWithPosition = "time,time_qc,phase,mode,position_qc," + kColumns;

class ReportFormats : public test::DriverTest {
  protected:
    // A fixed program version keeps the "# program:" comment line of the tidy report predictable.
    ReportFormats() { state->request.programVersion = "xelo-decode 9.9.9"; }
    std::string stem(const std::string& name) const {
        return dir.file(name.substr(0, name.size() - 3));
    }
};

TEST_F(ReportFormats, TidyRowsCarryTheClassicDigitsAndLeaveOtherModesEmpty) {
    // Both formats come from one decode, so the tidy rows can be checked against the classic
    // report's digits.
    state->request.formats = ClassicOutput | TidyOutput;
    const auto outcome = decodeFile("F1_sbe41.hex", kModes);
    ASSERT_TRUE(outcome.reportWritten) << outcome.message;
    // The three descent samples share one pressure: all but the first fail
    // the pressure test, which the message counts.
    EXPECT_EQ(outcome.message, "Decoding result\r\n- Descent: 3\r\n- Park: 1\r\n- Ascent: 1\r\n"
                               "QC: 2 of 3 descent samples flagged bad (pressure increasing 2)");
    // Raw pressure 1000 (park and ascent) shows as 0.00 and 1200 (the median) as 20.00. The SD
    // bytes 0xFF and 0x02 show as -0.0010 and 0.0020.
    EXPECT_EQ(readText(dir.file("F1_sbe41.csv")),
              "[DESCENT]\r\n(AM)\r\n2020-05-15 08:00:01,10.00,1.0000,35.000\r\n"
              "(AM)(SD)\r\n2020-05-15 08:00:01,10.00,1.0000,35.000,-0.0010,0.0020\r\n"
              "(AM)(MD)\r\n2020-05-15 08:00:01,10.00,1.0000,35.000,20.00,2.0000,0.100\r\n"
              "[PARK]\r\n2020-05-15 08:00:00,0.00,4.0000,15.000\r\n"
              "[ASCENT]\r\n(SS)\r\n2000-01-01 00:00:00,0.00,0.0000,10.000\r\n");
    // The three descent samples share a pressure, so the second and third get flag 4 on every
    // measured column. The park sample has no mode tag, yet its row says RW.
    EXPECT_EQ(readText(dir.file("F1_sbe41.tidy.csv")),
              "# source: F1_sbe41.hex\n"
              "# sensor: sbe41\n"
              "# variant: FormatCode 2\n"
              "# library: v2.00\n"
              "# program: xelo-decode 9.9.9\n"
              "# times are UTC as recorded by the instrument\n" +
                  kFlagsComment + kHeader +
                  "2020-05-15T08:00:01Z,1,descent,AM,10.00,1,1.0000,1,35.000,1,,,,,\n"
                  "2020-05-15T08:00:01Z,1,descent,AM_SD,10.00,4,1.0000,4,35.000,4,-0.0010,"
                  "0.0020,,,\n"
                  "2020-05-15T08:00:01Z,1,descent,AM_MD,10.00,4,1.0000,4,35.000,4,,,20.00,"
                  "2.0000,0.100\n"
                  "2020-05-15T08:00:00Z,1,park,RW,0.00,1,4.0000,1,15.000,1,,,,,\n"
                  "2000-01-01T00:00:00Z,1,ascent,SS,0.00,1,0.0000,1,10.000,1,,,,,\n");
    // The data file and the two reports; any temporary file left behind would raise the count.
    EXPECT_EQ(test::listDir(dir.path()).size(), 3u);
}

// Stale bytes of an earlier, longer sample stay in the area's slots; the
// tidy row of a plain sample must not show them.
TEST_F(ReportFormats, StaleBytesOfTheAreaNeverReachACell) {
    state->request.formats = TidyOutput;
    // The first decode leaves longer AM_SD and AM_MD samples in the state's area, which the second
    // decode then reuses.
    ASSERT_TRUE(decodeFile("F1_sbe41.hex", kModes).reportWritten);
    // Three plain records after one time word: the step of 1 in each gives 08:00:01, :02 and :03.
    const auto outcome = decodeFile(
        "F2_sbe41.hex",
        Bytes(2).tag("[DESCENT](AM)").u32(1589529600).raw(plain()).raw(plain()).raw(plain()).vec());
    ASSERT_TRUE(outcome.reportWritten);
    const std::string tidy = readText(dir.file("F2_sbe41.tidy.csv"));
    // One pressure for three samples: the last two are flagged 4.
    const std::string first = "1,descent,AM,10.00,1,1.0000,1,35.000,1,,,,,\n";
    const std::string repeated = "1,descent,AM,10.00,4,1.0000,4,35.000,4,,,,,\n";
    const std::string rows = "2020-05-15T08:00:01Z," + first + "2020-05-15T08:00:02Z," + repeated +
                             "2020-05-15T08:00:03Z," + repeated;
    // Only the tail is compared, since the comments and header were already checked in the
    // previous test.
    EXPECT_EQ(tidy.substr(tidy.size() - rows.size()), rows);
}

TEST_F(ReportFormats, WordsComeFromTheTags) {
    const char* phases[] = {"descent", "park", "deep_profile", "short_park", "ascent", "surface"};
    const char* modes[] = {"SS", "RW", "AM", "AM_SD", "AM_MD", "AM_SD_MD", "DW"};
    // The arrays follow the numbering of phases and modes, so index p or m must give that word.
    for (std::uint8_t p = 0; p < kPhaseCount; ++p)
        EXPECT_EQ(phaseWord(p).view(), phases[p]);
    for (std::uint8_t m = 0; m < kModeCount; ++m)
        EXPECT_EQ(modeWord(m).view(), modes[m]);
}

// Keeps every byte and never fails, so any failure in the tidy tests can only come from the writer
// itself.
class StringSink final : public TextSink {
  public:
    std::string text;
    bool write(const char* bytes, std::size_t size) override {
        text.append(bytes, size);
        return true;
    }
};

std::string tidyOf(const DecodedFile& file) {
    StringSink sink;
    // The 64-byte buffer is smaller than the header lines, so BlockWriter has to pass text to the
    // sink several times before finish.
    char buffer[64];
    BlockWriter out(sink, buffer, sizeof buffer);
    auto line = std::make_unique<LineBuilder>();
    writeTidyReport(file, *line, out);
    // finish hands the last buffered bytes to the sink; without it the text would be cut short.
    EXPECT_TRUE(out.finish());
    return sink.text;
}

TEST(TidyReport, CommentsNoteThePositionAndKeepNamesOnOneValidLine) {
    // With every section count zero, the report holds only its comment lines and its header.
    std::vector<std::uint8_t> area(kSBE41Layout.size(), 0); // every section empty
    const ReportVariant& variant = kSBE41Report.variants[0];
    const struct {
        std::string_view name;
        std::string_view shown;
    } names[] = {
        {"F_sbe41.hex", "F_sbe41.hex"},
        {"Flotteur_\xC3\xA9t\xC3\xA9_sbe41.hex", "Flotteur_\xC3\xA9t\xC3\xA9_sbe41.hex"},
        {"a\nb\r\x7F_sbe41.hex", "a?b??_sbe41.hex"},
        {"\xFF\xC3_\xE2\x82_\xED\xA0\x80_\xC0\xAF.hex", "??_??_???_??.hex"}, // not UTF-8
        {"F,#1_sbe41.hex", "F,#1_sbe41.hex"},
    };
    for (const auto& n : names) {
        // The given position adds both the position comment line and the position_qc column to the
        // header.
        const DecodedFile file{area, variant, "sbe41", n.name,
                               2,    "v2.00", "p 1",   Position{-33.5, 151.25}};
        const std::string tidy = tidyOf(file);
        EXPECT_EQ(tidy, "# source: " + std::string(n.shown) +
                            "\n# sensor: sbe41\n# variant: FormatCode 2\n# library: v2.00\n"
                            "# program: p 1\n# times are UTC as recorded by the instrument\n"
                            "# position given by the user: latitude -33.5 degrees_north, "
                            "longitude 151.25 degrees_east\n" +
                            kFlagsComment + kHeaderWithPosition);
    }
}

TEST_F(ReportFormats, ReportNamesReplaceTheClassicCsv) {
    // Only the last extension is replaced. An empty folder keeps the data file's directory, and a
    // folder with or without a trailing slash gets exactly one separator.
    EXPECT_EQ(reportNameFor("/d/F1_sbe41.hex", "", TidyOutput), "/d/F1_sbe41.tidy.csv");
    EXPECT_EQ(reportNameFor("/d/F1_sbe41.hex", "/out/", NetcdfOutput), "/out/F1_sbe41.nc");
    // Here ".old" is the last extension, so ".hex" stays in the name.
    EXPECT_EQ(reportNameFor("a_sbe41.hex.old", "/out", TidyOutput), "/out/a_sbe41.hex.tidy.csv");
    test::TempDir out;
    // With an output folder set, reports go there and the data folder keeps only its data file.
    state->outputFolder = out.path();
    state->request.formats = TidyOutput;
    EXPECT_TRUE(decodeFile("F1_sbe41.hex", kModes).reportWritten);
    EXPECT_EQ(test::listDir(out.path()), std::vector<std::string>{"F1_sbe41.tidy.csv"});
    EXPECT_EQ(test::listDir(dir.path()).size(), 1u);
    // Only the classic report could overwrite the data file itself.
    EXPECT_TRUE(decodeFile("F1_sbe41.hex_x.csv", kModes).reportWritten);
    // This data name ends in ".csv", yet its tidy report gets its own distinct name and is
    // written.
    EXPECT_TRUE(test::exists(out.file("F1_sbe41.hex_x.tidy.csv")));
}

// A NetCDF writer for the tests: writes some bytes to the path it is given,
// then succeeds or fails as told.
struct FakeNetcdf {
    // The members are static because the state stores a plain function pointer, which can carry no
    // object.
    static inline bool succeed = true;
    static inline std::string lastPath;
    static bool write(const DecodedFile& file, const std::string& path, std::string& error) {
        lastPath = path;
        // Bytes are written even when failing, so the failure tests can check that partial output
        // is removed.
        std::ofstream(path, std::ios::binary) << "netcdf of " << file.sourceName;
        // The error text set here later appears in the outcome's detail.
        if (!succeed) error = "disk full";
        return succeed;
    }
};

TEST_F(ReportFormats, TheNetcdfReportIsWrittenByNameBesideItsTarget) {
    state->netcdfWriter = &FakeNetcdf::write;
    FakeNetcdf::succeed = true;
    state->request.formats = NetcdfOutput;
    ASSERT_TRUE(decodeFile("F1_sbe41.hex", kModes).reportWritten);
    EXPECT_EQ(readText(dir.file("F1_sbe41.nc")), "netcdf of F1_sbe41.hex");
    // The writer was handed a temporary path starting with the target name and a dot, never the
    // target itself.
    EXPECT_EQ(FakeNetcdf::lastPath.rfind(dir.file("F1_sbe41.nc."), 0), 0u) << FakeNetcdf::lastPath;
    // The data file and the committed .nc file; the temporary is gone.
    EXPECT_EQ(test::listDir(dir.path()).size(), 2u);
}

std::string cannotWrite(const std::string& path) {
    return std::string("Cannot write file \"").append(path).append("\"");
}

// Every way one of the reports can fail: nothing of the run replaces a
// report, no temporary file stays, and the message names the report.
TEST_F(ReportFormats, WhenAnyReportCannotBeWrittenNoneIsReplaced) {
    // All three formats are asked for in every case, so any one failing must keep all three old
    // reports.
    state->netcdfWriter = &FakeNetcdf::write;
    state->request.formats = ClassicOutput | TidyOutput | NetcdfOutput;
    const std::string nc = dir.file("F1_sbe41.nc");
    const struct {
        const char* what;
        test::Faults faults;
        bool netcdfSucceeds;
        std::string message;
    } cases[] = {
        {"the classic write", {.writeLimit = 20}, true, cannotWrite(dir.file("F1_sbe41.csv"))},
        {"the tidy write", {.writeLimit = 400}, true, cannotWrite(dir.file("F1_sbe41.tidy.csv"))},
        {"the creation", {.failCreate = true}, true, cannotWrite(dir.file("F1_sbe41.csv"))},
        {"the NetCDF writer", {}, false, cannotWrite(nc)},
        {"every rename", {.failCommit = true}, true, cannotWrite(dir.file("F1_sbe41.csv"))},
    };
    // Each case refills these with known text, so any replacement by the run would show.
    const char* old[] = {"F1_sbe41.csv", "F1_sbe41.tidy.csv", "F1_sbe41.nc"};
    for (const auto& c : cases) {
        for (const char* name : old)
            writeText(dir.file(name), std::string("yesterday's ") + name);
        // Limits of 20 and 400 bytes stop the classic and the tidy write respectively, as the
        // expected messages show.
        files.faults = c.faults;
        FakeNetcdf::succeed = c.netcdfSucceeds;
        const auto outcome = decodeFile("F1_sbe41.hex", kModes);
        // Each case expects MessageKind::Error, no report written, and a message naming the report
        // that failed.
        EXPECT_EQ(outcome.kind, MessageKind::Error) << c.what;
        EXPECT_EQ(outcome.message, c.message) << c.what;
        EXPECT_FALSE(outcome.reportWritten) << c.what;
        if (!c.netcdfSucceeds) {
            // The reason, and the old reports that stay.
            EXPECT_EQ(outcome.detail, "disk full (the old reports \"" + dir.file("F1_sbe41.csv") +
                                          "\" and \"" + dir.file("F1_sbe41.tidy.csv") +
                                          "\" are kept)");
        }
        for (const char* name : old)
            EXPECT_EQ(readText(dir.file(name)), std::string("yesterday's ") + name) << c.what;
        // The data file and the three old reports; any leftover temporary would make five.
        EXPECT_EQ(test::listDir(dir.path()).size(), 4u) << c.what << ": a temporary file was left";
    }
    // A path that cannot be reserved: the NetCDF report alone.
    state->request.formats = NetcdfOutput;
    // Reserving the temporary fails, so the NetCDF report cannot be written and its old file
    // stays.
    files.faults = {.failCreate = true};
    EXPECT_EQ(decodeFile("F1_sbe41.hex", kModes).message, cannotWrite(nc));
    EXPECT_EQ(readText(nc), "yesterday's F1_sbe41.nc");
    EXPECT_EQ(test::listDir(dir.path()).size(), 4u);
}

// ECOv2 1-channel data: a variant the classic report refuses.
std::int32_t oneChannelEcov2(void* result, const std::uint8_t*, std::int32_t) {
    using Sample = ECOv2Sample<1>;
    // Writes straight into the result area and ignores the data bytes. Every section is empty
    // except Park, which holds one sample.
    auto* area = static_cast<std::uint8_t*>(result);
    const ResultLayout& layout = kChannelLayout<Sample>;
    for (int phase = 0; phase < kPhaseCount; ++phase)
        storeU16(area + layout.countOffset(phase), phase == Park ? 1 : 0);
    std::uint8_t* sample = area + layout.sampleOffset(Park, 0);
    // The mode byte comes first, then the u32 time at offset 1; 1589529600 is shown as 2020-05-15
    // 08:00:00.
    sample[0] = RW;
    storeU32(sample + 1, 1589529600);
    storeF32(sample + offsetof(Sample, pressure), 1000.5f);
    // -42 is stored as its u32 bit pattern. The reports print -42, so the channel is read back as
    // signed.
    storeU32(sample + offsetof(Sample, channel), static_cast<std::uint32_t>(-42));
    // The returned code picks the report variant, here the one-channel ECOv2 variant.
    return XELO_ECOV2_1CH_DECODED;
}

TEST_F(ReportFormats, RefusedVariantsAreWrittenInEveryFormatOnlyWhenAsked) {
    // Replacing the bound entry makes decodeFile call oneChannelEcov2 for an ecov2 file name.
    state->library.entries[kECOv2Entry] = reinterpret_cast<void*>(&oneChannelEcov2);
    state->request.formats = ClassicOutput | TidyOutput;
    // The single data byte 0x12 is FormatCode 18, which the tidy variant comment names.
    const auto refused = decodeFile("F1_ecov2.hex", {0x12});
    EXPECT_EQ(refused.message, "Unknown sensor type");
    EXPECT_EQ(refused.unknownSensor, UnknownSensor::VariantRefused);
    EXPECT_EQ(refused.detail, "ecov2, 1 channel, is a variant the classic report refuses");
    // A refused variant writes nothing: only the data file is there.
    EXPECT_EQ(test::listDir(dir.path()).size(), 1u);

    // With allVariants set, the same code is written in both asked formats.
    state->request.allVariants = true;
    const auto written = decodeFile("F1_ecov2.hex", {0x12});
    EXPECT_EQ(written.message, "Decoding result\r\n- Park: 1");
    EXPECT_EQ(readText(dir.file("F1_ecov2.csv")), "[PARK]\r\n2020-05-15 08:00:00,1000.50,-42\r\n");
    const std::string tidy = readText(dir.file("F1_ecov2.tidy.csv"));
    EXPECT_NE(tidy.find("# variant: 1 channel, FormatCode 18\n"), std::string::npos);
    EXPECT_NE(tidy.find("time,time_qc,phase,mode,pressure (dbar),pressure_qc,channel (1),"
                        "channel_sd (1),median_pressure (dbar),median_channel (1)\n"
                        "2020-05-15T08:00:00Z,1,park,RW,1000.50,1,-42,,,\n"),
              std::string::npos)
        << tidy;
}

// A report that a library writes by name goes through the same output: the
// reserved temporary file is written by its path while the output is open.
TEST(ReportWrittenByName, ReplacesItsTargetOnlyOnCommit) {
    test::TempDir dir;
    const std::string target = dir.file("F1_sbe41.nc");
    writeText(target, "old");
    FileError error;
    {
        // Reserves a temporary file beside the target; the target is untouched until commit.
        auto out = realFileSystem().createReplacement(target, error);
        ASSERT_TRUE(out);
        EXPECT_EQ(out->temporaryPath().rfind(target + ".", 0), 0u);
        // The temporary exists empty at once, which keeps another reservation from taking the same
        // name.
        EXPECT_EQ(readText(out->temporaryPath()), ""); // reserved: no other run takes the name
        writeText(out->temporaryPath(), "new");
        // commit puts the temporary in place of the target.
        EXPECT_TRUE(out->commit(error)) << error.reason();
    }
    EXPECT_EQ(readText(target), "new");
    EXPECT_EQ(test::listDir(dir.path()), std::vector<std::string>{"F1_sbe41.nc"});

    // Without a commit, whatever the writer left is removed and the target kept.
    {
        auto first = realFileSystem().createReplacement(target, error);
        auto second = realFileSystem().createReplacement(target, error);
        ASSERT_TRUE(first && second);
        // Two open reservations for one target get distinct temporary paths.
        EXPECT_NE(first->temporaryPath(), second->temporaryPath());
        writeText(first->temporaryPath(), "partial");
    }
    // Both outputs went out of scope without commit: the target keeps its old text.
    EXPECT_EQ(readText(target), "new");
    // Both temporaries, including the one written to, were removed.
    EXPECT_EQ(test::listDir(dir.path()).size(), 1u);

    // A folder in place of the target: the commit fails, nothing stays.
    ASSERT_EQ(mkdir(dir.file("F2_sbe41.nc").c_str(), 0755), 0);
    {
        auto out = realFileSystem().createReplacement(dir.file("F2_sbe41.nc"), error);
        ASSERT_TRUE(out);
        writeText(out->temporaryPath(), "new");
        // A folder occupies the target, so putting the temporary in its place fails.
        EXPECT_FALSE(out->commit(error));
    }
    // F1_sbe41.nc and the folder remain; the failed commit left no temporary.
    EXPECT_EQ(test::listDir(dir.path()).size(), 2u);
    // The folder of the target does not exist, so no reservation is made and the result tests
    // false.
    EXPECT_FALSE(realFileSystem().createReplacement(dir.file("no/such/folder.nc"), error));
}

TEST(OutputRequest, FormatListsAreCheckedWordByWord) {
    const struct {
        std::string_view text;
        int formats; // -1: refused
        std::string_view error;
    } cases[] = {
        {"classic", ClassicOutput, ""},
        {"tidy", TidyOutput, ""},
        {"classic,tidy,netcdf", ClassicOutput | TidyOutput | NetcdfOutput, ""},
        {"netcdf,tidy,tidy", TidyOutput | NetcdfOutput, ""},
        {"", -1, "--format needs a list of formats (classic, tidy, netcdf, archive)"},
        {"tidy,", -1, "--format needs a list of formats (classic, tidy, netcdf, archive)"},
        {"classic,,tidy", -1, "--format needs a list of formats (classic, tidy, netcdf, archive)"},
        {"Tidy", -1, "unknown format \"Tidy\" (the formats are classic, tidy, netcdf and archive)"},
        {"csv", -1, "unknown format \"csv\" (the formats are classic, tidy, netcdf and archive)"},
        {"tidy netcdf", -1,
         "unknown format \"tidy netcdf\" (the formats are classic, tidy, netcdf and archive)"},
    };
    for (const auto& c : cases) {
        // 0x80 is no format bit, so this checks that a refused list leaves formats untouched. A
        // success sets formats to exactly the listed bits rather than adding to the old value.
        std::uint8_t formats = 0x80;
        std::string error;
        EXPECT_EQ(parseFormatList(c.text, formats, error), c.formats >= 0) << c.text;
        // Repeated words are accepted once. Names are case-sensitive, and empty items and spaces
        // are refused.
        EXPECT_EQ(formats, c.formats >= 0 ? c.formats : 0x80) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST(OutputRequest, PositionsAreDecimalDegreesInRange) {
    const std::string bad = "--position needs LAT,LON in decimal degrees, as 43.7,-7.25";
    const std::string badLatitude = "the latitude of --position lies outside -90 to 90 degrees";
    const std::string badLongitude = "the longitude of --position lies outside -180 to 180 degrees";
    const struct {
        std::string_view text;
        double latitude, longitude;
        std::string error;
    } cases[] = {
        {"43.7,-7.25", 43.7, -7.25, ""},
        {"-90,180", -90, 180, ""},
        {"90,-180", 90, -180, ""},
        {"+1.5, 2", 1.5, 2, ""},
        {"0,0", 0, 0, ""},
        {".5,7.", 0.5, 7, ""},
        // Longer than a double holds: still the nearest double.
        {"43.70000000000000000000000000001,7.2499999999999999999999999", 43.7, 7.25, ""},
        {"90.0001,0", 0, 0, badLatitude},
        {"-91,0", 0, 0, badLatitude},
        {"0,180.5", 0, 0, badLongitude},
        {"0,-360", 0, 0, badLongitude},
        {"43.7", 0, 0, bad},
        {"43.7;7", 0, 0, bad},
        {"43.7,7,1", 0, 0, bad},
        {"nan,0", 0, 0, bad},
        {"0,inf", 0, 0, bad},
        {"4e1,0", 0, 0, bad},
        {"0x1p3,0", 0, 0, bad},
        {".,0", 0, 0, bad},
        // One sign at most: "+-1" is no number.
        {"+-1,0", 0, 0, bad},
        {"0,++7", 0, 0, bad},
        {"43.7N,7E", 0, 0, bad},
        {",", 0, 0, bad},
        {"", 0, 0, bad},
    };
    for (const auto& c : cases) {
        // Position starts at -1,-1 and is checked only on success; failing cases expect no
        // particular value.
        Position position{-1, -1};
        std::string error;
        EXPECT_EQ(parsePosition(c.text, position, error), c.error.empty()) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        // The bounds are inclusive and one sign at most is taken. A space after the comma and bare
        // leading or trailing dots are allowed; exponents, hex, nan and inf are refused.
        if (c.error.empty()) {
            EXPECT_EQ(position.latitude, c.latitude) << c.text;
            EXPECT_EQ(position.longitude, c.longitude) << c.text;
        }
    }
}

} // namespace
} // namespace xelo
