// Finding the library: version parsing, the newest-version rule, and loading
// the file that won by its own name.
#include "core/library_binding.h"
#include "core/platform_files.h"
#include "support/files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace xelo {
namespace {

// From the cases: "XELOLibrary_" is matched anywhere in the name and case-sensitively, leading
// zeros are dropped ("02" is 2), a missing or non-numeric minor counts as 0, and negative numbers
// parse.
TEST(LibraryVersionParsing, ReadsMajorAndMinorNumbers) {
    const struct {
        const char* name;
        bool found;
        int major, minor;
    } cases[] = {
        {"XELOLibrary_2_0.so", true, 2, 0},
        {"XELOLibrary_2_10.so", true, 2, 10},
        {"XELOLibrary_02_1.so", true, 2, 1},
        {"XELOLibrary_3.so", true, 3, 0},
        {"XELOLibrary_3_x.so", true, 3, 0},
        {"XELOLibrary_-1_5.so", true, -1, 5},
        {"old_XELOLibrary_4_2.so", true, 4, 2},
        {"XELOLibrary.so", false, 0, 0},
        {"XELOLibrary_x.so", false, 0, 0},
        {"xelolibrary_2_0.so", false, 0, 0},
        {"XELOLibrary_99999999999_1.so", false, 0, 0},
        {"XELOLibrary_2_99999999999.so", true, 2, 0},
        {"Other_2_0.so", false, 0, 0},
        // "%d" skips white space before each number, as scanf does.
        {"XELOLibrary_ 3_0.so", true, 3, 0},
        {"XELOLibrary_\t\n4_ 7.so", true, 4, 7},
        {"XELOLibrary_ -2_0.so", true, -2, 0},
        {"XELOLibrary_ x.so", false, 0, 0},
        {"XELOLibrary _3_0.so", false, 0, 0},
    };
    // A major number too large for an int rejects the name, while a minor that is too large only
    // leaves the minor at 0.
    for (const auto& c : cases) {
        const auto version = parseLibraryVersion(c.name);
        ASSERT_EQ(version.has_value(), c.found) << c.name;
        if (!c.found) continue;
        EXPECT_EQ(version->major, c.major) << c.name;
        EXPECT_EQ(version->minor, c.minor) << c.name;
    }
}

TEST(NewestVersionedLibrary, ComparesNumbersNotText) {
    const struct {
        std::vector<std::string> listed;
        const char* winner; // null: none
    } cases[] = {
        {{"XELOLibrary_2_0.so", "XELOLibrary_2_10.so"}, "XELOLibrary_2_10.so"},
        {{"XELOLibrary_2_0.so", "XELOLibrary_2_10.so", "XELOLibrary_3_0.so"}, "XELOLibrary_3_0.so"},
        {{"XELOLibrary_2_9.so", "XELOLibrary_10_0.so"}, "XELOLibrary_10_0.so"},
        {{"XELOLibrary_0_0.so"}, nullptr},
        {{"XELOLibrary_-2_5.so", "XELOLibrary_x.so", "notes.so"}, nullptr},
        {{"XELOLibrary_02_1.so", "XELOLibrary_2_1.so"},
         "XELOLibrary_02_1.so"}, // tie: the earlier stays
        {{"XELOLibrary_3.so", "XELOLibrary_2_5.so"}, "XELOLibrary_3.so"},
        {{"XELOLibrary_0_1.so"}, "XELOLibrary_0_1.so"},
        {{"XELOLibrary_2_0.so", "XELOLibrary_ 3_0.so"}, "XELOLibrary_ 3_0.so"},
        // The version is the file's own: a folder's name decides nothing.
        {{"/d/XELOLibrary_7_1/XELOLibrary_2_0.so", "/d/XELOLibrary_7_1/XELOLibrary_3_0.so"},
         "/d/XELOLibrary_7_1/XELOLibrary_3_0.so"},
        {{"C:\\XELOLibrary_7_1\\XELOLibrary_2_0.dll", "C:\\XELOLibrary_7_1\\XELOLibrary_3_0.dll"},
         "C:\\XELOLibrary_7_1\\XELOLibrary_3_0.dll"},
        {{"/d/XELOLibrary_7_1/XELOLibrary.so"}, nullptr},
        {{}, nullptr},
    };
    // Versions compare as numbers, major first and then minor, so 2.10 beats 2.0 and 10.0 beats
    // 2.9. Names at 0.0 or below, or with no version, never win, and an empty list has no winner.
    for (const auto& c : cases) {
        // On equal versions the first one listed is kept. Only the file name after the last "/" or
        // "\" is parsed for the version.
        const auto winner = newestVersionedLibrary(c.listed);
        if (!c.winner) {
            EXPECT_FALSE(winner.has_value()) << *winner;
        } else {
            ASSERT_TRUE(winner.has_value()) << c.winner;
            EXPECT_EQ(*winner, c.winner);
        }
    }
}

TEST(LibraryBinding, LoadsTheWinnerByItsOwnNameAndBindsWhatItExports) {
    test::TempDir dir;
    // The real build is copied under the name 02_10 and plain text under 2_0. Since 2.10 is newer,
    // loading succeeds only if the winning file is opened by its own name.
    const std::string real = test::readText(test::binDir() + "/XELOLibrary_2_0.so");
    test::writeText(dir.file("XELOLibrary_2_0.so"), "not a library");
    test::writeText(dir.file("XELOLibrary_02_10.so"), real);
    const BindingResult result = bindLibraryInFolder(dir.path());
    ASSERT_TRUE(result.library.loaded()) << result.error;
    EXPECT_EQ(result.error, "");
    // Every entry from kVersionEntry to kSBE41Entry must be bound.
    for (int entry = kVersionEntry; entry <= kSBE41Entry; ++entry)
        EXPECT_NE(result.library.entries[entry], nullptr) << kEntryNames[entry];
    // An entry the library does not export stays null, and the load still succeeds.
    EXPECT_EQ(result.library.entries[kRAMSESEntry], nullptr);
}

TEST(LibraryBinding, AFolderNamedLikeALibraryDecidesNothing) {
    test::TempDir dir;
    const std::string folder = dir.file("XELOLibrary_7_1");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    // Inside a folder whose name reads as version 7.1, the real library at 3.0 beats the text file
    // at 2.0.
    test::writeText(folder + "/XELOLibrary_2_0.so", "not a library");
    test::writeText(folder + "/XELOLibrary_3_0.so",
                    test::readText(test::binDir() + "/XELOLibrary_2_0.so"));
    const BindingResult result = bindLibraryInFolder(folder);
    EXPECT_TRUE(result.library.loaded()) << result.error;
}

TEST(LibraryBinding, WindowsLibraryNamesMatchInAnyCase) {
    // The third argument makes the comparison ignore case. The suffix must also fit inside the
    // name, so "dll" does not end with ".dll".
    EXPECT_TRUE(nameEndsWith("XELOLibrary_3_0.DLL", ".dll", true));
    EXPECT_TRUE(nameEndsWith("XELOLibrary_3_0.Dll", ".dll", true));
    EXPECT_FALSE(nameEndsWith("XELOLibrary_3_0.DLL", ".dll", false));
    EXPECT_FALSE(nameEndsWith("XELOLibrary_3_0.dl", ".dll", true));
    EXPECT_FALSE(nameEndsWith("dll", ".dll", true));
    EXPECT_TRUE(nameEndsWith("x.csv", "csv", false));
    EXPECT_FALSE(nameEndsWith("x.CSV", "csv", false));
    EXPECT_TRUE(nameEndsWith("x.CSV", "csv", true));
}

TEST(LibraryBinding, TheCommandLineSearchesItsFoldersNeverTheCurrentOne) {
    // The search list is never empty, holds no empty name, and starts with the program's own
    // folder.
    const std::vector<std::string> folders = commandLineLibraryFolders();
    ASSERT_FALSE(folders.empty());
    for (const std::string& folder : folders)
        EXPECT_FALSE(folder.empty());
    EXPECT_EQ(folders.front(), executableFolder());

    test::TempDir empty;
    test::TempDir full;
    test::writeText(full.file("XELOLibrary_2_0.so"),
                    test::readText(test::binDir() + "/XELOLibrary_2_0.so"));
    // An empty folder name is skipped, never read as the current directory.
    const std::vector<std::string> search = {"", empty.path(), full.path()};
    // The empty folder is passed over, and the library in the next folder is found.
    const BindingResult found = bindLibraryInFolders(search);
    EXPECT_TRUE(found.library.loaded()) << found.error;
    const std::vector<std::string> none = {"", empty.path()};
    const BindingResult missing = bindLibraryInFolders(none);
    EXPECT_FALSE(missing.found);
    // The not-found message uses the generic library name, not any versioned file name.
    EXPECT_EQ(missing.error, "Library \"XELOLibrary.so\" not found");
}

TEST(LibraryBinding, ReportsMissingAndBrokenLibraries) {
    test::TempDir dir;
    test::writeText(dir.file("XELOLibrary_0_0.so"), "not a library");
    // A file versioned 0.0 does not count, so the folder has no library at all.
    const BindingResult none = bindLibraryInFolder(dir.path());
    EXPECT_FALSE(none.found);
    EXPECT_EQ(none.error, "Library \"XELOLibrary.so\" not found");

    test::writeText(dir.file("XELOLibrary_2_3.so"), "not a library");
    const BindingResult broken = bindLibraryInFolder(dir.path());
    // found is true once a versioned file is picked, even though loading it fails. The error then
    // names that file's full path.
    EXPECT_TRUE(broken.found);
    EXPECT_FALSE(broken.library.loaded());
    EXPECT_EQ(broken.error, "Fail to load library \"" + dir.file("XELOLibrary_2_3.so") + "\"");
}

} // namespace
} // namespace xelo
