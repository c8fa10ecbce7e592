#include "window/main_window.h"

#include "core/paths.h"

#include "core/decode_driver.h"
#include "window/window_layout.h"

#include <cstdio>
#include <utility>

namespace xelo {
namespace {

// Marks the program busy while a dialog or a decode runs: the window's
// events that arrive meanwhile start nothing.
class BusyScope {
  public:
    explicit BusyScope(bool& busy) : busy_(busy) { busy_ = true; }
    ~BusyScope() { busy_ = false; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

  private:
    bool& busy_;
};

} // namespace

std::string buildLabelText(const std::optional<FileDate>& date) {
    if (!date) return std::string(window::kDesignBuildCaption);
    char text[48];
    std::snprintf(text, sizeof text, "(Build %04d-%02d-%02d)", date->year, date->month, date->day);
    return text;
}

MainWindow::MainWindow(WindowPlatform& platform, ProgramState& state,
                       std::vector<std::string> parameters)
    : platform_(platform), state_(state), parameters_(std::move(parameters)),
      previousPresenter_(state.presenter) {
    state_.presenter = this;
}

MainWindow::~MainWindow() {
    state_.presenter = previousPresenter_;
}

void MainWindow::show(MessageKind kind, std::string_view text) {
    platform_.showMessage(kind, text);
}

std::string MainWindow::parameter(std::size_t index) const {
    return index < parameters_.size() ? parameters_[index] : std::string();
}

void MainWindow::FormCreate() {
    // The current directory's library wins; a window started elsewhere
    // finds the one beside its own program, or an installed tree's.
    std::string folder;
    auto chosen = chooseLibraryFile(platform_, folder);
    const std::string programFolder(folderOf(platform_.programPath()));
    for (const std::string& other : {programFolder, installedLibraryFolder(programFolder)}) {
        if (chosen || other.empty()) continue;
        folder = other;
        chosen = chooseLibraryFile(platform_, folder);
    }
    if (!chosen) return libraryUnavailable(libraryNotFoundMessage());
    // The file that was found, by its own name from the current directory,
    // else by its path beside the program.
    const std::string path = pathInFolder(folder, *chosen);
    void* handle = platform_.loadLibrary(path);
    if (!handle) return libraryUnavailable(libraryLoadFailedMessage(path));
    state_.library.handle = handle;
    platform_.acceptDrops();
    platform_.enableControl(WindowControl::DecodeButton);
    platform_.enableControl(WindowControl::DropHint);
    bindEntries(platform_, state_.library);
}

void MainWindow::libraryUnavailable(const std::string& message) {
    state_.LibraryUnavailable = true;
    // A silent run has nobody to close a dialog: it ends by itself and its
    // exit status tells that nothing was written.
    if (silent()) return;
    platform_.showMessage(MessageKind::Error, message);
}

bool MainWindow::silent() const {
    return parameter(2) == "0";
}

void MainWindow::FormShow() {
    platform_.setBuildLabel(buildLabelText(platform_.programFileDate()));
    std::string caption(window::kTitle);
    if (!state_.LibraryUnavailable) {
        if (const auto version = libraryVersionText(state_.library))
            caption += " (lib " + *version + ")";
    }
    platform_.setCaption(caption);
}

void MainWindow::FormActivate() {
    // Activation comes again after every dialog; the command line is
    // handled at the first one only.
    if (state_.commandLineHandled || state_.busy) return;
    state_.commandLineHandled = true;
    const std::string fileName = parameter(1);
    const std::uint8_t interactive = silent() ? 0 : 1;
    bool written = false;
    if (!fileName.empty()) written = decode(fileName, interactive);
    if (!interactive) {
        exitStatus_ = written ? 0 : 1;
        state_.CloseCountdown = 3;
    }
}

void MainWindow::cxButton1Click() {
    if (state_.busy) return;
    std::optional<std::string> chosen;
    {
        BusyScope busy(state_.busy);
        // The dialog opens where the user started the program, which is
        // where the data lie far more often than the program's own folder.
        chosen = platform_.chooseFile(platform_.currentFolder(), window::kOpenFilterText,
                                      window::kOpenFilterPattern);
    }
    if (chosen) decode(*chosen, 1);
}

void MainWindow::WMDropFiles(DroppedFiles& drop) {
    if (state_.busy) {
        // A drop while a dialog or a decode runs is given back unread.
        drop.release();
        return;
    }
    if (drop.count() != 1) {
        drop.release();
        BusyScope busy(state_.busy);
        platform_.showMessage(MessageKind::Error, "Please select only one file");
        return;
    }
    const std::string fileName = drop.name(0);
    drop.release();
    decode(fileName, 1);
}

void MainWindow::Timer1Timer() {
    // The countdown waits while a dialog or a decode runs.
    if (state_.busy || state_.CloseCountdown == 0) return;
    if (--state_.CloseCountdown == 0) platform_.close();
}

bool MainWindow::decode(const std::string& fileName, std::uint8_t interactive) {
    if (state_.busy) return false;
    BusyScope busy(state_.busy);
    return DecodeDataFile(state_, fileName.c_str(), interactive).reportWritten;
}

} // namespace xelo
