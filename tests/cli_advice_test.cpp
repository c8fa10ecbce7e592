// What xelo-decode tells a user who has not read the manual: why a file has
// no sensor and which option helps, the files a folder skipped, the option a
// mistyped one meant, and which library file it loaded.
#include "cli/advice.h"
#include "support/files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace xelo {
namespace {

using test::readText;
using test::run;
using test::TempDir;

std::string cli() {
    // The binary is looked up in the build folder that test::binDir() returns.
    return test::binDir() + "/xelo-decode";
}

std::string sample(const std::string& name) {
    return test::sourceDir() + "/samples/" + name;
}

void copySample(const std::string& name, const std::string& to) {
    // The copy holds the sample's data under the new name, so only its name and folder decide how
    // the tool treats it.
    test::writeText(to, readText(sample(name)));
}

std::string realPath(const std::string& path) {
    // realpath resolves relative parts and symbolic links; on failure the result is an empty
    // string, which callers assert against.
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

// Appended to the error for a name without a sensor tag.
const std::string kSensorAdvice =
    " (use --sensor TAG to decode it as that sensor; --list-sensors prints the tags)";

TEST(CliAdvice, UnknownSensorSaysWhyAndWhichOptionHelps) {
    TempDir dir;
    ASSERT_EQ(mkdir(dir.file("t2").c_str(), 0755), 0);
    // A folder whose own name carries a sensor tag, holding a file whose name carries none.
    ASSERT_EQ(mkdir(dir.file("sbe41.cycles").c_str(), 0755), 0);
    copySample("F1234_042_sbe41.hex", dir.file("t2/cycle42.hex"));
    copySample("F1234_042_sbe41.hex", dir.file("sbe41.cycles/cycle42.hex"));
    // The ocr and ecov2 samples are variants that the error messages say the classic report
    // refuses: 7 and 14 channels for ocr, 1 and 4 for ecov2.
    copySample("F1234_043_ocr.hex", dir.file("F1234_043_ocr.hex"));
    copySample("F1234_044_ocr.hex", dir.file("F1234_044_ocr.hex"));
    copySample("F1234_042_ecov2.hex", dir.file("F1234_042_ecov2.hex"));
    copySample("F1234_045_ecov2.hex", dir.file("F1234_045_ecov2.hex"));
    const struct {
        std::string file;
        std::string err;
    } cases[] = {
        {"t2/cycle42.hex",
         "Unknown sensor type: no sensor tag in the name \"cycle42.hex\"" + kSensorAdvice + "\n"},
        // A tag in a folder's name does not count.
        {"sbe41.cycles/cycle42.hex",
         "Unknown sensor type: no sensor tag in the name \"cycle42.hex\"" + kSensorAdvice + "\n"},
        {"F1234_043_ocr.hex", "Unknown sensor type: ocr, 7 channels, is a variant the classic "
                              "report refuses (use --all-variants to decode it)\n"},
        {"F1234_044_ocr.hex", "Unknown sensor type: ocr, 14 channels, is a variant the classic "
                              "report refuses (use --all-variants to decode it)\n"},
        {"F1234_042_ecov2.hex", "Unknown sensor type: ecov2, 1 channel, is a variant the classic "
                                "report refuses (use --all-variants to decode it)\n"},
        {"F1234_045_ecov2.hex", "Unknown sensor type: ecov2, 4 channels, is a variant the "
                                "classic report refuses (use --all-variants to decode it)\n"},
    };
    for (const auto& c : cases) {
        // Runs from the temporary folder, so the file names given are relative to it.
        const auto r = run({cli(), c.file}, dir.path());
        // Each refusal exits with status 1 and writes only to stderr.
        EXPECT_EQ(r.status, 1) << c.file;
        EXPECT_EQ(r.out, "") << c.file;
        EXPECT_EQ(r.err, c.err) << c.file;
    }
    // What each piece of advice says works.
    const auto told = run({cli(), "--sensor", "sbe41", "t2/cycle42.hex"}, dir.path());
    EXPECT_EQ(told.status, 0) << told.err;
    // The CSV is written beside the input and must equal the bundled sample's CSV.
    EXPECT_EQ(readText(dir.file("t2/cycle42.csv")), readText(sample("F1234_042_sbe41.csv")));
    const auto all = run({cli(), "--all-variants", "F1234_043_ocr.hex"}, dir.path());
    EXPECT_EQ(all.status, 0) << all.err;
    EXPECT_TRUE(test::exists(dir.file("F1234_043_ocr.csv")));
    // --quiet still prints nothing.
    const auto quiet = run({cli(), "--quiet", "t2/cycle42.hex", "F1234_044_ocr.hex"}, dir.path());
    EXPECT_EQ(quiet.status, 1);
    EXPECT_EQ(quiet.out + quiet.err, "");
}

TEST(CliAdvice, AFolderSaysWhichHexFilesItSkippedAndWhy) {
    TempDir dir;
    ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0755), 0);
    copySample("F1234_042_sbe41.hex", dir.file("F1234_042_sbe41.hex"));
    copySample("F1234_042_sbe41.hex", dir.file("cycle42.hex"));
    copySample("F1234_042_sbe41.hex", dir.file("sub/cycle43.hex"));
    // Not a *.hex file, so it is neither decoded nor counted as skipped.
    test::writeText(dir.file("notes.txt"), "not a data file, and not counted");
    TempDir out;

    // The data file is decoded, the untagged one named; the status is the
    // decodes' own.
    const auto flat = run({cli(), "-o", out.path(), "."}, dir.path());
    EXPECT_EQ(flat.status, 0) << flat.err;
    // Without -r only the top-level untagged file is named, in the singular wording.
    EXPECT_EQ(flat.err, ".: 1 *.hex file was skipped: its name carries no sensor tag (cycle42.hex; "
                        "use --sensor TAG to decode it as that sensor)\n");
    EXPECT_NE(flat.out.find("./F1234_042_sbe41.hex: Report: "), std::string::npos) << flat.out;

    // With -r, the file in the sub folder is named by its path relative to the folder given, in
    // the plural wording.
    const auto deep = run({cli(), "-r", "-o", out.path(), "."}, dir.path());
    EXPECT_EQ(deep.status, 0) << deep.err;
    EXPECT_EQ(deep.err, ".: 2 *.hex files were skipped: their names carry no sensor tag "
                        "(cycle42.hex, sub/cycle43.hex; use --sensor TAG to decode them as that "
                        "sensor)\n");

    // The notice follows the lines of the decodes, and a failure keeps
    // its status.
    test::writeText(dir.file("bad_sbe41.hex"), "");
    const auto failing = run({cli(), "-o", out.path(), "."}, dir.path());
    EXPECT_EQ(failing.status, 1);
    EXPECT_EQ(failing.err, "./bad_sbe41.hex: The file is corrupted\n"
                           ".: 1 *.hex file was skipped: its name carries no sensor tag "
                           "(cycle42.hex; use --sensor TAG to decode it as that sensor)\n");
    // Removed so the quiet run at the end sees only files that decode.
    std::remove(dir.file("bad_sbe41.hex").c_str());

    // A folder of untagged files only: an error, that says why.
    TempDir untagged;
    // Five untagged files: the notice names the first three and counts the other two.
    for (const char* name : {"a.hex", "b.hex", "c.hex", "d.hex", "e.hex"})
        copySample("F1234_042_sbe41.hex", untagged.file(name));
    const auto none = run({cli(), untagged.path()});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.out, "");
    EXPECT_EQ(none.err, untagged.path() +
                            ": No data file (*.hex) in this folder: 5 *.hex files were skipped: "
                            "their names carry no sensor tag (a.hex, b.hex, c.hex and 2 more; use "
                            "--sensor TAG to decode them as that sensor)\n");
    // With -r the wording adds "or below it"; rfind at position 0 checks only the message's
    // opening.
    const auto noneBelow = run({cli(), "-r", untagged.path()});
    EXPECT_EQ(noneBelow.status, 1);
    EXPECT_EQ(noneBelow.err.rfind(untagged.path() + ": No data file (*.hex) in this folder or "
                                                    "below it: 5 *.hex files were skipped",
                                  0),
              0u)
        << noneBelow.err;
    // With a sensor given, nothing is skipped and nothing is said.
    TempDir told;
    // The --sensor=TAG form; every untagged file is decoded into its own output file.
    const auto sensor = run({cli(), "--sensor=sbe41", "-o", told.path(), untagged.path()});
    EXPECT_EQ(sensor.status, 0) << sensor.err;
    EXPECT_EQ(sensor.err, "");
    EXPECT_EQ(test::listDir(told.path()).size(), 5u);
    // Even the skip notice is silenced, and the status stays 0.
    const auto quiet = run({cli(), "--quiet", "-o", out.path(), "."}, dir.path());
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.out + quiet.err, "");
}

TEST(CliAdvice, AMistypedOptionGetsTheNearestOne) {
    const struct {
        std::vector<std::string> args;
        std::string firstLine;
    } cases[] = {
        {{"--formt", "tidy", "x.hex"}, "unknown option --formt (did you mean --format?)"},
        {{"--formt=tidy", "x.hex"}, "unknown option --formt (did you mean --format?)"},
        {{"--verison"}, "unknown option --verison (did you mean --version?)"},
        {{"--out", "o", "x.hex"}, "unknown option --out (did you mean --output-dir?)"},
        {{"--all", "x.hex"}, "unknown option --all (did you mean --all-variants?)"},
        {{"--recursiv", "."}, "unknown option --recursiv (did you mean --recursive?)"},
        {{"-format=tidy", "x.hex"}, "unknown option -format (did you mean --format?)"},
        {{"-quiet", "x.hex"}, "unknown option -quiet (did you mean --quiet?)"},
        {{"--bogus", "x.hex"}, "unknown option --bogus"},
        {{"--", "x.hex", "--formt"}, ""}, // after "--", a file
        {{"-x", "x.hex"}, "unknown option -x"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> argv{cli()};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const auto r = run(argv);
        // No unknown-option message is expected, and the status is not checked, since x.hex does
        // not exist.
        if (c.firstLine.empty()) {
            EXPECT_EQ(r.err.find("unknown option"), std::string::npos) << r.err;
            continue;
        }
        // Usage errors exit with 2, unlike decode failures, which exit with 1.
        EXPECT_EQ(r.status, 2) << c.args[0];
        EXPECT_EQ(r.err, "xelo-decode: " + c.firstLine + "\nTry 'xelo-decode --help'.\n");
    }
}

TEST(CliAdvice, NearestNames) {
    const std::vector<std::string_view> names = {"format", "output-dir",   "version",
                                                 "sensor", "list-sensors", "quiet"};
    const struct {
        std::string_view typed, meant;
    } cases[] = {
        {"formt", "format"},
        {"fromat", "format"},
        {"foramt", "format"},
        {"Format", "format"},
        {"formatt", "format"},
        {"vrsion", "version"},
        {"out", "output-dir"},
        {"qiuet", "quiet"},
        {"list", "list-sensors"},
        {"sensors", "sensor"},
        {"zzz", ""},
        {"", ""},
        {"q", ""}, // one letter begins one name, yet means too little
        {"verbose", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(closestName(c.typed, names), c.meant) << c.typed;
    EXPECT_EQ(editDistance("", "abc"), 3u);
    EXPECT_EQ(editDistance("abc", ""), 3u);
    EXPECT_EQ(editDistance("format", "format"), 0u);
    // A swap of two adjacent letters counts as one edit.
    EXPECT_EQ(editDistance("fromat", "format"), 1u); // one swap
    EXPECT_EQ(editDistance("kitten", "sitting"), 3u);
    // 3 and not 2: a swapped pair is not edited again, so "ca" cannot become "ac" and then gain a
    // "b".
    EXPECT_EQ(editDistance("ca", "abc"), 3u);
}

TEST(CliAdvice, VersionNamesTheLibraryFileLoaded) {
    // The library file in the build folder, resolved, so the expected text holds its real path.
    const std::string library = realPath(test::binDir() + "/XELOLibrary_2_0.so");
    ASSERT_FALSE(library.empty());
    const auto beside = run({cli(), "--version"});
    EXPECT_EQ(beside.status, 0);
    // Three lines: the tool's version, the version the loaded library reports, and the resolved
    // path of its file.
    EXPECT_EQ(beside.out, "xelo-decode 2.0.0\nlibrary v2.00\nlibrary file " + library + "\n");

    // A library given by a relative name, through a link: the file itself.
    TempDir dir;
    ASSERT_EQ(mkdir(dir.file("libs").c_str(), 0755), 0);
    // The link's name differs from the target's, yet the version line still reads v2.00, so it
    // comes from the loaded library and not from the file name.
    ASSERT_EQ(symlink(library.c_str(), dir.file("libs/XELOLibrary_7_1.so").c_str()), 0);
    const auto named =
        run({cli(), "--version", "--library", "libs/XELOLibrary_7_1.so"}, dir.path());
    EXPECT_EQ(named.status, 0) << named.err;
    EXPECT_EQ(named.out, "xelo-decode 2.0.0\nlibrary v2.00\nlibrary file " + library + "\n");

    // The fixture library of the tests is another file, and is named so.
    const auto fixture = run({cli(), "--version", "--library", XELO_FIXTURE_LIBRARY});
    EXPECT_EQ(fixture.status, 0) << fixture.err;
    EXPECT_NE(fixture.out.find("\nlibrary file " + realPath(XELO_FIXTURE_LIBRARY) + "\n"),
              std::string::npos)
        << fixture.out;

    // No library: no file line, and the reason.
    const auto missing = run({cli(), "--version", "--library", dir.file("none.so")});
    EXPECT_EQ(missing.status, 1);
    // The tool's own version line is still printed before the load fails; no library lines follow.
    EXPECT_EQ(missing.out, "xelo-decode 2.0.0\n");
    EXPECT_NE(missing.err.find("Fail to load library"), std::string::npos);
}

} // namespace
} // namespace xelo
