// The program-wide state of the decoder application, in one place: the
// result area handed to every decoder, the read buffer, the bound library and
// where messages go. The driver takes it by reference; the program has one.
#pragma once

#include "core/file_system.h"
#include "core/library_binding.h"
#include "core/output_request.h"
#include "layouts/result_layout.h"
#include "writers/netcdf_report.h"
#include "writers/text.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

namespace xelo {

enum class MessageKind : std::uint8_t { None, Error, Information };

// Shows a message to the user: a modal dialog with one OK button in the
// window, a line on the terminal in the command-line front.
class MessagePresenter {
  public:
    virtual ~MessagePresenter() = default;
    virtual void show(MessageKind kind, std::string_view text) = 0;
};

inline constexpr std::size_t kReadBufferSize = 262144;
inline constexpr std::size_t kFileNameBufferSize = 1024;

struct ProgramState {
    // Reused for every file and never cleared: each decoder resets its counts.
    // The large buffers have no initializer: the program's static state and
    // make_unique<ProgramState>() start them at zero anyway, and a constructor
    // that zeroed them again would touch every page of them at start-up.
    alignas(16) std::uint8_t DecodeBuffer[kDecodeBufferSize];
    std::uint8_t ReadBuffer[kReadBufferSize];
    BoundLibrary library;
    bool LibraryUnavailable = false;
    // Window timer ticks left before the window closes itself; 0: never.
    std::int32_t CloseCountdown = 0;
    // The command line has been handled (it is handled once per run).
    bool commandLineHandled = false;
    // A dialog or a decode is running; nothing else starts meanwhile.
    bool busy = false;
    // Where reports go; empty: beside their data files.
    std::string outputFolder;
    // The formats and options of the reports; the window's are the defaults.
    OutputRequest request;
    // Writes a NetCDF report by name; tests replace it to inject faults.
    bool (*netcdfWriter)(const DecodedFile&, const std::string& path,
                         std::string& error) = writeNetcdfReport;
    MessagePresenter* presenter = nullptr;
    FileSystem* fileSystem = &realFileSystem();
    // A second result area, for decodes that only probe the data; made when
    // first needed, zeroed by the system without touching its pages.
    struct FreeArea {
        void operator()(std::uint8_t* area) const { std::free(area); }
    };
    std::unique_ptr<std::uint8_t[], FreeArea> probeArea;
    // The result area's pages have been mapped in one call (mapPagesForWriting).
    bool decodeBufferMapped = false;
    // Scratch for report lines and their buffered output.
    LineBuilder line;
    char output[65536];
};

ProgramState& programState();

} // namespace xelo
