// xelo-decode: the command-line front of the decoder. Decodes each data file
// given (or the data files of each folder given), writes its CSV report and
// prints what the window would show, with the reason of each failure.
#include "cli/batch.h"
#include "cli/combine.h"
#include "cli/inputs.h"
#include "cli/options.h"
#include "cli/report_options.h"
#include "core/decode_driver.h"
#include "core/library_binding.h"
#include "core/platform_files.h"
#include "core/run_signals.h"
#include "core/sensor_branches.h"
#include "writers/quoted_name.h"
#include "xelo_version.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

namespace {

constexpr std::string_view kProgramVersion = "xelo-decode " XELO_VERSION;

void printLine(std::FILE* stream, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fputc('\n', stream);
}

int usageError(std::string_view what) {
    printLine(stderr, "xelo-decode: " + std::string(what));
    printLine(stderr, "Try 'xelo-decode --help'.");
    return 2;
}

// The binding's message with its reason, as a terminal line.
std::string bindingFailure(const xelo::BindingResult& binding, bool libraryNamed) {
    std::string text = binding.error;
    if (!binding.detail.empty()) text += ": " + binding.detail;
    if (!binding.found && !libraryNamed) text += " (use --library FILE to name one)";
    return text;
}

// Standard output that could not be written fails the run, as with the GNU
// tools: "xelo-decode: write error: No space left on device".
int finishOutput(int status) {
    if (xelo::standardOutputError() == 0 && std::fflush(stdout) != 0)
        xelo::noteStandardOutputError(errno);
    if (const int error = xelo::standardOutputError()) {
        printLine(stderr, "xelo-decode: write error: " + std::string(std::strerror(error)));
        return status == 0 ? 1 : status;
    }
    return status;
}

} // namespace

int main(int argc, char** argv) {
    xelo::handleStoppingSignals();
    xelo::ParsedCommandLine parsed = xelo::parseCommandLine(argc, argv);
    if (!parsed.error.empty()) return usageError(parsed.error);
    if (parsed.help) {
        std::fputs(xelo::usage().c_str(), stdout);
        return finishOutput(0);
    }
    xelo::CommandLine line = std::move(parsed.line);
    std::string error;
    // --format archive writes the community's files of each cycle.
    if ((line.request.formats & xelo::ArchiveOutput) != 0) {
        if (line.request.formats != xelo::ArchiveOutput)
            return usageError("--format archive writes the community's profile files only: ask "
                              "for the other formats in another run");
        if (line.combine != xelo::CombineMode::None)
            return usageError("--format archive groups the files by float and cycle itself: "
                              "leave out --combine");
        if (!line.request.floatMetadata)
            return usageError("--format archive needs the float's metadata: --float-metadata "
                              "FLOAT.json");
        line.combine = xelo::CombineMode::Archive;
    } else if (line.request.floatMetadata || line.request.positions) {
        return usageError(
            std::string(line.request.floatMetadata ? "--float-metadata" : "--positions") +
            " is read by --format archive");
    }
    // --combine writes what each mode can hold unless --format says otherwise.
    if (line.combine == xelo::CombineMode::Float && !parsed.formatsGiven)
        line.request.formats = xelo::TidyOutput | xelo::NetcdfOutput;
    if (line.combine == xelo::CombineMode::Cycle && !parsed.formatsGiven)
        line.request.formats = xelo::NetcdfOutput;
    if (const std::string problem = xelo::combineFormatProblem(line.combine, line.request.formats);
        !problem.empty())
        return usageError(problem);
    if (const std::string problem =
            xelo::combineAttributeProblem(line.combine, line.request.netcdf);
        !problem.empty())
        return usageError(problem);
    if (!xelo::cli::checkReportRequest(line.request, error)) return usageError(error);
    if (line.describe)
        return xelo::cli::describeSensor(*line.describe, error) ? finishOutput(0)
                                                                : usageError(error);
    if (line.listSensors) {
        for (const xelo::SensorBranch& branch : xelo::sensorBranches())
            printLine(stdout, xelo::sensorName(branch));
        return finishOutput(0);
    }
    if (line.inputs.empty() && !line.showVersion) return usageError("no data file given");
    if (!line.outputFolder.empty() && !xelo::folderExists(line.outputFolder))
        return usageError(xelo::pathExists(line.outputFolder)
                              ? "the output folder " + xelo::quotedName(line.outputFolder) +
                                    " is not a folder"
                              : "the output folder " + xelo::quotedName(line.outputFolder) +
                                    " does not exist (create it first)");

    const xelo::BindingResult binding =
        line.libraryFile.empty() ? xelo::bindLibraryInFolders(xelo::commandLineLibraryFolders())
                                 : xelo::bindLibraryFile(line.libraryFile);

    if (line.showVersion) {
        printLine(stdout, kProgramVersion);
        if (const auto version = xelo::libraryVersionText(binding.library))
            printLine(stdout, "library " + *version);
        if (binding.library.loaded())
            printLine(stdout, "library file " + xelo::absolutePath(binding.path));
    }
    if (!binding.library.loaded()) {
        if (!line.quiet) printLine(stderr, bindingFailure(binding, !line.libraryFile.empty()));
        return 1;
    }
    if (line.inputs.empty()) return finishOutput(0);

    const std::string firstInput = line.inputs[0];
    const std::size_t inputCount = line.inputs.size();
    std::vector<std::string> notices;
    std::vector<xelo::Job> jobs =
        xelo::collectJobs(line.inputs, {line.recursive, line.sensor}, &notices);
    xelo::refuseDuplicates(jobs);
    // Combined reports have names of their own; the files' own reports are
    // not written.
    if (line.combine == xelo::CombineMode::None)
        xelo::refuseNameClashes(jobs, line.outputFolder, line.request.formats);

    xelo::ProgramState& state = xelo::programState();
    state.library = binding.library;
    state.outputFolder = line.outputFolder;
    state.request = line.request;
    state.request.programVersion = kProgramVersion;

    xelo::BatchSettings settings;
    settings.quiet = line.quiet;
    // A file's lines name it whenever the call can give more than one file.
    settings.prefix = jobs.size() > 1 || inputCount > 1 || xelo::folderExists(firstInput);
    settings.outputFolderGiven = !line.outputFolder.empty();
    settings.jobs = line.jobs ? line.jobs : xelo::processorCount();
    settings.sensor = line.sensor;
    const int status = line.combine != xelo::CombineMode::None
                           ? xelo::runCombined(state, jobs, settings, line.combine)
                           : xelo::runBatch(state, jobs, settings);
    // After the decodes' lines, where a long run's reader looks: what the
    // folders held that was not decoded. It changes no exit status.
    if (!line.quiet)
        for (const std::string& notice : notices)
            printLine(stderr, notice);
    return finishOutput(status);
}
