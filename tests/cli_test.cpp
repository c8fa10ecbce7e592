// xelo-decode as a user runs it: exit status, what it prints where, options,
// and where it finds the library.
#include "support/bytes_builder.h"
#include "support/files.h"
#include "writers/netcdf_report.h"
#include "xelo_result_codes.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace xelo {
namespace {

using test::Bytes;
using test::readText;
using test::run;
using test::TempDir;
using test::writeFile;

const std::vector<std::uint8_t> kDescentAndPark =
    Bytes(XELO_FORMAT_SBE41_PLAIN)
        .tag("[DESCENT](AM)")
        .u32(1589529600)
        .raw({0x0A, 0x00, 0x72, 0x17, 0xC1, 0x43, 0x07, 0x87})
        .tag("[PARK]")
        .u32(1589529600)
        .raw({0x72, 0x17, 0xC1, 0x43, 0x07, 0x87})
        .vec();
const std::string kReport = "[DESCENT]\r\n(AM)\r\n2020-05-15 08:00:10,500.20,12.3450,34.567\r\n"
                            "[PARK]\r\n2020-05-15 08:00:00,500.20,12.3450,34.567\r\n";

std::string cli() {
    return test::binDir() + "/xelo-decode";
}

class Cli : public ::testing::Test {
  protected:
    TempDir dir;
    void SetUp() override { writeFile(dir.file("F1_sbe41.hex"), kDescentAndPark); }
};

TEST_F(Cli, DecodesAFileAndPrintsTheSummary) {
    const auto r = run({cli(), dir.file("F1_sbe41.hex")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Decoding result\n- Descent: 1\n- Park: 1\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(readText(dir.file("F1_sbe41.csv")), kReport);
}

TEST_F(Cli, SeveralFilesArePrefixedAndAnyFailureFailsTheRun) {
    writeFile(dir.file("F2_sbe41.hex"),
              Bytes(XELO_FORMAT_SBE41_PLAIN).tag("[PARK](AM)").u32(0).vec());
    const auto r = run({cli(), "F1_sbe41.hex", "F2_sbe41.hex", "notes.txt"}, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "F1_sbe41.hex: Decoding result\n- Descent: 1\n- Park: 1\n");
    EXPECT_EQ(r.err,
              "F2_sbe41.hex: The file is corrupted\nnotes.txt: Please select a *.hex file\n");
    EXPECT_TRUE(test::exists(dir.file("F1_sbe41.csv")));
    EXPECT_FALSE(test::exists(dir.file("F2_sbe41.csv")));
}

TEST_F(Cli, QuietPrintsNothingButKeepsTheStatus) {
    auto ok = run({cli(), "--quiet", dir.file("F1_sbe41.hex")});
    EXPECT_EQ(ok.status, 0);
    EXPECT_EQ(ok.out + ok.err, "");
    auto bad = run({cli(), "--quiet", dir.file("missing_sbe41.hex")});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.out + bad.err, "");
}

TEST_F(Cli, OutputFolderTakesTheReports) {
    TempDir out;
    const auto r = run({cli(), "-o", out.path(), dir.file("F1_sbe41.hex")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(readText(out.file("F1_sbe41.csv")), kReport);
    EXPECT_FALSE(test::exists(dir.file("F1_sbe41.csv")));
    const auto missing =
        run({cli(), "--output-dir", dir.file("nowhere"), dir.file("F1_sbe41.hex")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "Cannot write file \"" + dir.file("nowhere") + "/F1_sbe41.csv\"\n");
}

TEST_F(Cli, UsageErrorsExitWithTwo) {
    for (const auto& args : std::vector<std::vector<std::string>>{
             {cli()}, {cli(), "--bogus", "x.hex"}, {cli(), "-o"}, {cli(), "--library"}}) {
        const auto r = run(args);
        EXPECT_EQ(r.status, 2) << args.back();
        EXPECT_NE(r.err.find("xelo-decode --help"), std::string::npos);
        EXPECT_EQ(r.err.find('\r'), std::string::npos) << args.back();
    }
    const auto help = run({cli(), "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: xelo-decode [options] FILE..."), std::string::npos);
    EXPECT_NE(help.out.find("The current folder is never searched."), std::string::npos);
    EXPECT_EQ(help.out.find('\r'), std::string::npos);
}

TEST_F(Cli, VersionNamesTheLibrary) {
    const auto r = run({cli(), "--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "xelo-decode 2.0.0\nlibrary v2.00\n");
}

TEST_F(Cli, FindsTheLibraryBesideItselfFromAnyFolder) {
    const auto r = run({cli(), "F1_sbe41.hex"}, dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(readText(dir.file("F1_sbe41.csv")), kReport);
}

TEST_F(Cli, ALibraryInTheCurrentFolderIsNeverLoaded) {
    // A broken plain library in the current folder would win there, and fail.
    test::writeText(dir.file("XELOLibrary.so"), "not a library");
    const auto r = run({cli(), "F1_sbe41.hex"}, dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(readText(dir.file("F1_sbe41.csv")), kReport);
}

TEST_F(Cli, ExplicitLibraryFile) {
    const auto good =
        run({cli(), "--library", test::binDir() + "/XELOLibrary_2_0.so", dir.file("F1_sbe41.hex")});
    EXPECT_EQ(good.status, 0);
    const auto bad = run({cli(), "--library", dir.file("none.so"), dir.file("F1_sbe41.hex")});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err, "Fail to load library \"" + dir.file("none.so") + "\"\n");
}

TEST_F(Cli, WithoutALibraryBesideItTheRunFails) {
    // A copy of the program alone in a folder, run where a working library
    // lies: the library of the data folder is not loaded.
    TempDir program;
    const std::string lonely = program.file("xelo-decode");
    test::writeText(lonely, readText(cli()));
    ASSERT_EQ(chmod(lonely.c_str(), 0755), 0);
    const std::string library = readText(test::binDir() + "/XELOLibrary_2_0.so");
    for (const char* name : {"XELOLibrary.so", "XELOLibrary_2_0.so"}) {
        test::writeText(dir.file(name), library);
        const auto r = run({lonely, "F1_sbe41.hex"}, dir.path());
        EXPECT_EQ(r.status, 1) << name;
        EXPECT_EQ(r.err, "Library \"XELOLibrary.so\" not found\n") << name;
        EXPECT_FALSE(test::exists(dir.file("F1_sbe41.csv"))) << name;
        std::remove(dir.file(name).c_str());
    }
    // Beside the program, the newest version wins.
    test::writeText(program.file("XELOLibrary_1_9.so"), "not a library");
    test::writeText(program.file("XELOLibrary_2_0.so"), library);
    const auto r = run({lonely, "F1_sbe41.hex"}, dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readText(dir.file("F1_sbe41.csv")), kReport);
}

TEST_F(Cli, FormatsAreWrittenSideBySide) {
    const auto r = run({cli(), "--format", "tidy,classic", "--position=43.7,-7.25", "F1_sbe41.hex"},
                       dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Decoding result\n- Descent: 1\n- Park: 1\n");
    EXPECT_EQ(readText(dir.file("F1_sbe41.csv")), kReport);
    EXPECT_EQ(readText(dir.file("F1_sbe41.tidy.csv")),
              "# source: F1_sbe41.hex\n# sensor: sbe41\n# variant: FormatCode 2\n"
              "# library: v2.00\n# program: xelo-decode 2.0.0\n"
              "# times are UTC as recorded by the instrument\n"
              "# position given by the user: latitude 43.7 degrees_north, longitude -7.25 "
              "degrees_east\n"
              "time,phase,mode,pressure (dbar),temperature (degree_Celsius),salinity (1),"
              "temperature_sd (K),salinity_sd (1),median_pressure (dbar),median_temperature "
              "(degree_Celsius),median_salinity (1)\n"
              "2020-05-15T08:00:10Z,descent,AM,500.20,12.3450,34.567,,,,,\n"
              "2020-05-15T08:00:00Z,park,RW,500.20,12.3450,34.567,,,,,\n");
    const auto tidyOnly = run({cli(), "--format=tidy", "-o", "out", "F1_sbe41.hex"}, dir.path());
    EXPECT_EQ(tidyOnly.status, 1) << "no folder out";
    EXPECT_EQ(tidyOnly.err, "Cannot write file \"out/F1_sbe41.tidy.csv\"\n");
}

TEST_F(Cli, ReportOptionsWithBadValuesAreUsageErrors) {
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"--format", "tidy,xml"},
         "unknown format \"xml\" (the formats are classic, tidy and netcdf)"},
        {{"--format"}, "--format needs a value"},
        {{"--format="}, "--format needs a list of formats (classic, tidy, netcdf)"},
        {{"--position", "91,0"}, "the latitude of --position lies outside -90 to 90 degrees"},
        {{"--position", "north"}, "--position needs LAT,LON in decimal degrees, as 43.7,-7.25"},
        {{"--all-variants=yes"}, "--all-variants takes no value"},
        {{"--describe", "ctd"},
         "unknown sensor \"ctd\" (the sensors are sbe41, do, ocr, ecov2, "
         "eco, crover, sbeph, suna, uvp6_lpm, uvp6_blk, ext_trig, ramses)"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {cli()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        if (c.args.back() != "--format") args.push_back("F1_sbe41.hex");
        const auto r = run(args, dir.path());
        EXPECT_EQ(r.status, 2) << c.error;
        EXPECT_EQ(r.err, "xelo-decode: " + c.error + "\nTry 'xelo-decode --help'.\n");
        EXPECT_FALSE(test::exists(dir.file("F1_sbe41.csv"))) << c.error;
    }
}

// Built without the netCDF library, the program refuses the format before
// anything is decoded; with it, the .nc file is written.
TEST_F(Cli, NetcdfNeedsTheNetcdfLibrary) {
    const auto r = run({cli(), "--format", "classic,netcdf", "F1_sbe41.hex"}, dir.path());
    if (netcdfAvailable()) {
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(test::exists(dir.file("F1_sbe41.nc")));
    } else {
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "xelo-decode: this build of xelo-decode cannot write NetCDF files "
                         "(--format netcdf); the classic and tidy formats work\n"
                         "Try 'xelo-decode --help'.\n");
        EXPECT_EQ(test::listDir(dir.path()).size(), 1u);
    }
}

TEST_F(Cli, DescribePrintsTheColumnsOfEachVariantWithoutALibrary) {
    const auto r = run({cli(), "--describe", "ecov2"}, dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::string oneChannel =
        "ecov2, 1 channel (written only with --all-variants)\n"
        "column           unit  long name                                      modes\n"
        "pressure         dbar  sea water pressure                             "
        "RW AM AM_SD AM_MD AM_SD_MD DW\n"
        "channel          1     channel reading, as sent by the sensor         "
        "RW AM AM_SD AM_MD AM_SD_MD DW\n"
        "channel_sd       1     channel deviation, as sent by the sensor       AM_SD AM_SD_MD\n"
        "median_pressure  dbar  median sea water pressure                      AM_MD AM_SD_MD\n"
        "median_channel   1     median channel reading, as sent by the sensor  AM_MD AM_SD_MD\n";
    EXPECT_EQ(r.out.substr(0, oneChannel.size()), oneChannel);
    EXPECT_NE(r.out.find("\necov2, 3 channels\ncolumn "), std::string::npos);
    EXPECT_NE(r.out.find("\nchannel_1..channel_4    "), std::string::npos);
}

// The README shows each sensor's columns as --describe prints them.
TEST(Readme, ShowsTheColumnsOfEverySensorAsDescribePrintsThem) {
    const std::string readme = readText(test::sourceDir() + "/README.md");
    for (const char* sensor : {"sbe41", "do", "ocr", "ecov2", "eco", "crover", "sbeph", "suna",
                               "uvp6_lpm", "uvp6_blk", "ext_trig", "ramses"}) {
        const auto r = run({cli(), "--describe", sensor});
        ASSERT_EQ(r.status, 0) << sensor;
        EXPECT_NE(readme.find("```\n" + r.out + "```\n"), std::string::npos)
            << "README.md lacks the table of " << sensor << ":\n"
            << r.out;
    }
}

} // namespace
} // namespace xelo
