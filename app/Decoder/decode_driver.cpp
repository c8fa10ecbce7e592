#include "Decoder/decode_driver.h"

#include "Decoder/driver_messages.h"
#include "Decoder/paths.h"
#include "Decoder/sensor_branches.h"
#include "writers/classic_report.h"
#include "xelo_library.h"

#include <algorithm>
#include <cstring>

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

bool endsWithCsv(std::string_view name) {
    if (name.size() < 3) return false;
    const std::string_view tail = name.substr(name.size() - 3);
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(tail[0]) == 'c' && lower(tail[1]) == 's' && lower(tail[2]) == 'v';
}

} // namespace

std::string reportNameFor(const std::string& dataFile, const std::string& outputFolder) {
    std::string name = dataFile.substr(0, dataFile.size() >= 3 ? dataFile.size() - 3 : 0) + "csv";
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
    if (endsWithCsv(name))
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
    if (!variant->classic) return fail(std::string(kUnknownSensorMessage));
    const ReportFormat* format = variant->format;

    const std::string target = reportNameFor(name, state.outputFolder);
    auto file = state.fileSystem->createReplacement(target);
    if (!file) return fail("Cannot write file \"" + target + "\"");
    FileSink sink(*file);
    BlockWriter out(sink, state.output, sizeof state.output);
    const SectionCounts counts = writeClassicReport(state.DecodeBuffer, *format, state.line, out);
    if (!out.finish() || !file->commit()) return fail("Cannot write file \"" + target + "\"");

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
