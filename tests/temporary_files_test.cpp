// The names of temporary files: whose they are, and that a legal report
// name always gives a legal temporary name.
#include "core/temporary_files.h"

#include <gtest/gtest.h>

#include <string>

namespace xelo {
namespace {

TEST(TemporaryFiles, NameTheirProcess) {
    EXPECT_EQ(temporaryNameFor("out/x_do.csv", 4321, 7), "out/x_do.csv.xelo-4321-7.tmp");
    EXPECT_EQ(temporaryOwner("x_do.csv.xelo-4321-7.tmp"), 4321);
    const struct {
        const char* name;
    } notTemporaries[] = {
        {"x_do.csv"},        {"x_do.csv.4321-0.tmp"}, {"x.xelo--0.tmp"},     {"x.xelo-12-.tmp"},
        {"x.xelo-a1-0.tmp"}, {"x.xelo-0-0.tmp"},      {"x.xelo-12-0.tmp.x"}, {"x.xelo-12-3x.tmp"},
    };
    for (const auto& c : notTemporaries)
        EXPECT_FALSE(temporaryOwner(c.name).has_value()) << c.name;
}

TEST(TemporaryFiles, ALegalReportNameGivesALegalTemporaryName) {
    for (std::size_t length : {1u, 200u, 240u, 244u, 254u, 255u}) {
        const std::string own(length, 'r');
        const std::string name = temporaryNameFor("some/folder/" + own, 2147483647, 99);
        ASSERT_EQ(name.rfind("some/folder/", 0), 0u);
        const std::string entry = name.substr(12);
        EXPECT_LE(entry.size(), kLongestEntryName) << length;
        EXPECT_EQ(temporaryOwner(entry), 2147483647) << length;
        // As much of the report's name as fits.
        EXPECT_EQ(entry.substr(0, std::min<std::size_t>(length, 200)), own.substr(0, 200));
    }
}

} // namespace
} // namespace xelo
