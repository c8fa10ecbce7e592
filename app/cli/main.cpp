// xelo-decode: the command-line front of the decoder. Decodes each data file
// given, writes its CSV report and prints what the window would show.
#include "Decoder/decode_driver.h"
#include "Decoder/library_binding.h"
#include "cli/report_options.h"
#include "xelo_version.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view kProgramVersion = "xelo-decode " XELO_VERSION;

std::string usage() {
    const std::string suffix(xelo::kLibrarySuffix);
    return "Usage: xelo-decode [options] FILE...\n"
           "Decodes each XELO data file (*.hex) and writes its CSV report beside it.\n"
           "\n"
           "Options:\n"
           "  -o, --output-dir DIR    write the reports into DIR\n"
           "      --format LIST       the reports to write, comma-separated: classic (the\n"
           "                          default), tidy (.tidy.csv), netcdf (.nc)\n"
           "      --all-variants      also write the variants that the classic report\n"
           "                          answers with \"Unknown sensor type\"\n"
           "      --position LAT,LON  the cycle's position in decimal degrees, noted in the\n"
           "                          tidy and NetCDF reports\n"
           "      --describe SENSOR   print the columns of SENSOR's reports and exit\n"
           "      --library FILE      use this decoding library\n"
           "      --quiet             print nothing; the exit status tells the outcome\n"
           "      --version           print the program's and the library's version\n"
           "      --help              print this help\n"
           "\n"
           "Without --library, the library comes from the program's own folder, else\n"
           "from ../lib/xelo beside it (an installed tree): XELOLibrary" +
           suffix +
           " if it is there, else\n"
           "the XELOLibrary_MAJOR_MINOR" +
           suffix +
           " with the highest version.\n"
           "The current folder is never searched.\n"
           "\n"
           "Exit status: 0 when every file gave a report, 1 when any did not, 2 on a usage "
           "error.\n";
}

// Messages end their lines in CR LF, as the window shows them; a terminal
// and a script want plain newlines (a Windows console in text mode adds its
// own CR). The reports keep their CR LF.
void printText(std::FILE* stream, std::string_view prefix, std::string_view text) {
    std::string line(prefix);
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) line += text[i];
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stream);
}

class TerminalPresenter final : public xelo::MessagePresenter {
  public:
    std::string prefix;
    void show(xelo::MessageKind kind, std::string_view text) override {
        printText(kind == xelo::MessageKind::Error ? stderr : stdout, prefix, text);
    }
};

int usageError(std::string_view what) {
    printText(stderr, "xelo-decode: ", what);
    printText(stderr, "", "Try 'xelo-decode --help'.");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    bool quiet = false;
    bool showVersion = false;
    std::string libraryFile;
    std::string outputFolder;
    std::vector<std::string> files;
    xelo::cli::ReportOptions reportOptions;
    reportOptions.request.programVersion = kProgramVersion;

    std::string error;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) return false;
            into = argv[++i];
            return true;
        };
        if (arg == "--") {
            for (++i; i < argc; ++i)
                files.emplace_back(argv[i]);
        } else if (arg == "--help") {
            std::fputs(usage().c_str(), stdout);
            return 0;
        } else if (arg == "--version") {
            showVersion = true;
        } else if (arg == "--quiet") {
            quiet = true;
        } else if (arg == "--library") {
            if (!value(libraryFile)) return usageError("--library needs a file");
        } else if (arg == "-o" || arg == "--output-dir") {
            if (!value(outputFolder) || outputFolder.empty())
                return usageError("-o needs a folder");
        } else if (const auto taken =
                       xelo::cli::takeReportOption(argc, argv, i, reportOptions, error);
                   taken != xelo::cli::Taken::No) {
            if (taken == xelo::cli::Taken::Error) return usageError(error);
        } else if (arg.size() > 1 && arg[0] == '-') {
            return usageError("unknown option " + std::string(arg));
        } else {
            files.emplace_back(arg);
        }
    }
    if (!xelo::cli::finishReportOptions(reportOptions, error)) return usageError(error);
    if (reportOptions.describe)
        return xelo::cli::describeSensor(reportOptions, error) ? 0 : usageError(error);
    if (files.empty() && !showVersion) return usageError("no data file given");

    const xelo::BindingResult binding =
        libraryFile.empty() ? xelo::bindLibraryInFolders(xelo::commandLineLibraryFolders())
                            : xelo::bindLibraryFile(libraryFile);

    if (showVersion) {
        printText(stdout, "", kProgramVersion);
        if (const auto version = xelo::libraryVersionText(binding.library))
            printText(stdout, "library ", *version);
    }
    if (!binding.library.loaded()) {
        if (!quiet) printText(stderr, "", binding.error);
        return 1;
    }
    if (files.empty()) return 0;

    xelo::ProgramState& state = xelo::programState();
    state.library = binding.library;
    state.outputFolder = outputFolder;
    state.request = reportOptions.request;
    TerminalPresenter presenter;
    state.presenter = &presenter;

    bool allWritten = true;
    for (const std::string& file : files) {
        presenter.prefix = files.size() > 1 ? file + ": " : std::string();
        const xelo::DecodeOutcome outcome =
            xelo::DecodeDataFile(state, file.c_str(), quiet ? 0 : 1);
        allWritten = allWritten && outcome.reportWritten;
    }
    return allWritten ? 0 : 1;
}
