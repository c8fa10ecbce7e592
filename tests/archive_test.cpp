// The archive files' pieces that need no netCDF library: names, the grades
// of table RP2, the test mask, and the float's metadata and positions as
// they are read. The files themselves are checked end to end by
// tests/archive/check_archive_files.py.
#include "writers/archive_metadata.h"
#include "writers/archive_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace xelo::archive {
namespace {

// Cycle numbers are padded to three digits and longer ones are kept whole (1042). A descent adds
// "D" after the number, and the B-file flag turns the leading "R" into "BR".
TEST(Archive, FileNames) {
    struct Case {
        std::int32_t cycle;
        Direction direction;
        bool bFile;
        const char* name;
    };
    const Case cases[] = {
        {1, Direction::Ascent, false, "R6990999_001.nc"},
        {42, Direction::Descent, false, "R6990999_042D.nc"},
        {999, Direction::Ascent, true, "BR6990999_999.nc"},
        {1042, Direction::Descent, true, "BR6990999_1042D.nc"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(archiveFileName("6990999", c.cycle, c.direction, c.bFile), c.name);
}

// Worked from the cases: "1114" has 3 good levels of 4 counted and grades B, "1134" (2 of 4)
// grades C, "1444" (1 of 4) D, "14444" (1 of 5) E, and none good grades F. In "1119" and
// "11110000" the 9 and 0 levels drop out, leaving all good and A. A string with no counted level
// grades a space.
TEST(Archive, ProfileGradesFollowTableRP2) {
    // Levels flagged 9 (missing) or 0 (no QC) do not count; good data are
    // flags 1, 2, 5 and 8.
    const std::pair<const char*, char> cases[] = {
        {"1111", 'A'}, {"2258", 'A'},  {"1119", 'A'},     {"1114", 'B'}, {"1134", 'C'},
        {"1444", 'D'}, {"14444", 'E'}, {"44", 'F'},       {"3", 'F'},    {"99", ' '},
        {"0000", ' '}, {"", ' '},      {"11110000", 'A'}, {"1113", 'B'}, {"1124444", 'D'},
    };
    for (const auto& [flags, grade] : cases) {
        const std::string text(flags);
        EXPECT_EQ(profileGrade(std::vector<char>(text.begin(), text.end())), grade) << text;
    }
}

TEST(Archive, TestMaskIsSixteenHexDigits) {
    EXPECT_EQ(testMask(0), "0000000000000000");
    // Bits 2 and 6 give the two low digits 4 and 4, bits 8 and 9 give 3, and bits 12 to 14 give 7.
    // So the mask is 0x7344, printed in upper-case hex and zero-padded to sixteen digits.
    EXPECT_EQ(testMask((1u << 2) | (1u << 6) | (1u << 8) | (1u << 9) | (1u << 12) | (1u << 13) |
                       (1u << 14)),
              "0000000000007344");
    EXPECT_EQ(testMask(~std::uint64_t{0}), "FFFFFFFFFFFFFFFF");
}

TEST(Archive, MetadataErrorsNameEveryKey) {
    FloatMetadata metadata;
    std::string error;
    // An empty object fails, and the one error text lists every required key as missing, not just
    // the first one found.
    EXPECT_FALSE(parseFloatMetadata("{}", metadata, error));
    for (const std::string_view key : kRequiredMetadataKeys)
        EXPECT_NE(error.find(std::string(key) + " is missing"), std::string::npos) << key;
    EXPECT_FALSE(parseFloatMetadata("[1]", metadata, error));
    EXPECT_EQ(error, "not a JSON object");
    EXPECT_FALSE(parseFloatMetadata("{", metadata, error));
    // rfind at position 0 checks only that the message starts with this text, whatever follows it.
    EXPECT_EQ(error.rfind("not valid JSON", 0), 0u) << error;
}

TEST(Archive, MetadataIsRead) {
    const char* json = R"({"PLATFORM_NUMBER": "6990999", "PROJECT_NAME": "P", "PI_NAME": "A",
        "DATA_CENTRE": "IF", "PLATFORM_TYPE": "T", "FLOAT_SERIAL_NO": "S",
        "FIRMWARE_VERSION": "F", "WMO_INST_TYPE": "836", "POSITIONING_SYSTEM": "GPS",
        "CONFIG_MISSION_NUMBER": 3, "DARK_CHLA": 46, "SCALE_CHLA": 0.0073,
        "parameters": {"eco.channel": "FLUORESCENCE_CHLA"}})";
    FloatMetadata metadata;
    std::string error;
    ASSERT_TRUE(parseFloatMetadata(json, metadata, error)) << error;
    EXPECT_EQ(metadata.platformNumber, "6990999");
    EXPECT_EQ(metadata.configMissionNumber, 3);
    EXPECT_EQ(metadata.institution, "IF"); // the data centre, when none is given
    EXPECT_EQ(metadata.parameters.at("eco.channel"), "FLUORESCENCE_CHLA");
    // DARK_CHLA is a JSON integer, yet it is read into a floating field as 46.0.
    EXPECT_EQ(metadata.darkChla, 46.0);
    EXPECT_EQ(metadata.scaleChla, 0.0073);
}

TEST(Archive, IsoTimes) {
    // Times are seconds since 1970, so 1970 maps to 0 even though years before 1950 are refused.
    EXPECT_EQ(parseIsoTime("1970-01-01T00:00:00Z"), 0);
    EXPECT_EQ(parseIsoTime("2020-05-17T09:39:37Z"), 1589708377);
    // A space in place of "T" and the lack of a trailing "Z" are both accepted.
    EXPECT_EQ(parseIsoTime("2024-02-29 12:00:00"), 1709208000);
    // Dates are checked against the calendar: 2023 has no 29 February, and month 13 and hour 24
    // are out of range. A date with no time fails as well.
    EXPECT_FALSE(parseIsoTime("2023-02-29T00:00:00Z"));
    EXPECT_FALSE(parseIsoTime("2020-13-01T00:00:00Z"));
    EXPECT_FALSE(parseIsoTime("2020-05-17T24:00:00Z"));
    EXPECT_FALSE(parseIsoTime("2020-05-17"));
    EXPECT_FALSE(parseIsoTime("1949-12-31T23:59:59Z")); // before the format's reference date
}

TEST(Archive, Positions) {
    PositionTable positions;
    std::string error;
    // Lines may end in CRLF, and a fifth position_qc column is read. Rows are keyed by cycle
    // number.
    ASSERT_TRUE(parsePositions("cycle,time,latitude,longitude,position_qc\r\n"
                               "1,2020-05-17T09:45:00Z,43.5,-9.875,2\r\n",
                               positions, error))
        << error;
    ASSERT_EQ(positions.count(1), 1u);
    EXPECT_EQ(positions.at(1).latitude, 43.5);
    EXPECT_EQ(positions.at(1).longitude, -9.875);
    EXPECT_EQ(positions.at(1).qc, '2');
    // The fix is 5 minutes 23 seconds after the 09:39:37 time in IsoTimes, so 1589708377 + 323 =
    // 1589708700.
    EXPECT_EQ(positions.at(1).time, 1589708700u);

    positions.clear();
    EXPECT_FALSE(parsePositions("cycle,time,latitude,longitude\n"
                                "x,2020-05-17T09:45:00Z,1,2\n"
                                "2,2020-05-17T09:45:00Z,1\n"
                                "3,2020-05-17T09:45:00Z,1,181\n",
                                positions, error));
    EXPECT_NE(error.find("line 2: cycle 'x'"), std::string::npos) << error;
    EXPECT_NE(error.find("line 3 has 3 cells, not 4"), std::string::npos) << error;
    EXPECT_NE(error.find("line 4: longitude '181'"), std::string::npos) << error;
    // Input with no header at all is an error too.
    EXPECT_FALSE(parsePositions("", positions, error));
}

} // namespace
} // namespace xelo::archive
