// The main window's logic under a fake platform: library discovery and
// binding, caption and build label, the three input routes, the silent
// command line and the automatic close.
#include "core/decode_driver.h"
#include "core/platform_files.h"
#include "support/files.h"
#include "support/ramses_fixture.h"
#include "window/main_window.h"
#include "window/uri_list.h"
#include "xelo_library.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>

namespace xelo {
namespace {

// The file name for a library stem with the platform's library suffix, as listFiles returns it and
// loadLibrary receives it.
std::string lib(const std::string& stem) {
    return stem + std::string(kLibrarySuffix);
}
// The error shown when no library is found in any searched folder.
const std::string kNotFound =
    "Library \"XELOLibrary" + std::string(kLibrarySuffix) + "\" not found";

// Records every request of the logic, in order, as text.
class FakePlatform final : public WindowPlatform {
  public:
    // The current directory: files in list order, and which of them load
    // (by name, or by path for files of other folders).
    std::vector<std::string> listed;
    // Matched against the exact path loadLibrary gets: a bare name for the current folder, or
    // folder plus name for any other folder.
    std::set<std::string> loadable;
    // Other folders ("/opt/xelo/") and their files, in list order.
    std::map<std::string, std::vector<std::string>> folders;
    // The names the loaded library has, and their addresses.
    std::map<std::string, void*> names;
    // Its folder, "/opt/xelo/", is where tests place libraries beside the program.
    std::string program = "/opt/xelo/XELODecoder";
    std::string cwd = "/home/user/cycles/";
    // Feeds the build label; nullopt stands for a date that cannot be read.
    std::optional<FileDate> date = FileDate{2020, 5, 15};
    // What the file dialog returns; nullopt is a cancel.
    std::optional<std::string> dialogAnswer;
    // Runs inside showMessage, after the message is recorded, so a test can act while a dialog is
    // open.
    std::function<void()> duringMessage;

    // Every request in order, each as a line the tests compare whole.
    std::vector<std::string> events;
    std::vector<std::pair<MessageKind, std::string>> messages;
    int closes = 0;

    std::vector<std::string> listFiles(const std::string& folder,
                                       const std::string& mask) override {
        events.push_back("list " + folder + mask);
        // An empty folder means the current folder; any other folder comes from folders and is
        // empty if never set.
        return folder.empty() ? listed : folders[folder];
    }
    bool fileExists(const std::string& path) override {
        // Files of the current folder match by bare name, and others by joined path.
        if (std::find(listed.begin(), listed.end(), path) != listed.end()) return true;
        for (const auto& [folder, names] : folders)
            for (const std::string& name : names)
                if (joinPath(folder, name) == path) return true;
        return false;
    }
    void* loadLibrary(const std::string& path) override {
        events.push_back("load " + path);
        // The fake hands itself out as the library handle, so findName can check that it gets that
        // same handle back.
        return loadable.count(path) ? this : nullptr;
    }
    void* findName(void* library, const char* name) override {
        events.push_back(std::string("find ") + name);
        EXPECT_EQ(library, this);
        const auto found = names.find(name);
        // Unlisted names give null, which the window treats as an absent entry, as the binding
        // test shows.
        return found == names.end() ? nullptr : found->second;
    }
    std::string programPath() override { return program; }
    std::optional<FileDate> programFileDate() override { return date; }
    std::string currentFolder() override { return cwd; }
    void showMessage(MessageKind kind, std::string_view text) override {
        events.push_back("message " + std::string(text));
        messages.emplace_back(kind, std::string(text));
        // The hook runs before showMessage returns, standing in for events that arrive during a
        // modal dialog.
        if (duringMessage) duringMessage();
    }
    std::optional<std::string> chooseFile(const std::string& initialFolder,
                                          std::string_view filterText,
                                          std::string_view pattern) override {
        events.push_back("open " + initialFolder + " " + std::string(filterText) + "|" +
                         std::string(pattern));
        return dialogAnswer;
    }
    void enableControl(WindowControl control) override {
        // Any control other than the decode button is logged as the hint.
        events.push_back(control == WindowControl::DecodeButton ? "enable button" : "enable hint");
    }
    void setCaption(std::string_view text) override {
        events.push_back("caption " + std::string(text));
    }
    void setBuildLabel(std::string_view text) override {
        events.push_back("build " + std::string(text));
    }
    void acceptDrops() override { events.push_back("accept drops"); }
    void close() override { ++closes; }

    // True when the exact event text was logged at least once.
    bool happened(const std::string& event) const {
        return std::find(events.begin(), events.end(), event) != events.end();
    }
};

// Records the order of count, name and release, and marks names read after release.
class FakeDrop final : public DroppedFiles {
  public:
    explicit FakeDrop(std::vector<std::string> files) : files_(std::move(files)) {}
    unsigned count() override {
        events.push_back("count");
        return static_cast<unsigned>(files_.size());
    }
    std::string name(unsigned index) override {
        events.push_back(released_ ? "name after release" : "name");
        // at() throws for an index past the listed files.
        return files_.at(index);
    }
    void release() override {
        events.push_back("release");
        released_ = true;
    }
    std::vector<std::string> events;

  private:
    std::vector<std::string> files_;
    bool released_ = false;
};

// Turns a function into the address findName hands out, so bound entries can be compared with the
// real functions.
void* address(auto function) {
    return reinterpret_cast<void*>(function);
}

// A window over a directory holding the shipped library (as the fake lists
// it) and an SBE41 data file.
class MainWindowTest : public ::testing::Test {
  protected:
    // By default the current folder holds one library, XELOLibrary_2_0, which exports only the
    // version and SBE41 entries; the data file is a copy of the SBE41 sample.
    MainWindowTest() {
        platform.listed = {lib("XELOLibrary_2_0")};
        platform.loadable = {lib("XELOLibrary_2_0")};
        platform.names = {{"_vFDecoderVersion", address(&_vFDecoderVersion)},
                          {"_iRERUDODDecodeDataSBE41", address(&_iRERUDODDecodeDataSBE41)}};
        const std::string sample = test::sourceDir() + "/samples/F1234_042_sbe41.hex";
        test::writeText(data, test::readText(sample));
    }
    // A new run: a new program state, and the platform as given.
    void restart(FakePlatform fresh) {
        // The window goes first, before the platform and state it was built with are replaced.
        window.reset();
        platform = std::move(fresh);
        state = std::make_unique<ProgramState>();
    }
    // Keeps the platform and its logs; only the window and the program state start anew.
    void restart() {
        window.reset();
        state = std::make_unique<ProgramState>();
    }
    MainWindow& open(std::vector<std::string> arguments = {}) {
        // The previous window is dropped before a new one is built.
        window.reset();
        // The program path becomes argument 0, so a test's own arguments start at index 1.
        arguments.insert(arguments.begin(), platform.program);
        window = std::make_unique<MainWindow>(platform, *state, arguments);
        // FormCreate and then FormShow; the binding test's event list records what the two do
        // together.
        window->FormCreate();
        window->FormShow();
        return *window;
    }
    // What the driver says about the data file, from a state of its own.
    std::string expectedSummary() {
        // A separate state that shares the loaded library writes its report into referenceDir, so
        // the expected summary is learned without touching the data file's own report.
        auto reference = std::make_unique<ProgramState>();
        reference->library = state->library;
        reference->outputFolder = referenceDir.path();
        return DecodeDataFile(*reference, data.c_str(), 0).message;
    }
    void ticks(int n) {
        // Ticks go straight to the handler, with no real timer.
        for (int i = 0; i < n; ++i)
            window->Timer1Timer();
    }

    test::TempDir dir;
    test::TempDir referenceDir;
    // data and report are built from dir, so dir must stay declared before them.
    const std::string data = dir.file("x_sbe41.hex");
    // The report the driver writes beside x_sbe41.hex.
    const std::string report = dir.file("x_sbe41.csv");
    FakePlatform platform;
    std::unique_ptr<ProgramState> state = std::make_unique<ProgramState>();
    std::unique_ptr<MainWindow> window;
};

TEST_F(MainWindowTest, DiscoveryLoadsTheWinningFileByItsOwnName) {
    struct Case {
        std::vector<std::string> listed; // stems, in list order
        std::string loaded;              // stem; empty: nothing found
    };
    // 2_10 beats 2_0 because 10 > 0 as a number. The major decides first, so 3_0 beats 2_9 in
    // either order. 02_1 and 2_1 tie, and the one listed first wins. The plain XELOLibrary beats
    // any versioned one. 0_0 and a negative major count as no library, and names not of this form
    // are skipped.
    const Case cases[] = {
        {{"XELOLibrary_2_0", "XELOLibrary_2_10"}, "XELOLibrary_2_10"}, // numbers, not text
        {{"XELOLibrary_2_0", "XELOLibrary_2_10", "XELOLibrary_3_0"}, "XELOLibrary_3_0"},
        {{"XELOLibrary_1_9", "XELOLibrary_1_10", "XELOLibrary_1_2"}, "XELOLibrary_1_10"},
        {{"XELOLibrary_2_9", "XELOLibrary_3_0"}, "XELOLibrary_3_0"}, // the major brings its minor
        {{"XELOLibrary_3_0", "XELOLibrary_2_9"}, "XELOLibrary_3_0"},
        {{"XELOLibrary_02_1", "XELOLibrary_2_1"}, "XELOLibrary_02_1"}, // a tie keeps the earlier
        {{"XELOLibrary_2_1", "XELOLibrary_02_1"}, "XELOLibrary_2_1"},
        {{"XELOLibrary_3"}, "XELOLibrary_3"},                // a major alone
        {{"XELOLibrary_2_0", "XELOLibrary"}, "XELOLibrary"}, // the plain library first
        {{"XELOLibrary", "XELOLibrary_9_9"}, "XELOLibrary"},
        {{"XELOLibrary_0_0", "XELOLibrary"}, "XELOLibrary"},
        {{"XELOLibrary_0_0"}, ""}, // 0.0 counts as none
        {{"XELOLibrary_-1_5"}, ""},
        {{"XELOLibrary_x_1", "XELOLibrary_", "xelolibrary_5_0", "Other_9_9", "XELOLibrary_1_5"},
         "XELOLibrary_1_5"}, // unreadable names are skipped
        {{}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.listed));
        // Each case starts from a fresh platform with its own listing, all of it loadable.
        restart(FakePlatform());
        for (const std::string& stem : c.listed)
            platform.listed.push_back(lib(stem));
        platform.loadable = {platform.listed.begin(), platform.listed.end()};
        open();
        // Discovery starts with a listing of the current folder.
        EXPECT_EQ(platform.events.front(), "list *" + std::string(kLibrarySuffix));
        if (c.loaded.empty()) {
            EXPECT_TRUE(state->LibraryUnavailable);
            EXPECT_EQ(platform.messages, (std::vector<std::pair<MessageKind, std::string>>{
                                             {MessageKind::Error, kNotFound}}));
            EXPECT_FALSE(platform.happened("accept drops"));
            EXPECT_FALSE(platform.happened("enable button"));
            // When nothing wins, not even the 0_0 file is loaded.
            EXPECT_EQ(std::count_if(platform.events.begin(), platform.events.end(),
                                    [](const std::string& e) { return e.starts_with("load "); }),
                      0);
        } else {
            EXPECT_FALSE(state->LibraryUnavailable);
            EXPECT_TRUE(platform.messages.empty());
            std::vector<std::string> loads;
            for (const std::string& e : platform.events)
                if (e.starts_with("load ")) loads.push_back(e);
            // Exactly one load, of the winner, by its own name.
            EXPECT_EQ(loads, std::vector<std::string>{"load " + lib(c.loaded)});
        }
    }
}

TEST_F(MainWindowTest, BindingEnablesTheWindowThenLooksUpThirteenNamesInOrder) {
    open();
    // The library is listed and loaded, then the window is enabled before any entry name is looked
    // up; the build label and caption come last.
    std::vector<std::string> expected = {"list *" + std::string(kLibrarySuffix),
                                         "load " + lib("XELOLibrary_2_0"), "accept drops",
                                         "enable button", "enable hint"};
    // Each entry name is looked up in kEntryNames order, whether present or not.
    for (const char* name : kEntryNames)
        expected.push_back(std::string("find ") + name);
    expected.insert(expected.end(),
                    {"build (Build 2020-05-15)", "caption XELO Decoder (lib v2.00)"});
    EXPECT_EQ(platform.events, expected);
    EXPECT_TRUE(platform.messages.empty()); // missing names are no news
    // Found names bind to the addresses the fake gave, and missing ones stay null.
    EXPECT_EQ(state->library.entries[kSBE41Entry], address(&_iRERUDODDecodeDataSBE41));
    EXPECT_EQ(state->library.entries[kRAMSESEntry], nullptr);
    EXPECT_EQ(state->library.entries[kDOEntry], nullptr);
}

TEST_F(MainWindowTest, ALibraryThatFailsToLoadLeavesTheWindowDisabled) {
    // The library is listed but fails to load.
    platform.loadable.clear();
    open({data});
    EXPECT_TRUE(state->LibraryUnavailable);
    EXPECT_FALSE(platform.happened("accept drops"));
    EXPECT_FALSE(platform.happened("enable button"));
    EXPECT_FALSE(platform.happened("enable hint"));
    // With no library, the caption carries no version.
    EXPECT_TRUE(platform.happened("caption XELO Decoder"));
    // The command-line file is refused rather than handed to no decoder.
    window->FormActivate();
    // Two errors: the failed load at startup, then the command-line file refused on activation.
    EXPECT_EQ(platform.messages,
              (std::vector<std::pair<MessageKind, std::string>>{
                  {MessageKind::Error, "Fail to load library \"" + lib("XELOLibrary_2_0") + "\""},
                  {MessageKind::Error, "No decoding library is loaded"}}));
    EXPECT_FALSE(test::exists(report));
}

TEST_F(MainWindowTest, CaptionAndBuildLabel) {
    struct Case {
        bool versionExported;
        // nullopt stands for an unreadable program date, which gives the placeholder label.
        std::optional<FileDate> date;
        std::string caption;
        std::string build;
    };
    const Case cases[] = {
        {true, FileDate{2020, 5, 15}, "XELO Decoder (lib v2.00)", "(Build 2020-05-15)"},
        {true, FileDate{2106, 12, 1}, "XELO Decoder (lib v2.00)", "(Build 2106-12-01)"},
        // Without a version entry nothing is called for the caption.
        {false, FileDate{2024, 1, 9}, "XELO Decoder", "(Build 2024-01-09)"},
        {true, std::nullopt, "XELO Decoder (lib v2.00)", "(Build yyyy-mm-dd)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption + c.build);
        // Cleared so that the last event is this run's caption.
        platform.events.clear();
        if (c.versionExported)
            platform.names["_vFDecoderVersion"] = address(&_vFDecoderVersion);
        else
            platform.names.erase("_vFDecoderVersion");
        platform.date = c.date;
        restart();
        open();
        EXPECT_EQ(platform.events.back(), "caption " + c.caption);
        EXPECT_TRUE(platform.happened("build " + c.build));
    }
}

TEST_F(MainWindowTest, CommandLineRunsInteractiveOrSilentAndClosesOnTheThirdTick) {
    struct Case {
        std::vector<std::string> arguments; // "@" stands for the data file
        bool decoded;
        bool shown; // the driver's message appears
        bool closes;
        int exitStatus;
    };
    const Case cases[] = {
        {{"@", "0"}, true, false, true, 0},
        {{"@"}, true, true, false, 0},
        {{"@", "00"}, true, true, false, 0},
        {{"@", "1"}, true, true, false, 0},
        {{"", "0"}, false, false, true, 1},
        {{}, false, false, false, 0},
        {{"nothing.txt", "0"}, false, false, true, 1},
    };
    // Only an exact "0" after the file runs silently: the report is written, no message shows, and
    // the window closes on the third tick with status 0. "00" and "1" decode interactively and
    // stay open. A "0" with an empty name or a non-.hex file closes with status 1, and no
    // arguments neither decodes nor closes.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        // All cases share the data file, so its report is removed first.
        std::remove(report.c_str());
        std::vector<std::string> arguments = c.arguments;
        for (std::string& a : arguments)
            if (a == "@") a = data;
        restart(FakePlatform());
        platform.listed = {lib("XELOLibrary_2_0")};
        platform.loadable = {lib("XELOLibrary_2_0")};
        // Only the SBE41 entry; there is no version entry.
        platform.names = {{"_iRERUDODDecodeDataSBE41", address(&_iRERUDODDecodeDataSBE41)}};
        open(arguments);
        window->FormActivate();
        EXPECT_EQ(test::exists(report), c.decoded);
        if (c.shown)
            EXPECT_EQ(platform.messages, (std::vector<std::pair<MessageKind, std::string>>{
                                             {MessageKind::Information, expectedSummary()}}));
        else
            EXPECT_TRUE(platform.messages.empty());
        ticks(2);
        // No close after two ticks, one at the third, and never a second however many ticks
        // follow.
        EXPECT_EQ(platform.closes, 0);
        ticks(1);
        EXPECT_EQ(platform.closes, c.closes ? 1 : 0);
        ticks(20);
        EXPECT_EQ(platform.closes, c.closes ? 1 : 0);
        // The status is 1 only where a silent run had nothing it could decode.
        EXPECT_EQ(window->exitStatus(), c.exitStatus);
    }
}

// Started from another folder, the window finds the library beside its own
// program; a library in the current folder still comes first.
TEST_F(MainWindowTest, WithoutALibraryHereTheWindowLooksBesideItsProgram) {
    struct Case {
        std::vector<std::string> here, besideProgram; // stems
        std::string loaded;                           // what is loaded; empty: nothing
    };
    // The fake program lives in /opt/xelo/, so this is the folder beside it.
    const std::string own = "/opt/xelo/";
    const Case cases[] = {
        {{}, {"XELOLibrary_2_0"}, own + lib("XELOLibrary_2_0")},
        {{}, {"XELOLibrary_2_0", "XELOLibrary_3_1"}, own + lib("XELOLibrary_3_1")},
        {{"XELOLibrary_2_0"}, {"XELOLibrary_9_9"}, lib("XELOLibrary_2_0")},
        {{"Other_1_0"}, {"XELOLibrary"}, own + lib("XELOLibrary")},
        {{}, {}, ""},
    };
    // With nothing here, the best library beside the program loads by full path (3_1 over 2_0). A
    // library here wins over a newer one beside the program, and a non-library file here does not
    // stop the search.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.here) + " " +
                     ::testing::PrintToString(c.besideProgram));
        restart(FakePlatform());
        for (const std::string& stem : c.here)
            platform.listed.push_back(lib(stem));
        for (const std::string& stem : c.besideProgram)
            platform.folders[own].push_back(lib(stem));
        // Only these paths load; any other choice would log a failed load.
        platform.loadable = {lib("XELOLibrary_2_0"), own + lib("XELOLibrary_2_0"),
                             own + lib("XELOLibrary_3_1"), own + lib("XELOLibrary")};
        open();
        if (c.loaded.empty()) {
            EXPECT_EQ(platform.messages, (std::vector<std::pair<MessageKind, std::string>>{
                                             {MessageKind::Error, kNotFound}}));
            EXPECT_FALSE(state->library.loaded());
        } else {
            EXPECT_TRUE(platform.happened("load " + c.loaded));
            EXPECT_TRUE(platform.messages.empty());
            EXPECT_TRUE(platform.happened("enable button"));
        }
    }
}

// An installed window finds the library where the installed tree keeps it,
// relative to its own program, after the current folder and its own folder.
TEST_F(MainWindowTest, AnInstalledWindowFindsTheInstalledLibrary) {
    // The installed library folder is derived from the program's folder.
    const std::string installed = installedLibraryFolder("/opt/xelo/");
    ASSERT_FALSE(installed.empty());
    restart(FakePlatform());
    platform.folders[installed] = {lib("XELOLibrary_2_0")};
    // Loaded by its full path in that folder.
    platform.loadable = {installed + lib("XELOLibrary_2_0")};
    open();
    EXPECT_TRUE(platform.happened("load " + installed + lib("XELOLibrary_2_0")));
    EXPECT_TRUE(platform.messages.empty());

    // Its own folder comes first.
    restart(FakePlatform());
    platform.folders[installed] = {lib("XELOLibrary_2_0")};
    platform.folders["/opt/xelo/"] = {lib("XELOLibrary")};
    // Only the library in the program's own folder is loadable, and its load is what is checked.
    platform.loadable = {"/opt/xelo/" + lib("XELOLibrary")};
    open();
    EXPECT_TRUE(platform.happened("load /opt/xelo/" + lib("XELOLibrary")));
}

// A silent run has nobody to answer a dialog: a missing or broken library
// shows none, the window closes by itself and the exit status says so.
TEST_F(MainWindowTest, ASilentRunWithoutLibraryShowsNoDialogAndExitsWithOne) {
    for (const bool loadable : {false, true}) {
        SCOPED_TRACE(loadable ? "library fails to load" : "no library");
        restart(FakePlatform());
        // "loadable" true lists a library that the fresh platform cannot load; false lists none at
        // all.
        if (loadable) platform.listed = {lib("XELOLibrary_2_0")};
        open({data, "0"});
        window->FormActivate();
        // Neither the not-found error nor the load error is shown in a silent run.
        EXPECT_TRUE(platform.messages.empty());
        EXPECT_FALSE(test::exists(report));
        ticks(3);
        EXPECT_EQ(platform.closes, 1);
        EXPECT_EQ(window->exitStatus(), 1);
    }
}

TEST_F(MainWindowTest, SilentRunsStaySilentWhateverHappens) {
    // A text file, a RAMSES file with no entry in the default library, and a missing file.
    const std::string text = dir.file("notes.txt");
    const std::string ramses = dir.file("x_ramses.hex");
    test::writeText(text, "x");
    test::writeFile(ramses, test::ramsesFixture({}));
    for (const std::string& file : {text, ramses, dir.file("missing_sbe41.hex")}) {
        SCOPED_TRACE(file);
        platform.messages.clear();
        // restart() keeps the platform, so closes add up across the three runs.
        restart();
        open({file, "0"});
        window->FormActivate();
        EXPECT_TRUE(platform.messages.empty());
        ticks(3);
    }
    // One close for each run.
    EXPECT_EQ(platform.closes, 3);
}

TEST_F(MainWindowTest, TheCommandLineFileIsDecodedOncePerRun) {
    open({data});
    window->FormActivate();
    ASSERT_TRUE(test::exists(report));
    std::remove(report.c_str());
    // Activation comes back after every dialog.
    for (int i = 0; i < 5; ++i)
        window->FormActivate();
    // Later activations never decode the file again, and only the first summary was shown.
    EXPECT_FALSE(test::exists(report));
    EXPECT_EQ(platform.messages.size(), 1u);
}

TEST_F(MainWindowTest, DecodeButtonOpensTheDialogInTheCurrentFolder) {
    open();
    platform.dialogAnswer = data;
    window->cxButton1Click();
    // The dialog opens in the current folder, not the program's, with the .hex filter.
    EXPECT_TRUE(platform.happened("open /home/user/cycles/ XELO data files|*.hex"));
    EXPECT_FALSE(platform.happened("open /opt/xelo/ XELO data files|*.hex"));
    EXPECT_TRUE(test::exists(report));
    EXPECT_EQ(platform.messages, (std::vector<std::pair<MessageKind, std::string>>{
                                     {MessageKind::Information, expectedSummary()}}));

    // Cancelled: nothing happens.
    std::remove(report.c_str());
    platform.messages.clear();
    // nullopt stands for a cancelled dialog.
    platform.dialogAnswer.reset();
    window->cxButton1Click();
    EXPECT_FALSE(test::exists(report));
    EXPECT_TRUE(platform.messages.empty());
}

TEST_F(MainWindowTest, DropsOfExactlyOneFileAreDecoded) {
    open();
    const std::string text = dir.file("notes.txt");
    test::writeText(text, "x");
    struct Case {
        std::vector<std::string> files;
        std::vector<std::string> dropEvents;
        MessageKind kind;
        std::string message; // "@" is the summary
    };
    const Case cases[] = {
        {{data}, {"count", "name", "release"}, MessageKind::Information, "@"},
        {{text}, {"count", "name", "release"}, MessageKind::Error, "Please select a *.hex file"},
        {{data, text}, {"count", "release"}, MessageKind::Error, "Please select only one file"},
        {{}, {"count", "release"}, MessageKind::Error, "Please select only one file"},
    };
    // A single file is named and then released; two files or none are released without any name
    // being read. A single file that is not .hex gets an error.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.files));
        std::remove(report.c_str());
        platform.messages.clear();
        FakeDrop drop(c.files);
        window->WMDropFiles(drop);
        EXPECT_EQ(drop.events, c.dropEvents);
        // Only the data file's drop shows the summary and writes a report.
        const std::string message = c.message == "@" ? expectedSummary() : c.message;
        EXPECT_EQ(platform.messages,
                  (std::vector<std::pair<MessageKind, std::string>>{{c.kind, message}}));
        EXPECT_EQ(test::exists(report), c.message == "@");
    }
}

TEST_F(MainWindowTest, ASensorWithoutDecoderInTheLibraryIsAnError) {
    open();
    const std::string ramses = dir.file("x_ramses.hex");
    test::writeFile(ramses, test::ramsesFixture({}));
    FakeDrop drop({ramses});
    window->WMDropFiles(drop);
    // The bound names lack a RAMSES entry, so the drop is refused before any report is written.
    EXPECT_EQ(platform.messages, (std::vector<std::pair<MessageKind, std::string>>{
                                     {MessageKind::Error,
                                      "The loaded library has no decoder for \"ramses.\" files"}}));
    EXPECT_FALSE(test::exists(dir.file("x_ramses.csv")));
}

TEST_F(MainWindowTest, NothingStartsWhileADialogOrADecodeRuns) {
    open({data, "0"});
    const std::string other = dir.file("y_sbe41.hex");
    test::writeText(other, test::readText(data));
    int nested = 0;
    // While the first summary dialog is open, every other route is tried.
    platform.duringMessage = [&] {
        FakeDrop drop({other});
        window->WMDropFiles(drop);
        // A drop during the dialog is released without its names being read.
        EXPECT_EQ(drop.events, std::vector<std::string>{"release"});
        platform.dialogAnswer = other;
        window->cxButton1Click();
        window->FormActivate();
        ticks(5);
        ++nested;
    };
    FakeDrop drop({data});
    window->WMDropFiles(drop); // interactive: its summary shows
    // The hook ran only once, so nothing it did opened another dialog.
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(platform.messages.size(), 1u);
    EXPECT_FALSE(test::exists(dir.file("y_sbe41.csv")));
    // The button was ignored, and no file dialog opened.
    EXPECT_FALSE(platform.happened("open /home/user/cycles/ XELO data files|*.hex"));
    // The command line was still handled afterwards, and its countdown ran
    // only outside the dialog.
    platform.duringMessage = nullptr;
    window->FormActivate();
    // The close still needs three ticks counted after this activation.
    EXPECT_EQ(platform.closes, 0);
    ticks(3);
    EXPECT_EQ(platform.closes, 1);
}

TEST_F(MainWindowTest, RamsesFilesDecodeWithALibraryThatHasTheDecoder) {
    // Both are listed; 9_0 wins by version and is the only one loadable.
    platform.listed = {lib("XELOLibrary_2_0"), lib("XELOLibrary_9_0")};
    platform.loadable = {lib("XELOLibrary_9_0")};
    // The real fixture library supplies every entry address, including a RAMSES decoder.
    void* fixture = loadDynamicLibrary(XELO_FIXTURE_LIBRARY);
    ASSERT_NE(fixture, nullptr);
    platform.names.clear();
    for (const char* name : kEntryNames)
        platform.names[name] = findLibrarySymbol(fixture, name);
    const std::string ramses = dir.file("x_ramses.hex");
    test::writeFile(ramses, test::ramsesFixture(
                                {{0, 1, 1589529789, 1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 1, 2, 1, {9}}}));
    open({ramses});
    // The caption's version comes from the fixture's version entry.
    EXPECT_TRUE(platform.happened("caption XELO Decoder (lib v9.00)"));
    window->FormActivate();
    EXPECT_EQ(platform.messages,
              (std::vector<std::pair<MessageKind, std::string>>{
                  {MessageKind::Information, "Decoding result\r\n- Descent: 1"}}));
    EXPECT_EQ(test::readText(dir.file("x_ramses.csv")),
              "[DESCENT]\r\n(RW)\r\n2020-05-15 08:03:09,1.50,1,2.50,3.50,4.500,5.500,2,1,9\r\n");
}

TEST(UriList, FileNamesFromADrop) {
    struct Case {
        std::string text;
        std::vector<std::string> files;
    };
    const Case cases[] = {
        {"file:///home/a/x_sbe41.hex\r\n", {"/home/a/x_sbe41.hex"}},
        {"file:///data/My%20Files/F%2041_sbe41.hex", {"/data/My Files/F 41_sbe41.hex"}},
        {"file:///caf%C3%A9/x.hex", {"/caf\xC3\xA9/x.hex"}},
        {"file://localhost/tmp/a.hex", {"/tmp/a.hex"}},
        {"file:/single/slash.hex", {"/single/slash.hex"}},
        {"file://elsewhere/tmp/a.hex", {"file://elsewhere/tmp/a.hex"}},
        {"file:///a.hex\nfile:///b.hex\n", {"/a.hex", "/b.hex"}},
        {"# a comment\r\nfile:///a.hex\r\n\r\n", {"/a.hex"}},
        {"/plain/a%20b.hex", {"/plain/a%20b.hex"}},
        {"file:///a%2.hex", {"/a%2.hex"}},
        {"file:///a%zz", {"/a%zz"}},
        {"file:///a%", {"/a%"}},
        {"", {}},
    };
    // File URIs lose the scheme and, with no host or with localhost, become percent-decoded paths,
    // UTF-8 bytes included. A URI with another host and a plain path stay as given. Lines split on
    // CRLF or LF, comments and blank lines are skipped, and a malformed escape such as %2., %zz or
    // a trailing % is kept literally.
    for (const Case& c : cases)
        EXPECT_EQ(filesFromUriList(c.text), c.files) << c.text;
}

} // namespace
} // namespace xelo

namespace xelo {
namespace {

// Names as they arrive from the field, dropped on the window: each gets the
// driver's clear answer in a dialog, and no data file is changed.
TEST_F(MainWindowTest, BadNamesDroppedOnTheWindowGetClearAnswers) {
    open();
    // A folder that carries a data file's name.
    mkdir(dir.file("folder_sbe41.hex").c_str(), 0755);
    test::writeText(dir.file("empty_sbe41.hex"), "");
    test::writeText(dir.file("données_sbe41.hex"), test::readText(data));
    // A report-named file with data inside; decoding it would write its report over the file
    // itself.
    test::writeText(dir.file("x.hex_sbe41.csv"), test::readText(data));
    std::string big = test::readText(data);
    // Resized to 262145 bytes with 0x1A filler, yet its summary is the sample's.
    big.resize(262145, '\x1a');
    test::writeText(dir.file("big_sbe41.hex"), big);
    // The folder, one slash and 1024 - size - 1 letters make exactly 1024 characters, the shortest
    // name refused.
    const std::string tooLong = dir.path() + "/" + std::string(1024 - dir.path().size() - 1, 'l');
    const struct {
        std::string name;
        MessageKind kind;
        std::string message; // "@" is the summary of the data file
    } cases[] = {
        {dir.file("folder_sbe41.hex"), MessageKind::Error, "File open error"},
        {dir.file("missing_sbe41.hex"), MessageKind::Error, "File open error"},
        {dir.file("empty_sbe41.hex"), MessageKind::Error, "The file is corrupted"},
        {dir.file("données_sbe41.hex"), MessageKind::Information, "@"},
        {dir.file("big_sbe41.hex"), MessageKind::Information, "@"},
        {dir.file("x.hex_sbe41.csv"), MessageKind::Error,
         "The report of \"" + dir.file("x.hex_sbe41.csv") + "\" would overwrite the file itself"},
        {tooLong, MessageKind::Error, "The file name is too long (1024 characters or more)"},
        {tooLong + std::string(3072, 'l'), MessageKind::Error,
         "The file name is too long (1024 characters or more)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.substr(0, 80));
        platform.messages.clear();
        FakeDrop drop({c.name});
        window->WMDropFiles(drop);
        const std::string message = c.message == "@" ? expectedSummary() : c.message;
        EXPECT_EQ(platform.messages,
                  (std::vector<std::pair<MessageKind, std::string>>{{c.kind, message}}));
    }
    // The refused file is left unchanged.
    EXPECT_EQ(test::readText(dir.file("x.hex_sbe41.csv")), test::readText(data));
}

} // namespace
} // namespace xelo
