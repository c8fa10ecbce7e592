// xelo-decode as a user runs it: exit status, what it prints where, options,
// and where it finds the library.
#include "core/sensor_branches.h"
#include "support/bytes_builder.h"
#include "support/files.h"
#include "support/registry_lists.h"
#include "writers/netcdf_report.h"
#include "xelo_result_codes.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace xelo {
namespace {

using test::Bytes;
using test::readText;
using test::run;
using test::TempDir;
using test::writeFile;

// Runs the built xelo-decode program as a child process through test::run and checks its exit
// status, standard output, standard error and the files it leaves behind. Each test starts from
// the Cli fixture, whose fresh temporary folder holds F1_sbe41.hex built from kDescentAndPark.
// kReport is the classic CSV that file must decode to: one descent and one park record, with CRLF
// line ends. Status 0 means every file succeeded, 1 that some file failed while others may still
// have been decoded, and 2 a usage error caught before any decoding. Library lookup, folder
// walking, report naming and clashes, and parallel workers are each checked.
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

// Maps a data file path to its classic report name: the part after the last '/', less its last
// three characters, plus "csv". "F1_sbe41.hex" (12 characters) keeps its first 9, "F1_sbe41.", and
// becomes "F1_sbe41.csv". With no '/', find_last_of gives npos, npos + 1 wraps to 0 and the length
// wraps to size − 3, so "-dash_sbe41.hex" becomes "-dash_sbe41.csv".
std::string fileName(const std::string& data) {
    return data.substr(data.find_last_of('/') + 1, data.size() - data.find_last_of('/') - 4) +
           "csv";
}

// Each test gets its own TempDir, so reports from one test never meet another's, and SetUp writes
// the shared data file before every test body.
class Cli : public ::testing::Test {
  protected:
    TempDir dir;
    void SetUp() override { writeFile(dir.file("F1_sbe41.hex"), kDescentAndPark); }
};

TEST_F(Cli, DecodesAFileAndPrintsTheSummary) {
    // An absolute path comes back in the Report: line, and with a single file no line carries a
    // file-name prefix.
    const auto r = run({cli(), dir.file("F1_sbe41.hex")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Decoding result\n- Descent: 1\n- Park: 1\nReport: " +
                         dir.file("F1_sbe41.csv") + "\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(readText(dir.file("F1_sbe41.csv")), kReport);
}

TEST_F(Cli, EveryLineOfSeveralFilesNamesItsFileAndAnyFailureFailsTheRun) {
    writeFile(dir.file("F2_sbe41.hex"),
              Bytes(XELO_FORMAT_SBE41_PLAIN).tag("[PARK](AM)").u32(0).vec());
    // Runs in dir, so the relative names come back unchanged as line prefixes. F2 holds a tag and
    // a time but no record, notes.txt lacks the .hex ending, and gone_sbe41.hex does not exist.
    // Each error goes to stderr under its name, while F1's lines stay on stdout.
    const auto r =
        run({cli(), "F1_sbe41.hex", "F2_sbe41.hex", "notes.txt", "gone_sbe41.hex"}, dir.path());
    // One failing file is enough for status 1, yet F1 is still decoded and its report written.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "F1_sbe41.hex: Decoding result\n"
                     "F1_sbe41.hex: - Descent: 1\n"
                     "F1_sbe41.hex: - Park: 1\n"
                     "F1_sbe41.hex: Report: F1_sbe41.csv\n");
    EXPECT_EQ(r.err, "F2_sbe41.hex: The file is corrupted\n"
                     "notes.txt: Please select a *.hex file\n"
                     "gone_sbe41.hex: File open error: No such file or directory\n");
    EXPECT_TRUE(test::exists(dir.file("F1_sbe41.csv")));
    // A file that fails to decode leaves no report behind.
    EXPECT_FALSE(test::exists(dir.file("F2_sbe41.csv")));
}

TEST_F(Cli, QuietPrintsNothingButKeepsTheStatus) {
    // --quiet silences both streams on success and on failure, so the exit status is the only
    // signal left.
    auto ok = run({cli(), "--quiet", dir.file("F1_sbe41.hex")});
    EXPECT_EQ(ok.status, 0);
    EXPECT_EQ(ok.out + ok.err, "");
    auto bad = run({cli(), "--quiet", dir.file("missing_sbe41.hex")});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.out + bad.err, "");
}

TEST_F(Cli, OutputFolderTakesTheReports) {
    TempDir out;
    // With -o the report goes to the other folder, the data folder gets none, and the Report: line
    // names the new place.
    const auto r = run({cli(), "-o", out.path(), dir.file("F1_sbe41.hex")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(readText(out.file("F1_sbe41.csv")), kReport);
    EXPECT_FALSE(test::exists(dir.file("F1_sbe41.csv")));
    EXPECT_EQ(r.out, "Decoding result\n- Descent: 1\n- Park: 1\nReport: " +
                         out.file("F1_sbe41.csv") + "\n");
    // A folder that is not there is a usage error of its own; nothing is decoded.
    for (const std::string& notAFolder : {dir.file("nowhere"), dir.file("F1_sbe41.hex")}) {
        // The data file exists, so status 2 and an empty stdout come from the folder check alone.
        // Only the first stderr line is compared, and its wording differs between a missing path
        // and a regular file.
        const auto missing = run({cli(), "--output-dir", notAFolder, dir.file("F1_sbe41.hex")});
        EXPECT_EQ(missing.status, 2);
        EXPECT_EQ(missing.out, "");
        EXPECT_EQ(missing.err.substr(0, missing.err.find('\n')),
                  "xelo-decode: the output folder \"" + notAFolder +
                      (notAFolder == dir.file("nowhere") ? "\" does not exist (create it first)"
                                                         : "\" is not a folder"));
    }
    // Neither refused run may fall back to writing beside the data file.
    EXPECT_FALSE(test::exists(dir.file("F1_sbe41.csv")));
}

TEST_F(Cli, OptionsInTheirUsualForms) {
    TempDir out;
    const std::string library = test::binDir() + "/XELOLibrary_2_0.so";
    // A data file whose name starts with '-' can only be given after "--", which ends option
    // parsing.
    test::writeText(dir.file("-dash_sbe41.hex"), readText(dir.file("F1_sbe41.hex")));
    // Each form must decode: a value joined with "=", a short option with its value attached, "--"
    // before a dash-led name, and bundled short flags where "-rj1" reads as -r plus -j 1.
    const std::vector<std::vector<std::string>> forms = {
        {cli(), "--output-dir=" + out.path(), "F1_sbe41.hex"},
        {cli(), "-o" + out.path(), "F1_sbe41.hex"},
        {cli(), "--library=" + library, "-o", out.path(), "--", "-dash_sbe41.hex"},
        {cli(), "-rj1", "--jobs=2", "-o", out.path(), "F1_sbe41.hex"},
    };
    for (const auto& args : forms) {
        const auto r = run(args, dir.path());
        EXPECT_EQ(r.status, 0) << args[1] << r.err;
        // args.back() is always the data file, so fileName gives the report expected in out. The
        // same out folder is reused across the forms.
        EXPECT_EQ(readText(out.file(fileName(args.back()))), kReport) << args[1];
    }
    for (const char* help : {"-h", "--help"}) {
        // Help wins wherever it stands, even after a file name. It gives status 0 and the same
        // text as a plain --help, so the missing x.hex does not turn the status to 1.
        const auto r = run({cli(), "x.hex", help});
        EXPECT_EQ(r.status, 0) << help;
        EXPECT_EQ(r.out, run({cli(), "--help"}).out);
    }
}

TEST_F(Cli, UsageErrorsExitWithTwo) {
    // Covers no file at all, an unknown option, options missing their values, an empty
    // --output-dir=, a value given to a flag, a zero or non-numeric job count, an unknown sensor
    // and an unknown short option.
    for (const auto& args :
         std::vector<std::vector<std::string>>{{cli()},
                                               {cli(), "--bogus", "x.hex"},
                                               {cli(), "-o"},
                                               {cli(), "--library"},
                                               {cli(), "--output-dir=", "x.hex"},
                                               {cli(), "--quiet=yes", "x.hex"},
                                               {cli(), "-j", "0", "x.hex"},
                                               {cli(), "-jx", "x.hex"},
                                               {cli(), "--sensor", "sbe42", "x.hex"},
                                               {cli(), "-x", "x.hex"}}) {
        const auto r = run(args);
        // Every usage error points to --help, and messages use a bare '\n' even though the classic
        // report uses CRLF.
        EXPECT_EQ(r.status, 2) << args.back();
        EXPECT_NE(r.err.find("xelo-decode --help"), std::string::npos);
        EXPECT_EQ(r.err.find('\r'), std::string::npos) << args.back();
    }
    const auto help = run({cli(), "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: xelo-decode [options] FILE|FOLDER..."), std::string::npos);
    // The help text states the rule that ALibraryInTheCurrentFolderIsNeverLoaded checks.
    EXPECT_NE(help.out.find("The current folder is never searched."), std::string::npos);
    EXPECT_EQ(help.out.find('\r'), std::string::npos);
}

TEST_F(Cli, VersionNamesTheLibrary) {
    const auto r = run({cli(), "--version"});
    EXPECT_EQ(r.status, 0);
    // rfind(prefix, 0) == 0 is a starts-with test. The library file path after the prefix depends
    // on the build folder, so only its leading '/' is required.
    EXPECT_EQ(r.out.rfind("xelo-decode 2.0.0\nlibrary v2.00\nlibrary file /", 0), 0u) << r.out;
}

TEST_F(Cli, FindsTheLibraryBesideItselfFromAnyFolder) {
    // Runs from the data folder, where no library lies, so the library must come from the
    // program's own folder.
    const auto r = run({cli(), "F1_sbe41.hex"}, dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(readText(dir.file("F1_sbe41.csv")), kReport);
}

TEST_F(Cli, ALibraryInTheCurrentFolderIsNeverLoaded) {
    // A broken plain library in the current folder would win there, and fail.
    test::writeText(dir.file("XELOLibrary.so"), "not a library");
    // Status 0 and an empty stderr show the junk file was not tried before the real library.
    const auto r = run({cli(), "F1_sbe41.hex"}, dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(readText(dir.file("F1_sbe41.csv")), kReport);
}

TEST_F(Cli, ExplicitLibraryFile) {
    const auto good =
        run({cli(), "--library", test::binDir() + "/XELOLibrary_2_0.so", dir.file("F1_sbe41.hex")});
    EXPECT_EQ(good.status, 0);
    // A missing explicit library is a run failure with status 1, not a usage error, and the
    // loader's message is quoted after the path.
    const auto bad = run({cli(), "--library", dir.file("none.so"), dir.file("F1_sbe41.hex")});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err, "Fail to load library \"" + dir.file("none.so") +
                           "\": cannot open shared object file: No such file or directory\n");
    // The loader's own reason: here, a file that is no library.
    test::writeText(dir.file("text.so"), std::string(4096, 'x'));
    const auto notALibrary =
        run({cli(), "--library", dir.file("text.so"), dir.file("F1_sbe41.hex")});
    EXPECT_EQ(notALibrary.status, 1);
    // Only the prefix and the loader's reason are compared.
    EXPECT_EQ(notALibrary.err.rfind("Fail to load library \"" + dir.file("text.so") + "\": ", 0),
              0u)
        << notALibrary.err;
    EXPECT_NE(notALibrary.err.find("invalid ELF header"), std::string::npos) << notALibrary.err;
}

TEST_F(Cli, WithoutALibraryBesideItTheRunFails) {
    // A copy of the program alone in a folder, run where a working library
    // lies: the library of the data folder is not loaded.
    TempDir program;
    // The copy is read and written as text, then made executable, in a folder that holds nothing
    // else.
    const std::string lonely = program.file("xelo-decode");
    test::writeText(lonely, readText(cli()));
    ASSERT_EQ(chmod(lonely.c_str(), 0755), 0);
    const std::string library = readText(test::binDir() + "/XELOLibrary_2_0.so");
    // Both accepted library names are tried in turn in the data folder, the run's working
    // directory, and each must be ignored there.
    for (const char* name : {"XELOLibrary.so", "XELOLibrary_2_0.so"}) {
        test::writeText(dir.file(name), library);
        const auto r = run({lonely, "F1_sbe41.hex"}, dir.path());
        EXPECT_EQ(r.status, 1) << name;
        // Every folder searched is named: the program's, and the installed tree's.
        EXPECT_EQ(r.err, "Library \"XELOLibrary.so\" not found: no XELOLibrary.so or "
                         "XELOLibrary_<major>_<minor>.so in " +
                             program.path() + "/, " + program.path() +
                             "/../lib/xelo/ (use --library FILE to name one)\n")
            << name;
        EXPECT_FALSE(test::exists(dir.file("F1_sbe41.csv"))) << name;
        // Removing each copy keeps the next name's run from seeing the previous one.
        std::remove(dir.file(name).c_str());
    }
    // Beside the program, the newest version wins.
    test::writeText(program.file("XELOLibrary_1_9.so"), "not a library");
    test::writeText(program.file("XELOLibrary_2_0.so"), library);
    const auto r = run({lonely, "F1_sbe41.hex"}, dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readText(dir.file("F1_sbe41.csv")), kReport);
}

// The Report: lines of --combine escape a newline in a folder's name, as
// those of single files do, and so do its refusals.
TEST_F(Cli, CombinedReportLinesEscapeANewlineInAName) {
    // A folder whose name holds a raw newline. Both data files inside hold the fixture that
    // decodes fine on its own.
    ASSERT_EQ(mkdir(dir.file("a\nb").c_str(), 0755), 0);
    writeFile(dir.file("a\nb/F7_001_sbe41.hex"), kDescentAndPark);
    writeFile(dir.file("a\nb/F7_1_7_sbe41.hex"), kDescentAndPark);
    // F7_1_7 is refused because the part after its cycle is not one tag, which gives status 1.
    // F7_001 still yields the combined report F7_sbe41.tidy.csv.
    const auto r = run({cli(), "--combine", "float", "--format", "tidy", "a\nb/F7_001_sbe41.hex",
                        "a\nb/F7_1_7_sbe41.hex"},
                       dir.path());
    EXPECT_EQ(r.status, 1) << r.err;
    // A name with a newline is quoted, and the newline is printed as a backslash followed by n.
    EXPECT_NE(r.out.find("Report: \"a\\nb/F7_sbe41.tidy.csv\"\n"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("\"a\\nb/F7_1_7_sbe41.hex\": Not combined: its name gives no float: "
                         "\"7_sbe41\" after the cycle is not one tag"),
              std::string::npos)
        << r.err;
    // No line begins with what follows a raw newline of the name.
    EXPECT_EQ(("\n" + r.out + r.err).find("\nb/"), std::string::npos) << r.out << r.err;
}

TEST_F(Cli, FormatsAreWrittenSideBySide) {
    // The classic report stays equal to kReport. Each format's report gets its own Report: line,
    // classic before tidy, even though the list names tidy first.
    const auto r = run({cli(), "--format", "tidy,classic", "--position=43.7,-7.25", "F1_sbe41.hex"},
                       dir.path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Decoding result\n- Descent: 1\n- Park: 1\nReport: F1_sbe41.csv\n"
                     "Report: F1_sbe41.tidy.csv\n");
    EXPECT_EQ(readText(dir.file("F1_sbe41.csv")), kReport);
    // The tidy report uses LF lines, ISO times ending in Z and a qc column beside each value. The
    // (SD) and (MD) columns these records lack are left empty. The park record, under no mode tag,
    // shows mode RW.
    EXPECT_EQ(readText(dir.file("F1_sbe41.tidy.csv")),
              "# source: F1_sbe41.hex\n# sensor: sbe41\n# variant: FormatCode 2\n"
              "# library: v2.00\n# program: xelo-decode 2.0.0\n"
              "# times are UTC as recorded by the instrument\n"
              "# position given by the user: latitude 43.7 degrees_north, longitude -7.25 "
              "degrees_east\n"
              "# *_qc: real-time quality flags: 0 no QC, 1 good, 2 probably good, 3 probably "
              "bad, 4 bad, 9 missing\n"
              "time,time_qc,phase,mode,position_qc,pressure (dbar),pressure_qc,temperature "
              "(degree_Celsius),temperature_qc,salinity (1),salinity_qc,temperature_sd (K),"
              "salinity_sd (1),median_pressure (dbar),median_temperature (degree_Celsius),"
              "median_salinity (1)\n"
              "2020-05-15T08:00:10Z,1,descent,AM,1,500.20,1,12.3450,1,34.567,1,,,,,\n"
              "2020-05-15T08:00:00Z,1,park,RW,1,500.20,1,12.3450,1,34.567,1,,,,,\n");
    // A folder where the tidy report would go: only that report fails.
    ASSERT_EQ(mkdir(dir.file("out").c_str(), 0755), 0);
    // A folder at the tidy report's path makes that write fail with status 1. -o out is relative
    // to the working directory, dir.
    ASSERT_EQ(mkdir(dir.file("out/F1_sbe41.tidy.csv").c_str(), 0755), 0);
    const auto tidyOnly = run({cli(), "--format=tidy", "-o", "out", "F1_sbe41.hex"}, dir.path());
    EXPECT_EQ(tidyOnly.status, 1);
    EXPECT_EQ(tidyOnly.err, "Cannot write file \"out/F1_sbe41.tidy.csv\": Is a directory\n");
}

TEST_F(Cli, ReportOptionsWithBadValuesAreUsageErrors) {
    // Metadata with a "sensors" key, for the case where --combine cycle refuses to let that key be
    // set.
    test::writeText(dir.file("sensors.json"), R"({"sensors": "zz"})");
    // Each case holds the options given and the text expected after "xelo-decode: ".
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"--format", "tidy,xml"},
         "unknown format \"xml\" (the formats are classic, tidy, netcdf and archive)"},
        {{"--format"}, "--format needs a LIST"},
        {{"--format="}, "--format needs a list of formats (classic, tidy, netcdf, archive)"},
        {{"--position", "91,0"}, "the latitude of --position lies outside -90 to 90 degrees"},
        {{"--position", "north"}, "--position needs LAT,LON in decimal degrees, as 43.7,-7.25"},
        {{"--all-variants=yes"}, "--all-variants takes no value"},
        {{"--netcdf-model", "cdf5", "--format", "netcdf"},
         "--netcdf-model is netcdf4 or classic, not 'cdf5'"},
        {{"--attribute", "institution"}, "--attribute needs NAME=VALUE, not \"institution\""},
        {{"--attribute", "2nd=x"},
         "\"2nd\" is not a NetCDF attribute name (a letter, then letters, digits and _.@+-)"},
        {{"--attribute", "Conventions=CF-1.6", "--format", "netcdf"},
         "the attribute \"Conventions\" states how the file is laid out; it cannot be set"},
        {{"--attribute", "time_coverage_start=2020", "--format", "netcdf"},
         "the attribute \"time_coverage_start\" is computed from the data and --position; it "
         "cannot be set"},
        {{"--metadata", "missing.json", "--format", "netcdf"},
         "--metadata: cannot read \"missing.json\": No such file or directory"},
        // A folder opens, but reading it fails.
        {{"--metadata", ".", "--format", "netcdf"},
         "--metadata: cannot read \".\": Is a directory"},
        {{"--attribute", "institution=Lab"},
         "--netcdf-model, --metadata and --attribute shape the NetCDF report: add --format "
         "netcdf"},
        {{"--netcdf-model", "classic", "--format", "tidy"},
         "--netcdf-model, --metadata and --attribute shape the NetCDF report: add --format "
         "netcdf"},
        // Options of the tidy and NetCDF reports, with the classic one only.
        {{"--derive"},
         "--derive adds columns to the tidy and NetCDF reports: add --format tidy or --format "
         "netcdf"},
        {{"--position", "43.7,-7.25", "--format", "classic"},
         "--position goes into the tidy and NetCDF reports: add --format tidy or --format "
         "netcdf"},
        // What a cycle's file sets itself.
        {{"--combine", "cycle", "--attribute", "cycle_number=77"},
         "the attribute \"cycle_number\" is what a --combine cycle file says of its cycle; it "
         "cannot be set"},
        {{"--combine", "cycle", "--metadata", "sensors.json"},
         "the attribute \"sensors\" is what a --combine cycle file says of its cycle; it cannot "
         "be set"},
        // Values with a newline stay on one line.
        {{"--float", "F\n1"},
         "--float \"F\\n1\": a float id has only letters, digits, '-' and '.' (it becomes part "
         "of file names)"},
        {{"--cycle", "1\n2"},
         "--cycle: a cycle number is a whole number from 0 to 2147483647, not \"1\\n2\""},
        {{"--describe", "ctd"},
         "unknown sensor \"ctd\" (the sensors are " + test::registryTagList() + ")"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {cli()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // A trailing bare --format must stay without a value. Appending the data file after it
        // would make the file name its LIST.
        if (c.args.back() != "--format") args.push_back("F1_sbe41.hex");
        const auto r = run(args, dir.path());
        EXPECT_EQ(r.status, 2) << c.error;
        // The whole stderr is compared: one message line, then the --help hint, with newlines in
        // values already escaped.
        EXPECT_EQ(r.err, "xelo-decode: " + c.error + "\nTry 'xelo-decode --help'.\n");
        // Usage errors come before decoding, so no report appears.
        EXPECT_FALSE(test::exists(dir.file("F1_sbe41.csv"))) << c.error;
    }
}

// Built without the netCDF library, the program refuses the format before
// anything is decoded; with it, the .nc file is written.
TEST_F(Cli, NetcdfNeedsTheNetcdfLibrary) {
    const auto r = run({cli(), "--format", "classic,netcdf", "F1_sbe41.hex"}, dir.path());
    // netcdfAvailable() reports how this build was made, so the test checks whichever outcome
    // applies.
    if (netcdfAvailable()) {
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(test::exists(dir.file("F1_sbe41.nc")));
    } else {
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "xelo-decode: this build of xelo-decode cannot write NetCDF files "
                         "(--format netcdf); the classic and tidy formats work\n"
                         "Try 'xelo-decode --help'.\n");
        // Only F1_sbe41.hex remains, so not even the classic report was written before the
        // refusal.
        EXPECT_EQ(test::listDir(dir.path()).size(), 1u);
    }
}

TEST_F(Cli, DescribePrintsTheColumnsOfEachVariantWithoutALibrary) {
    // Runs in the data folder, which holds no library file, and must succeed with nothing on
    // stderr.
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
    // The first variant block is compared whole: column, unit, long name and the modes that fill
    // each column.
    EXPECT_EQ(r.out.substr(0, oneChannel.size()), oneChannel);
    // Later variants are only located: the 3-channel block and a row that folds
    // channel_1..channel_4.
    EXPECT_NE(r.out.find("\necov2, 3 channels\ncolumn "), std::string::npos);
    EXPECT_NE(r.out.find("\nchannel_1..channel_4    "), std::string::npos);
}

TEST_F(Cli, AFolderGivesItsDataFilesInNameOrderAndRecursiveGoesDown) {
    ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(dir.file("sub/deeper").c_str(), 0755), 0);
    for (const char* name : {"b_sbe41.hex", "sub/c_sbe41.hex", "sub/deeper/d_sbe41.hex"})
        writeFile(dir.file(name), kDescentAndPark);
    // Not data files: skipped, and a *.hex file without a tag is named.
    test::writeText(dir.file("notes.txt"), "cycle 42");
    // nosensor.hex has the .hex ending but no sensor tag in its name, so it is skipped with a
    // note. The .hex.bak file and notes.txt are skipped without one.
    writeFile(dir.file("nosensor.hex"), kDescentAndPark);
    writeFile(dir.file("F1_sbe41.hex.bak"), kDescentAndPark);

    TempDir out;
    // Without -r only the folder's own files are decoded, and sub is not entered.
    const auto flat = run({cli(), "-o", out.path(), "."}, dir.path());
    EXPECT_EQ(flat.status, 0) << flat.err;
    EXPECT_EQ(flat.err, ".: 1 *.hex file was skipped: its name carries no sensor tag "
                        "(nosensor.hex; use --sensor TAG to decode it as that sensor)\n");
    // Name order is byte order: "F1_sbe41.hex" comes before "b_sbe41.hex" because 'F' sorts before
    // 'b'. Each line is prefixed with the path built from the argument ".".
    EXPECT_EQ(flat.out, "./F1_sbe41.hex: Decoding result\n"
                        "./F1_sbe41.hex: - Descent: 1\n"
                        "./F1_sbe41.hex: - Park: 1\n"
                        "./F1_sbe41.hex: Report: " +
                            out.file("F1_sbe41.csv") +
                            "\n"
                            "./b_sbe41.hex: Decoding result\n"
                            "./b_sbe41.hex: - Descent: 1\n"
                            "./b_sbe41.hex: - Park: 1\n"
                            "./b_sbe41.hex: Report: " +
                            out.file("b_sbe41.csv") + "\n");

    TempDir all;
    // -r walks sub and sub/deeper, and every report lands in the one -o folder. The four names
    // differ, so nothing clashes.
    const auto deep = run({cli(), "--quiet", "-r", "-o", all.path(), dir.path()});
    EXPECT_EQ(deep.status, 0) << deep.err;
    std::vector<std::string> written = test::listDir(all.path());
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (std::vector<std::string>{"F1_sbe41.csv", "b_sbe41.csv", "c_sbe41.csv",
                                                 "d_sbe41.csv"}));
    EXPECT_EQ(readText(all.file("d_sbe41.csv")), kReport);

    // The files in name order, each folder's files in its place.
    const auto order = run({cli(), "-r", dir.path()});
    std::vector<std::string> decoded;
    std::size_t start = 0;
    // Splits stdout on '\n' and keeps, from each report line, the part before ": Report: ". This
    // gives the order the files were taken in.
    for (std::size_t end; (end = order.out.find('\n', start)) != std::string::npos;
         start = end + 1) {
        const std::string line = order.out.substr(start, end - start);
        if (line.find(": Report: ") != std::string::npos)
            decoded.push_back(line.substr(0, line.find(": Report: ")));
    }
    // A folder's own files come before those of its subfolders, each subtree in its place.
    EXPECT_EQ(decoded, (std::vector<std::string>{dir.file("F1_sbe41.hex"), dir.file("b_sbe41.hex"),
                                                 dir.file("sub/c_sbe41.hex"),
                                                 dir.file("sub/deeper/d_sbe41.hex")}));

    // A folder without data files is an error, not a silent success.
    TempDir empty;
    test::writeText(empty.file("notes.txt"), "nothing here");
    // Only notes.txt is there, so the run fails with status 1 and a hint about -r.
    const auto none = run({cli(), empty.path()});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.err, empty.path() +
                            ": No data file (*.hex) in this folder (-r looks in its subfolders "
                            "too)\n");
}

TEST_F(Cli, TwoReportsOfTheSameNameAreNeverWrittenOverEachOther) {
    TempDir other;
    TempDir out;
    // A second data file holding only a park record, so its report differs from kReport.
    const std::vector<std::uint8_t> second =
        Bytes(2).tag("[PARK]").u32(1589529600).raw({0x72, 0x17, 0xC1, 0x43, 0x07, 0x87}).vec();
    writeFile(other.file("F1_sbe41.hex"), second);
    // Both files map to out/F1_sbe41.csv. The first one given wins, and the second is refused with
    // status 1 instead of replacing it.
    const auto r =
        run({cli(), "-o", out.path(), dir.file("F1_sbe41.hex"), other.file("F1_sbe41.hex")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, other.file("F1_sbe41.hex") + ": Not decoded: its report \"" +
                         out.file("F1_sbe41.csv") + "\" would replace the report of \"" +
                         dir.file("F1_sbe41.hex") +
                         "\" (decode it in another call, or with another -o folder)\n");
    EXPECT_EQ(readText(out.file("F1_sbe41.csv")), kReport); // the first file's
    // Without -o, the reports go beside their data files and do not clash.
    const auto beside =
        run({cli(), "--quiet", dir.file("F1_sbe41.hex"), other.file("F1_sbe41.hex")});
    EXPECT_EQ(beside.status, 0);
    EXPECT_EQ(readText(other.file("F1_sbe41.csv")),
              "[PARK]\r\n2020-05-15 08:00:00,500.20,12.3450,34.567\r\n");
    // Two names that differ only past the report's stem clash there too.
    writeFile(dir.file("G_sbe41.hex1"), kDescentAndPark);
    writeFile(dir.file("G_sbe41.hex2"), second);
    const auto stems = run({cli(), "G_sbe41.hex1", "G_sbe41.hex2"}, dir.path());
    EXPECT_EQ(stems.status, 1);
    EXPECT_NE(stems.err.find("G_sbe41.hex2: Not decoded: its report \"G_sbe41.hcsv\""),
              std::string::npos)
        << stems.err;
    EXPECT_EQ(readText(dir.file("G_sbe41.hcsv")), kReport);
}

TEST_F(Cli, SensorOverridesTheNameAndTheTagsAreListed) {
    // "undo.hex" carries "do." and is read as an oxygen file unless told.
    writeFile(dir.file("undo.hex"), kDescentAndPark);
    writeFile(dir.file("cast.hex"), kDescentAndPark);
    // Decoded as the do sensor, the sbe41 bytes fail as corrupted, and a single file's error has
    // no name prefix.
    const auto byName = run({cli(), "undo.hex"}, dir.path());
    EXPECT_EQ(byName.status, 1);
    EXPECT_EQ(byName.err, "The file is corrupted\n");
    // Both "sbe41" and "sbe41." are accepted as the tag. cast.hex, with no tag in its name,
    // decodes too once a sensor is given.
    for (const char* tag : {"sbe41", "sbe41."}) {
        const auto told = run({cli(), "--sensor", tag, "undo.hex", "cast.hex"}, dir.path());
        EXPECT_EQ(told.status, 0) << told.err;
        EXPECT_EQ(readText(dir.file("undo.csv")), kReport);
        EXPECT_EQ(readText(dir.file("cast.csv")), kReport);
    }
    // With a sensor given, a folder's *.hex files are data files, tag or not.
    TempDir out;
    // The folder now holds F1_sbe41.hex, undo.hex and cast.hex. All three *.hex files are decoded,
    // which makes 3 reports.
    const auto folder = run({cli(), "--quiet", "--sensor=sbe41", "-o", out.path(), dir.path()});
    EXPECT_EQ(folder.status, 0) << folder.err;
    EXPECT_EQ(test::listDir(out.path()).size(), 3u);

    const auto list = run({cli(), "--list-sensors"});
    EXPECT_EQ(list.status, 0);
    std::string tags;
    // --list-sensors prints one name per line in the order of sensorBranches(), and the first
    // three are pinned.
    for (const SensorBranch& branch : sensorBranches())
        tags += std::string(sensorName(branch)) + "\n";
    EXPECT_EQ(list.out, tags);
    EXPECT_EQ(list.out.substr(0, 13), "sbe41\ndo\nocr\n");
}

TEST_F(Cli, WorkersKeepTheOrderOfTheArgumentsAndTheStatus) {
    // Successes, failures of every kind and a clash, in an order the workers
    // finish out of.
    TempDir out;
    // Forty files, f100 to f139. When i % 7 == 3 (3, 10, 17, 24, 31, 38) the file is corrupted.
    // Otherwise, when i % 11 == 5 (5, 16, 27), no file is written, so it fails to open. 38 % 11 is
    // also 5, but the first branch already wrote that file.
    std::vector<std::string> args;
    for (int i = 0; i < 40; ++i) {
        const std::string name =
            std::string("f").append(std::to_string(100 + i)).append("_sbe41.hex");
        if (i % 7 == 3)
            writeFile(dir.file(name), Bytes(2).tag("[PARK](AM)").u32(0).vec());
        else if (i % 11 != 5)
            writeFile(dir.file(name), kDescentAndPark);
        args.push_back(dir.file(name));
    }
    // notes.txt is refused by its name, and f101 given a second time is the repeated-file case.
    args.push_back(dir.file("notes.txt"));
    args.push_back(dir.file("f101_sbe41.hex"));
    auto with = [&](std::vector<std::string> options) {
        options.insert(options.begin(), cli());
        options.insert(options.end(), args.begin(), args.end());
        return run(options);
    };
    // -j 1 is the serial reference. Every parallel run must match its status and both streams byte
    // for byte.
    const auto serial = with({"-j", "1", "-o", out.path()});
    EXPECT_EQ(serial.status, 1);
    // The same file given again is decoded once, and the line says so.
    EXPECT_NE(serial.err.find("f101_sbe41.hex: Decoded once: the same file as \"" +
                              dir.file("f101_sbe41.hex") + "\"\n"),
              std::string::npos)
        << serial.err;
    for (const char* jobs : {"2", "3", "64"}) {
        const auto parallel = with({"-j", jobs, "-o", out.path()});
        EXPECT_EQ(parallel.status, serial.status) << jobs;
        EXPECT_EQ(parallel.out, serial.out) << jobs;
        EXPECT_EQ(parallel.err, serial.err) << jobs;
    }
    // Keeps f100, f101 and f102, where i = 0, 1 and 2 meet neither failure rule.
    args.resize(3); // all good
    EXPECT_EQ(with({"-j", "2", "--quiet"}).status, 0);
    // Without -o the reports go beside the data files.
    EXPECT_EQ(readText(dir.file("f102_sbe41.csv")), kReport);
    // No temporary file is left anywhere.
    for (const std::string& name : test::listDir(dir.path()))
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    for (const std::string& name : test::listDir(out.path()))
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
}

} // namespace
} // namespace xelo
