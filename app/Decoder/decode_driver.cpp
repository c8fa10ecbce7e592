#include "Decoder/decode_driver.h"

#include "Decoder/driver_messages.h"
#include "Decoder/paths.h"
#include "Decoder/platform_files.h"
#include "Decoder/sensor_branches.h"
#include "writers/classic_report.h"
#include "writers/tidy_report.h"
#include "xelo_library.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace xelo {
namespace {

constexpr std::string_view kSummaryLabel[6] = {
    "- Descent: ", "- Park: ", "- Deep profile: ", "- Short park: ", "- Ascent: ", "- Surface: "};

class FileSink final : public TextSink {
  public:
    explicit FileSink(OutputFile& file) : file_(file) {}
    bool write(const char* bytes, std::size_t size) override { return file_.write(bytes, size); }

  private:
    OutputFile& file_;
};

// The report's name is the data file's own name: "csv" exactly, or in any
// case where names ignore case.
bool endsWithCsv(std::string_view name) {
    return nameEndsWith(name, "csv");
}

std::string libraryVersion(const BoundLibrary& library) {
    const auto version = reinterpret_cast<VersionFunction>(library.entries[kVersionEntry]);
    if (!version) return {};
    char text[16] = {};
    version(text);
    text[sizeof text - 1] = '\0';
    return text;
}

// One report written to its temporary file, waiting to replace its target.
struct PendingReport {
    std::string target;
    std::unique_ptr<OutputFile> file;      // written through the file layer
    std::unique_ptr<ReplacementPath> path; // or written by name
    bool commit() { return file ? file->commit() : path->commit(); }
};

std::string cannotWrite(const std::string& target) {
    return "Cannot write file \"" + target + "\"";
}

// Writes the report of `format` to a temporary file beside its target.
// Null with the message in `error` when it cannot be written whole.
std::unique_ptr<PendingReport> prepareReport(ProgramState& state, const DecodedFile& decoded,
                                             OutputFormat format, const std::string& target,
                                             std::string& error) {
    auto pending = std::make_unique<PendingReport>();
    pending->target = target;
    if (format == NetcdfOutput) {
        pending->path = state.fileSystem->createReplacementPath(target);
        std::string why;
        if (!pending->path || !state.netcdfWriter(decoded, pending->path->path(), why)) {
            error = cannotWrite(target) + (why.empty() ? "" : ": " + why);
            return nullptr;
        }
        return pending;
    }
    pending->file = state.fileSystem->createReplacement(target);
    if (!pending->file) {
        error = cannotWrite(target);
        return nullptr;
    }
    FileSink sink(*pending->file);
    BlockWriter out(sink, state.output, sizeof state.output);
    if (format == ClassicOutput)
        writeClassicReport(decoded.area, *decoded.variant.format, state.line, out);
    else
        writeTidyReport(decoded, state.line, out);
    if (!out.finish()) {
        error = cannotWrite(target);
        return nullptr;
    }
    return pending;
}

// Writes every requested format to its temporary file first, then replaces
// the targets in format order: a report that cannot be written changes no
// file, and each report is replaced whole or not at all.
bool writeReports(ProgramState& state, const std::string& name, const DecodedFile& decoded,
                  std::string& error) {
    std::vector<std::unique_ptr<PendingReport>> pending;
    for (const OutputFormatName& format : kOutputFormats) {
        if ((state.request.formats & format.format) == 0) continue;
        const std::string target = reportNameFor(name, state.outputFolder, format.format);
        pending.push_back(prepareReport(state, decoded, format.format, target, error));
        if (!pending.back()) return false;
    }
    for (const auto& report : pending) {
        if (!report->commit()) {
            error = cannotWrite(report->target);
            return false;
        }
    }
    return true;
}

} // namespace

std::string reportNameFor(const std::string& dataFile, const std::string& outputFolder,
                          OutputFormat format) {
    std::string name = dataFile.substr(0, dataFile.size() >= 3 ? dataFile.size() - 3 : 0);
    for (const OutputFormatName& known : kOutputFormats)
        if (known.format == format) name += known.ending;
    if (outputFolder.empty()) return name;
    std::string folder = outputFolder;
    if (folder.back() != '/' && folder.back() != '\\') folder += '/';
    return folder + std::string(fileNameOnly(name));
}

DecodeOutcome DecodeDataFile(ProgramState& state, const char* fileName, std::uint8_t interactive) {
    DecodeOutcome outcome;
    auto finish = [&](MessageKind kind, std::string text, bool written) {
        outcome = {kind, std::move(text), written};
        if (interactive && state.presenter) state.presenter->show(outcome.kind, outcome.message);
        return outcome;
    };
    auto fail = [&](std::string text) {
        return finish(MessageKind::Error, std::move(text), false);
    };

    const std::size_t nameLength = fileName ? std::strlen(fileName) : 0;
    if (nameLength >= kFileNameBufferSize)
        return fail("The file name is too long (1024 characters or more)");
    const std::string name(fileName ? fileName : "", nameLength);
    if (name.find(".hex") == std::string::npos) return fail(std::string(kNotHexMessage));
    if ((state.request.formats & ClassicOutput) != 0 && endsWithCsv(name))
        return fail("The report of \"" + name + "\" would overwrite the file itself");

    std::int64_t bytesRead = -1;
    {
        auto input = state.fileSystem->openForReading(name);
        if (!input) return fail(std::string(kFileOpenErrorMessage));
        bytesRead = input->read(state.ReadBuffer, kReadBufferSize);
    }

    const SensorBranch* branch = branchForName(fileNameOnly(name));
    if (!branch) return fail(std::string(kUnknownSensorMessage));

    const auto decode = reinterpret_cast<DecodeFunction>(state.library.entries[branch->entry]);
    if (!decode) {
        if (!state.library.loaded()) return fail("No decoding library is loaded");
        return fail(noDecoderMessage(branch->tag));
    }
    const std::int32_t code =
        decode(state.DecodeBuffer, state.ReadBuffer, static_cast<std::int32_t>(bytesRead));

    const SensorReport& report = *branch->report;
    const ReportVariant* variant = report.variantFor(code);
    if (!variant) return fail(std::string(report.failureMessage(code)));
    if (!variant->classic && !state.request.allVariants)
        return fail(std::string(kUnknownSensorMessage));

    const std::string library = libraryVersion(state.library);
    const DecodedFile decoded{state.DecodeBuffer,
                              *variant,
                              report.sensor,
                              fileNameOnly(name),
                              bytesRead > 0 ? state.ReadBuffer[0] : std::uint8_t{0},
                              library,
                              state.request.programVersion,
                              state.request.position};
    std::string error;
    if (!writeReports(state, name, decoded, error)) return fail(error);
    const SectionCounts counts = reportedCounts(decoded.area, *variant->format);

    std::string summary;
    for (int phase = 0; phase < kPhaseCount; ++phase) {
        if (counts[static_cast<std::size_t>(phase)] == 0) continue;
        summary += kSummaryLabel[phase];
        summary += std::to_string(counts[static_cast<std::size_t>(phase)]);
        summary += "\r\n";
    }

    if (summary.empty()) return finish(MessageKind::Information, "The file is empty !", true);
    return finish(MessageKind::Information,
                  "Decoding result\r\n" + summary.substr(0, summary.size() - 2), true);
}

DecodeOutcome DecodeDataFile(const char* fileName, std::uint8_t interactive) {
    return DecodeDataFile(programState(), fileName, interactive);
}

ProgramState& programState() {
    static ProgramState state;
    return state;
}

} // namespace xelo
