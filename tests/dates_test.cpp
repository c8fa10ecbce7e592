// Sample times before 2000 in the reports: the tidy and NetCDF reports give
// the true date (as Python does), and the impossible-date test judges that
// date; the classic report's timestamp wraps below 2000 as its format
// defines.
#include "support/bytes_builder.h"
#include "support/files.h"
#include "writers/calendar.h"
#include "writers/netcdf_report.h"
#include "xelo_result_codes.h"

#include <gtest/gtest.h>

#include <string>

namespace xelo::test {
namespace {

TEST(UtcDates, TheTrueDateOfEverySecondCount) {
    const struct {
        std::uint32_t seconds;
        UtcTime time;
    } cases[] = {
        {0, {1970, 1, 1, 0, 0, 0}},
        {68255999, {1972, 2, 29, 23, 59, 59}},
        {631152000, {1990, 1, 1, 0, 0, 0}},
        {852076800, {1997, 1, 1, 0, 0, 0}},
        {946684799, {1999, 12, 31, 23, 59, 59}},
        {951782400, {2000, 2, 29, 0, 0, 0}},
        {1589529600, {2020, 5, 15, 8, 0, 0}},
        {4107542400u, {2100, 3, 1, 0, 0, 0}}, // 2100 is no leap year
        {4294967295u, {2106, 2, 7, 6, 28, 15}},
    };
    for (const auto& c : cases) {
        const UtcTime t = utcFromUnixSeconds(c.seconds);
        EXPECT_EQ(t.year, c.time.year) << c.seconds;
        EXPECT_EQ(t.month, c.time.month) << c.seconds;
        EXPECT_EQ(t.day, c.time.day) << c.seconds;
        EXPECT_EQ(t.hour, c.time.hour) << c.seconds;
        EXPECT_EQ(t.minute, c.time.minute) << c.seconds;
        EXPECT_EQ(t.second, c.time.second) << c.seconds;
    }
    // From 2000 on, the classic report's calendar agrees day by day.
    for (std::uint64_t seconds = kSeconds1970To2000; seconds < 4294900000u;
         seconds += 86400u * 7 + 3601u) {
        CalendarRecord c{};
        SecondsToCalendar(&c, static_cast<std::uint32_t>(seconds - kSeconds1970To2000));
        const UtcTime t = utcFromUnixSeconds(static_cast<std::uint32_t>(seconds));
        ASSERT_EQ(t.year, 2000u + c.yearOffset) << seconds;
        ASSERT_EQ(t.month, c.month) << seconds;
        ASSERT_EQ(t.day, c.day) << seconds;
        ASSERT_EQ(t.hour, c.hour) << seconds;
    }
}

std::string program() {
    return binDir() + "/xelo-decode";
}

TEST(UtcDates, TheTidyAndNetcdfReportsGiveTheTrueDateAndFlagIt) {
    TempDir dir;
    // Park samples of 1990-01-01, 1999-12-31T23:59:59 and 2020-05-15.
    Bytes data(XELO_FORMAT_SBE41_PLAIN);
    data.tag("[PARK]");
    for (const std::uint32_t time : {631152000u, 946684799u, 1589529600u})
        data.u32(time).raw({0x72, 0x17, 0xC1, 0x43, 0x07, 0x87});
    writeFile(dir.file("F1_001_sbe41.hex"), data.vec());
    const bool netcdf = netcdfAvailable() && std::string(XELO_NCDUMP).size() > 0;
    const RunResult r = run({program(), "--format", netcdf ? "classic,tidy,netcdf" : "classic,tidy",
                             "F1_001_sbe41.hex"},
                            dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string tidy = readText(dir.file("F1_001_sbe41.tidy.csv"));
    // time, time_qc: before 1997 is an impossible date, 1999 is not.
    for (const char* row :
         {"\n1990-01-01T00:00:00Z,4,park,RW,", "\n1999-12-31T23:59:59Z,1,park,RW,",
          "\n2020-05-15T08:00:00Z,1,park,RW,"})
        EXPECT_NE(tidy.find(row), std::string::npos) << row << "\n" << tidy;
    // The classic report keeps its wrap below 2000.
    const std::string classic = readText(dir.file("F1_001_sbe41.csv"));
    EXPECT_EQ(classic.find("1990-"), std::string::npos) << classic;
    EXPECT_NE(classic.find("\r\n2126-02-07 "), std::string::npos) << classic;
    if (!netcdf) GTEST_SKIP() << "this build writes no NetCDF reports, or ncdump is missing";
    const RunResult dump = run({XELO_NCDUMP, "-t", "-v", "time", dir.file("F1_001_sbe41.nc")});
    ASSERT_EQ(dump.status, 0) << dump.err;
    for (const char* time : {"\"1990-01-01\"", "\"1999-12-31 23:59:59\"", "\"2020-05-15 08\""})
        EXPECT_NE(dump.out.find(time), std::string::npos) << time << "\n" << dump.out;
}

} // namespace
} // namespace xelo::test
