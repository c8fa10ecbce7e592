// The decode driver: file names, messages, the report's sections, mode lines
// and timestamps, and a report that is written whole or not at all.
#include "core/sensor_branches.h"
#include "framing/bytes.h"
#include "layouts/sbe41.h"
#include "support/bytes_builder.h"
#include "support/driver_fixture.h"
#include "writers/calendar.h"
#include "writers/classic_report.h"
#include "xelo_result_codes.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

namespace xelo {
namespace {

using test::Bytes;
using test::DriverTest;
using test::readText;
using test::writeFile;
using test::writeText;

// A SBE41 file, not the plain variant, with one descent (AM) record and one park record. Its
// report is spelled out in the first test; the other tests use it only as input that decodes.
const std::vector<std::uint8_t> kDescentAndPark =
    Bytes(XELO_FORMAT_SBE41)
        .tag("[DESCENT](AM)")
        .raw({0x00, 0x4C, 0xBE, 0x5E, 0x0A, 0x00, 0x72, 0x17, 0xC1, 0x43, 0x07, 0x87, 0x56})
        .tag("[PARK]")
        .u32(1589529600)
        .raw({0x72, 0x17, 0xC1, 0x43, 0x07, 0x87, 0x00})
        .vec();

// FormatCode 2 fields: pressure, temperature and salinity raws.
std::vector<std::uint8_t> triple(std::uint16_t p, std::uint16_t t, std::uint16_t s) {
    // Six bytes: the pressure, temperature and salinity raws, in that order. The reports show the
    // scaling: pressure raw/10 - 100, temperature raw/1000 - 5, salinity raw/1000. So (1200, 7000,
    // 100) prints as 20.00, 2.0000, 0.100.
    return Bytes().u16(p).u16(t).u16(s).vec();
}
// FormatCode 2 profile record: step 1 and a triple.
std::vector<std::uint8_t> plain(std::uint16_t p = 1100, std::uint16_t t = 6000,
                                std::uint16_t s = 35000) {
    // Step 1 every time, so records under one time base print one second apart. The default raws
    // print as 10.00, 1.0000, 35.000.
    return Bytes().u16(1).raw(triple(p, t, s)).vec();
}

// A successful decode writes the report and shows the summary exactly once. The summary shown is
// the same \r\n-separated text that the outcome returns.
TEST_F(DriverTest, WritesTheReportAndTheSummary) {
    const auto outcome = decodeFile("F_sbe41.hex", kDescentAndPark);
    EXPECT_EQ(outcome.kind, MessageKind::Information);
    EXPECT_EQ(outcome.message, "Decoding result\r\n- Descent: 1\r\n- Park: 1");
    EXPECT_TRUE(outcome.reportWritten);
    EXPECT_EQ(readText(dir.file("F_sbe41.csv")),
              "[DESCENT]\r\n(AM)\r\n2020-05-15 08:00:10,500.25,12.3456,34.567\r\n"
              "[PARK]\r\n2020-05-15 08:00:00,500.20,12.3450,34.567\r\n");
    ASSERT_EQ(presenter.shown.size(), 1u);
    EXPECT_EQ(presenter.shown[0].text, outcome.message);
    EXPECT_EQ(test::listDir(dir.path()).size(), 2u); // no temporary file left
}

// A second argument of 0 keeps the presenter quiet in both outcomes. The report is still written,
// and the refused name still puts its message in the outcome without showing it.
TEST_F(DriverTest, SilentRunsWriteTheSameReportWithoutMessages) {
    writeFile(dir.file("F_sbe41.hex"), kDescentAndPark);
    const auto outcome = decode(dir.file("F_sbe41.hex"), 0);
    EXPECT_TRUE(outcome.reportWritten);
    EXPECT_TRUE(presenter.shown.empty());
    EXPECT_TRUE(test::exists(dir.file("F_sbe41.csv")));
    EXPECT_TRUE(decode(dir.file("nothing.txt"), 0).message == "Please select a *.hex file");
    EXPECT_TRUE(presenter.shown.empty());
}

// Mode lines follow changes of kind: (AM) is printed again after (AM)(SD), and a new section
// repeats its first mode line. Steps add up, so the first two rows are 00:00:01 and 00:00:02, and
// each new tag restarts from its own time base. Both (SS) rows print the time base itself,
// 2000-02-29 00:00:00.
TEST_F(DriverTest, ModeLinesAnnounceEveryChangeOfKind) {
    const auto outcome = decodeFile("m_sbe41.hex", Bytes(XELO_FORMAT_SBE41_PLAIN)
                                                       .tag("[DESCENT](AM)")
                                                       .u32(946684800)
                                                       .raw(plain())
                                                       .raw(plain())
                                                       .tag("(AM)(SD)")
                                                       .u32(946684800)
                                                       .raw(plain())
                                                       .raw({0xFF, 0x02})
                                                       .tag("(AM)")
                                                       .u32(946684800)
                                                       .raw(plain())
                                                       .tag("[ASCENT](SS)")
                                                       .u32(951782400)
                                                       .raw({0xE8, 0x03, 0x88, 0x13, 0x10, 0x27})
                                                       .raw({0xE8, 0x03, 0x88, 0x13, 0x10, 0x27})
                                                       .tag("(AM)")
                                                       .u32(951782400)
                                                       .raw(plain())
                                                       .vec());
    ASSERT_TRUE(outcome.reportWritten) << outcome.message;
    EXPECT_EQ(readText(dir.file("m_sbe41.csv")),
              "[DESCENT]\r\n(AM)\r\n"
              "2000-01-01 00:00:01,10.00,1.0000,35.000\r\n"
              "2000-01-01 00:00:02,10.00,1.0000,35.000\r\n"
              "(AM)(SD)\r\n"
              "2000-01-01 00:00:01,10.00,1.0000,35.000,-0.0010,0.0020\r\n"
              "(AM)\r\n"
              "2000-01-01 00:00:01,10.00,1.0000,35.000\r\n"
              "[ASCENT]\r\n(SS)\r\n"
              "2000-02-29 00:00:00,0.00,0.0000,10.000\r\n"
              "2000-02-29 00:00:00,0.00,0.0000,10.000\r\n"
              "(AM)\r\n"
              "2000-02-29 00:00:01,10.00,1.0000,35.000\r\n");
    // Four descent rows (two, one and one) and three ascent rows (two (SS) and one (AM)).
    EXPECT_EQ(outcome.message, "Decoding result\r\n- Descent: 4\r\n- Ascent: 3");
}

// A time base of 0 shows the classic wrap. 0 seconds since 1970 lies before 2000, so it prints as
// 2106-02-07 06:28:16, and step 1 gives 06:28:17. The short park record carries its own time of 0
// and gets no mode line despite (DW). Median values follow on the same row, after the deviation
// bytes 5 and 6, which print as 0.0050 and 0.0060.
TEST_F(DriverTest, MedianLinesAndParkLikeSectionsUseTheirFormats) {
    const auto outcome = decodeFile("x_sbe41.hex", Bytes(XELO_FORMAT_SBE41_PLAIN)
                                                       .tag("[DEEP_PROFILE](AM)(MD)")
                                                       .u32(0)
                                                       .raw(plain())
                                                       .raw(triple(1200, 7000, 100))
                                                       .tag("(AM)(SD)(MD)")
                                                       .u32(0)
                                                       .raw(plain())
                                                       .raw({5, 6})
                                                       .raw(triple(1200, 7000, 100))
                                                       .tag("[SHORT_PARK](DW)")
                                                       .u32(0)
                                                       .raw(triple(1000, 9000, 15000))
                                                       .vec());
    ASSERT_TRUE(outcome.reportWritten) << outcome.message;
    EXPECT_EQ(readText(dir.file("x_sbe41.csv")),
              "[DEEP_PROFILE]\r\n(AM)(MD)\r\n"
              "2106-02-07 06:28:17,10.00,1.0000,35.000,20.00,2.0000,0.100\r\n"
              "(AM)(SD)(MD)\r\n"
              "2106-02-07 06:28:17,10.00,1.0000,35.000,0.0050,0.0060,20.00,2.0000,0.100\r\n"
              "[SHORT_PARK]\r\n"
              "2106-02-07 06:28:16,0.00,4.0000,15.000\r\n");
}

// Name checks run before anything is opened, so files.opened stays 0 and every input keeps its
// bytes. The .hex match is case-sensitive, so .HEX is refused. F_sbe41.hex_x.csv is refused
// because replacing its last three characters with csv gives its own name.
TEST_F(DriverTest, NamesAreCheckedBeforeAnythingIsRead) {
    const struct {
        std::string name;
        std::string message;
    } cases[] = {
        {"F_sbe41.HEX", "Please select a *.hex file"},
        {"F_sbe41.txt", "Please select a *.hex file"},
        {"F_sbe41.hex_x.csv",
         "The report of \"" + dir.file("F_sbe41.hex_x.csv") + "\" would overwrite the file itself"},
    };
    for (const auto& c : cases) {
        writeFile(dir.file(c.name), kDescentAndPark);
        const auto outcome = decode(dir.file(c.name));
        EXPECT_EQ(outcome.kind, MessageKind::Error) << c.name;
        EXPECT_EQ(outcome.message, c.message) << c.name;
        EXPECT_EQ(readText(dir.file(c.name)),
                  std::string(kDescentAndPark.begin(), kDescentAndPark.end()));
    }
    EXPECT_EQ(files.opened, 0u);
}

// On Linux a name ending in "CSV" is another file than its report.
TEST_F(DriverTest, NamesEndingInCsvOfAnotherCaseAreDecoded) {
    // Replacing the last three characters gives x.hex_sbe41.csv, which differs from each input
    // only by case, so decoding goes ahead. The report is removed after each pass so the next name
    // starts without one.
    for (const char* name : {"x.hex_sbe41.CSV", "x.hex_sbe41.Csv", "x.hex_sbe41.csV"}) {
        writeFile(dir.file(name), kDescentAndPark);
        const auto outcome = decode(dir.file(name));
        EXPECT_EQ(outcome.kind, MessageKind::Information) << name;
        EXPECT_EQ(outcome.message, "Decoding result\r\n- Descent: 1\r\n- Park: 1") << name;
        EXPECT_EQ(readText(dir.file(name)),
                  std::string(kDescentAndPark.begin(), kDescentAndPark.end()));
        EXPECT_TRUE(test::exists(dir.file("x.hex_sbe41.csv"))) << name;
        std::remove(dir.file("x.hex_sbe41.csv").c_str());
    }
}

// fits is padded to exactly 1023 characters, with _sbe41.hex taking 10 of them. It is accepted and
// opened, and fails only because no such file exists. Names of 1024 characters or more are refused
// before opening, so files.opened ends at 1.
TEST_F(DriverTest, FileNamesOfOneThousandTwentyFourCharactersAreRefused) {
    const std::string base = dir.path() + "/";
    const std::string fits = base + std::string(1023 - base.size() - 10, 'a') + "_sbe41.hex";
    ASSERT_EQ(fits.size(), 1023u);
    EXPECT_EQ(decode(fits).message, "File open error"); // accepted, but no such file
    const std::string tooLong = base + std::string(1024 - base.size() - 10, 'a') + "_sbe41.hex";
    EXPECT_EQ(decode(tooLong).message, "The file name is too long (1024 characters or more)");
    EXPECT_EQ(decode(tooLong + std::string(3000, 'b')).kind, MessageKind::Error);
    EXPECT_EQ(files.opened, 1u);
}

TEST_F(DriverTest, UnreadableInputsGiveFileOpenErrorAndTheReasonApart) {
    // The message stays the short window text while detail carries the system reason; the
    // presenter shows only the message.
    auto expectAnswer = [&](const std::string& path, const char* message, const char* detail) {
        const auto outcome = decode(path);
        EXPECT_EQ(outcome.message, message) << path;
        EXPECT_EQ(outcome.detail, detail) << path;
        EXPECT_FALSE(outcome.reportWritten);
        // The window shows its own text, without the reason.
        ASSERT_FALSE(presenter.shown.empty());
        EXPECT_EQ(presenter.shown.back().text, message);
    };
    expectAnswer(dir.file("missing_sbe41.hex"), "File open error", "No such file or directory");
    // A folder with a .hex name is answered as not a regular file.
    ASSERT_EQ(mkdir(dir.file("folder_sbe41.hex").c_str(), 0755), 0);
    expectAnswer(dir.file("folder_sbe41.hex"), "File open error", "Not a regular file");
    writeFile(dir.file("F_sbe41.hex"), kDescentAndPark);
    // The fault hook makes opening fail with EACCES, whose reason text is Permission denied.
    files.faults.failOpen = true;
    files.faults.code = EACCES;
    expectAnswer(dir.file("F_sbe41.hex"), "File open error", "Permission denied");
    // Clear the open fault so that only the read fails.
    files.faults = {};
    files.faults.failRead = true; // the decoder gets -1 bytes and refuses them
    expectAnswer(dir.file("F_sbe41.hex"), "The file is corrupted", "Input/output error");
    // Neither failure leaves a report behind.
    EXPECT_FALSE(test::exists(dir.file("F_sbe41.csv")));
}

TEST_F(DriverTest, ASensorGivenOverridesTheTagOfTheName) {
    // "undo.hex" carries "do.", whose decoder this fixture does not bind.
    writeFile(dir.file("undo.hex"), kDescentAndPark);
    EXPECT_EQ(decode(dir.file("undo.hex")).message,
              "The loaded library has no decoder for \"do.\" files");
    // Setting sensor in the request takes the place of the tag found in the name. The report name
    // still comes from undo.hex, as undo.csv.
    DecodeRequest request;
    const std::string path = dir.file("undo.hex");
    request.fileName = path.c_str();
    request.sensor = branchNamed("sbe41");
    ASSERT_NE(request.sensor, nullptr);
    const auto outcome = DecodeDataFile(*state, request);
    EXPECT_TRUE(outcome.reportWritten) << outcome.message;
    EXPECT_EQ(outcome.reports, std::vector<std::string>{dir.file("undo.csv")});
    EXPECT_EQ(outcome.message, "Decoding result\r\n- Descent: 1\r\n- Park: 1");
    // branchNamed accepts the name with a trailing dot, but not a shorter prefix and not an empty
    // name.
    EXPECT_EQ(branchNamed("sbe41."), request.sensor);
    EXPECT_EQ(branchNamed("sbe4"), nullptr);
    EXPECT_EQ(branchNamed(""), nullptr);
}

// The tag comes from the last path component, so the do. in the folder name is ignored and
// x_sbe41.hex decodes as sbe41. A name with no tag gives the window text Unknown sensor type, with
// UnknownSensor::NoTag and the file name in detail.
TEST_F(DriverTest, TheSensorTagIsTakenFromTheFileNameOnly) {
    ASSERT_EQ(mkdir(dir.file("do.stuff").c_str(), 0755), 0);
    writeFile(dir.file("do.stuff/x_sbe41.hex"), kDescentAndPark);
    EXPECT_TRUE(decode(dir.file("do.stuff/x_sbe41.hex")).reportWritten);
    writeFile(dir.file("do.stuff/x_eco.hex"), kDescentAndPark);
    EXPECT_EQ(decode(dir.file("do.stuff/x_eco.hex")).message,
              "The loaded library has no decoder for \"eco.\" files");
    writeFile(dir.file("do.stuff/x.hex"), kDescentAndPark);
    const DecodeOutcome untagged = decode(dir.file("do.stuff/x.hex"));
    EXPECT_EQ(untagged.message, "Unknown sensor type"); // the window's text, unchanged
    EXPECT_EQ(untagged.unknownSensor, UnknownSensor::NoTag);
    EXPECT_EQ(untagged.detail, "no sensor tag in the name \"x.hex\"");
    // The whole tag is used, so ecov2. is not taken as eco.
    writeFile(dir.file("x_ecov2.hex"), kDescentAndPark);
    EXPECT_EQ(decode(dir.file("x_ecov2.hex")).message,
              "The loaded library has no decoder for \"ecov2.\" files");
}

// The branch tagged in this name has no entry bound in this fixture, so the driver answers with a
// message and calls nothing. Clearing the library makes even sbe41, which decodes elsewhere in
// these tests, answer that no library is loaded.
TEST_F(DriverTest, EmptyEntriesAreNeverCalled) {
    writeFile(dir.file("r_ramses.hex"), kDescentAndPark);
    EXPECT_EQ(decode(dir.file("r_ramses.hex")).message,
              "The loaded library has no decoder for \"ramses.\" files");
    state->library = {};
    writeFile(dir.file("F_sbe41.hex"), kDescentAndPark);
    EXPECT_EQ(decode(dir.file("F_sbe41.hex")).message, "No decoding library is loaded");
}

// Only the last three characters change, whatever they are. a.hex.bak_sbe41.hex ends in .csv, and
// a_sbe41.hex.old becomes a_sbe41.hex.csv. With an output folder, reportNameFor keeps the base
// name and joins it with one slash, whether or not the folder ends in one.
TEST_F(DriverTest, ReportNamesReplaceTheLastThreeCharacters) {
    EXPECT_TRUE(decodeFile("a.hex.bak_sbe41.hex", kDescentAndPark).reportWritten);
    EXPECT_TRUE(test::exists(dir.file("a.hex.bak_sbe41.csv")));
    EXPECT_TRUE(decodeFile("a_sbe41.hex.old", kDescentAndPark).reportWritten);
    EXPECT_TRUE(test::exists(dir.file("a_sbe41.hex.csv")));
    EXPECT_EQ(reportNameFor("/d/a_sbe41.hex", "/out"), "/out/a_sbe41.csv");
    EXPECT_EQ(reportNameFor("/d/a_sbe41.hex", "/out/"), "/out/a_sbe41.csv");
}

TEST_F(DriverTest, OutputFolderReceivesTheReport) {
    test::TempDir out;
    // With outputFolder set, the report goes there and nothing is written beside the input.
    state->outputFolder = out.path();
    EXPECT_TRUE(decodeFile("F_sbe41.hex", kDescentAndPark).reportWritten);
    EXPECT_TRUE(test::exists(out.file("F_sbe41.csv")));
    EXPECT_FALSE(test::exists(dir.file("F_sbe41.csv")));
}

TEST_F(DriverTest, AnExistingReportIsReplaced) {
    writeText(dir.file("F_sbe41.csv"), "old report\r\n");
    EXPECT_TRUE(decodeFile("F_sbe41.hex", kDescentAndPark).reportWritten);
    // The old text is replaced, not appended to: the new report starts with [DESCENT].
    EXPECT_EQ(readText(dir.file("F_sbe41.csv")).rfind("[DESCENT]", 0), 0u);
}

// Each case overfills one section or breaks the framing, and each full section has its own message
// naming the phase. The earlier report is written once before the loop and must survive all eight
// failures. The directory must still hold only the input and that report.
TEST_F(DriverTest, FailureCodesHaveTheirMessagesAndWriteNothing) {
    const std::vector<std::uint8_t> record = plain();
    // A park-like record: its own u32 time, then the pressure, temperature and salinity raws.
    const std::vector<std::uint8_t> park = Bytes().u32(1).u16(1100).u16(6000).u16(35000).vec();
    const struct {
        const char* what;
        Bytes data;
        const char* message;
    } cases[] = {
        {"descent", Bytes(XELO_FORMAT_SBE41_PLAIN).tag("[DESCENT](RW)").u32(0).repeat(4500, record),
         "Too many data to decode (descent to parking)"},
        {"park", Bytes(XELO_FORMAT_SBE41_PLAIN).tag("[PARK]").repeat(500, park),
         "Too many data to decode (parking drift)"},
        {"deep",
         Bytes(XELO_FORMAT_SBE41_PLAIN).tag("[DEEP_PROFILE](RW)").u32(0).repeat(1500, record),
         "Too many data to decode (descent to profile depth)"},
        {"short park", Bytes(XELO_FORMAT_SBE41_PLAIN).tag("[SHORT_PARK]").repeat(100, park),
         "Too many data to decode (short park drift)"},
        {"ascent", Bytes(XELO_FORMAT_SBE41_PLAIN).tag("[ASCENT](RW)").u32(0).repeat(4500, record),
         "Too many data to decode (ascent)"},
        {"surface", Bytes(XELO_FORMAT_SBE41_PLAIN).tag("[SURFACE]").repeat(300, park),
         "Too many data to decode (surface)"},
        {"framing", Bytes(XELO_FORMAT_SBE41_PLAIN).tag("[PARK](AM)").raw(record),
         "The file is corrupted"},
        {"empty", Bytes(), "The file is corrupted"},
    };
    writeText(dir.file("F_sbe41.csv"), "yesterday's good report\r\n");
    for (const auto& c : cases) {
        const auto outcome = decodeFile("F_sbe41.hex", c.data.vec());
        EXPECT_EQ(outcome.kind, MessageKind::Error) << c.what;
        EXPECT_EQ(outcome.message, c.message) << c.what;
        EXPECT_FALSE(outcome.reportWritten) << c.what;
    }
    EXPECT_EQ(readText(dir.file("F_sbe41.csv")), "yesterday's good report\r\n");
    EXPECT_EQ(test::listDir(dir.path()).size(), 2u);
}

TEST_F(DriverTest, OnlyTheFirst262144BytesAreDecoded) {
    Bytes bytes(XELO_FORMAT_SBE41_PLAIN);
    bytes.tag("[DESCENT](AM)").u32(0).raw(plain());
    // The fill pads the file to exactly 262144 bytes with 0x1A, which the decoder accepts at the
    // end. The 8-byte record after it never reaches the decoder, so the descent holds one sample.
    bytes.fill(262144 - bytes.vec().size(), 0x1A).raw(plain()); // beyond the limit: a record
    ASSERT_EQ(bytes.vec().size(), 262152u);
    const auto outcome = decodeFile("big_sbe41.hex", bytes.vec());
    EXPECT_EQ(outcome.message, "Decoding result\r\n- Descent: 1");
}

TEST_F(DriverTest, AReportThatCannotBeWrittenIsAnErrorAndLeavesTheOldOne) {
    const std::string report = dir.file("F_sbe41.csv");
    // Unary + turns each captureless lambda into a plain function pointer, so the list has a
    // single element type.
    const auto setups = {
        +[](test::Faults& f) { f.failCreate = true; },
        +[](test::Faults& f) { f.writeLimit = 20; },
        +[](test::Faults& f) { f.writeLimit = 0; },
        +[](test::Faults& f) { f.failCommit = true; },
    };
    for (auto setup : setups) {
        writeText(report, "yesterday's good report\r\n");
        // Reset the faults so that only this setup's fault applies.
        files.faults = {};
        setup(files.faults);
        // The four setups are a failing create, a write cut off after 20 bytes or at once, and a
        // failing commit. Each must give Cannot write file with the I/O reason. The old report and
        // the input must be left as they were, with no other file beside them.
        const auto outcome = decodeFile("F_sbe41.hex", kDescentAndPark);
        EXPECT_EQ(outcome.kind, MessageKind::Error);
        EXPECT_EQ(outcome.message, "Cannot write file \"" + report + "\"");
        EXPECT_EQ(outcome.detail, "Input/output error");
        EXPECT_FALSE(outcome.writeRefused);
        EXPECT_FALSE(outcome.reportWritten);
        EXPECT_EQ(readText(report), "yesterday's good report\r\n");
        EXPECT_EQ(test::listDir(dir.path()).size(), 2u) << "a temporary file was left behind";
        EXPECT_EQ(readText(dir.file("F_sbe41.hex")),
                  std::string(kDescentAndPark.begin(), kDescentAndPark.end()));
    }
}

TEST_F(DriverTest, AFolderInPlaceOfTheReportIsAnError) {
    // A folder at the report's path counts as a write failure. The directory still holds just the
    // input and that folder.
    ASSERT_EQ(mkdir(dir.file("F_sbe41.csv").c_str(), 0755), 0);
    const auto outcome = decodeFile("F_sbe41.hex", kDescentAndPark);
    EXPECT_EQ(outcome.message, "Cannot write file \"" + dir.file("F_sbe41.csv") + "\"");
    EXPECT_EQ(test::listDir(dir.path()).size(), 2u);
}

// Replaces the SBE41 decoder. It ignores its input and sets the count of all six sections to zero,
// at the offsets kSBE41Layout gives for the result area. It then returns the SBE41 success code.
std::int32_t emptySuccess(void* result, const std::uint8_t*, std::int32_t) {
    auto* area = static_cast<std::uint8_t*>(result);
    for (int phase = 0; phase < 6; ++phase)
        storeU16(area + kSBE41Layout.countOffset(phase), 0);
    return XELO_SBE41_DECODED;
}

TEST_F(DriverTest, ASuccessWithoutSamplesLeavesAnEmptyReport) {
    // The entry is stored as a void pointer, so the function is cast to fit it.
    state->library.entries[kSBE41Entry] = reinterpret_cast<void*>(&emptySuccess);
    const auto outcome = decodeFile("e_sbe41.hex", kDescentAndPark);
    EXPECT_EQ(outcome.kind, MessageKind::Information);
    // A success with zero samples gives an information message and an empty report file.
    EXPECT_EQ(outcome.message, "The file is empty !");
    EXPECT_TRUE(outcome.reportWritten);
    EXPECT_EQ(readText(dir.file("e_sbe41.csv")), "");
}

// The classic calendar counts seconds from 2000, so times before 2000 wrap. 0 prints as 2106-02-07
// 06:28:16, which is 2^32 seconds after 1970. 946684799 prints as 2136-02-07 06:28:15, one second
// short of 2^32 seconds after 2000. 2100-02-28 is followed by 2100-03-01 because 2100 is no leap
// year.
TEST(SecondsToCalendar, MatchesTheGregorianCalendar) {
    const struct {
        std::uint32_t time; // since 1970
        const char* text;
    } cases[] = {
        {946684800u, "2000-01-01 00:00:00,"},  {951782400u, "2000-02-29 00:00:00,"},
        {951868800u, "2000-03-01 00:00:00,"},  {978307199u, "2000-12-31 23:59:59,"},
        {1589529610u, "2020-05-15 08:00:10,"}, {1709164800u, "2024-02-29 00:00:00,"},
        {4107542400u, "2100-03-01 00:00:00,"}, {4107456000u, "2100-02-28 00:00:00,"},
        {0u, "2106-02-07 06:28:16,"},          {946684799u, "2136-02-07 06:28:15,"},
    };
    for (const auto& c : cases) {
        LineBuilder line;
        // appendTimestamp writes the date, the time and the comma that opens the next field.
        appendTimestamp(line, c.time);
        EXPECT_EQ(line.view(), c.text) << c.time;
    }
    // Every day boundary of the range agrees with the civil-from-days algorithm.
    for (std::uint32_t days = 0; days < 49710; days += 1) {
        CalendarRecord c{};
        // days * 86400 stays within 32 bits: the last day, 49709, is 4,294,857,600 seconds, and a
        // 49710th day would pass 2^32.
        SecondsToCalendar(&c, days * 86400u);
        // 10957 days lead from 1970 to 2000, and 719468 days from 0000-03-01 to 1970. The count
        // therefore starts on a March 1, so each leap day falls at the end of its year.
        const long z = static_cast<long>(days) + 10957 + 719468; // days since 0000-03-01
        // era is the 400-year cycle of 146097 days, and doe is the day within that cycle.
        const long era = z / 146097, doe = z - era * 146097;
        // Leap days are taken out of doe before dividing by 365, which gives the year within the
        // era.
        const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
        const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
        // mp numbers the months from March as 0. (5 * doy + 2) / 153 maps days 0-30 to 0 and days
        // 31-60 to 1: day 30 gives 152/153 = 0, and day 31 gives 157/153 = 1.
        const long mp = (5 * doy + 2) / 153;
        // Months 10 and 11 of this count are January and February, hence the - 9.
        const long day = doy - (153 * mp + 2) / 5 + 1, month = mp < 10 ? mp + 3 : mp - 9;
        // January and February belong to the next civil year, because the count starts in March.
        const long year = yoe + era * 400 + (month <= 2 ? 1 : 0);
        ASSERT_EQ(c.day, day) << days;
        ASSERT_EQ(c.month, month) << days;
        ASSERT_EQ(c.yearOffset + 2000, year) << days;
    }
}

} // namespace
} // namespace xelo
