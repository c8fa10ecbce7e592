// The main window's logic: library discovery and binding, caption and build
// label, the Decode button, dropped files, the command line and the
// automatic close. A backend creates the window, forwards its events to
// these handlers and does what they ask through the WindowPlatform.
#pragma once

#include "core/program_state.h"
#include "window/window_platform.h"

#include <string>
#include <vector>

namespace xelo {

class MainWindow final : public MessagePresenter {
  public:
    // `parameters` are the command line, the program itself first. The
    // driver's messages go to the platform's dialogs.
    MainWindow(WindowPlatform& platform, ProgramState& state, std::vector<std::string> parameters);
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // While the window is created, before it is shown.
    void FormCreate();
    // Each time the window is shown.
    void FormShow();
    // Each time the window is activated.
    void FormActivate();
    // The Decode button.
    void cxButton1Click();
    // Files dropped on the window.
    void WMDropFiles(DroppedFiles& drop);
    // Every 150 ms.
    void Timer1Timer();

    void show(MessageKind kind, std::string_view text) override;

    // The program's exit status: 1 when a silent run wrote no report, else 0.
    int exitStatus() const { return exitStatus_; }

  private:
    // True when a report was written.
    bool decode(const std::string& fileName, std::uint8_t interactive);
    void libraryUnavailable(const std::string& message);
    // The command line asks for a silent run that closes by itself.
    bool silent() const;
    std::string parameter(std::size_t index) const;

    WindowPlatform& platform_;
    ProgramState& state_;
    std::vector<std::string> parameters_;
    MessagePresenter* previousPresenter_;
    int exitStatus_ = 0;
};

// "(Build yyyy-mm-dd)"; the design-time text when the date is unknown.
std::string buildLabelText(const std::optional<FileDate>& date);

} // namespace xelo
