/*
 * Decodes one data file into a CSV report and builds the message that says how it went.
 * DecodeDataFile checks the name, reads the file into state.ReadBuffer and picks the sensor
 * branch. It then calls the library entry that the branch names, which fills state.DecodeBuffer,
 * and takes the report variant from the decoder's return code. It writes the report to a temporary
 * replacement of its target through FileSink and BlockWriter, then either commits it or hands it
 * to a batch. Every exit passes through one closure that shows the message when the call is
 * interactive.
 */
#include "Decoder/decode_driver.h"

#include "Decoder/paths.h"
#include "Decoder/platform_files.h"
#include "Decoder/report_batch.h"
#include "Decoder/sensor_branches.h"
#include "writers/classic_report.h"
#include "xelo_library.h"

#include <algorithm>
#include <cstring>

namespace xelo {
namespace {

// Each label goes before the count of the phase with the same index in the SectionCounts that
// writeClassicReport returns.
constexpr std::string_view kSummaryLabel[6] = {
    "- Descent: ", "- Park: ", "- Deep profile: ", "- Short park: ", "- Ascent: ", "- Surface: "};

// Adapts an OutputFile to the TextSink that the report writer needs. Each write's failure reason
// lands in the FileError shared with DecodeDataFile, which turns it into the message.
class FileSink final : public TextSink {
  public:
    FileSink(OutputFile& file, FileError& error) : file_(file), error_(error) {}
    bool write(const char* bytes, std::size_t size) override {
        return file_.write(bytes, size, error_);
    }

  private:
    OutputFile& file_;
    FileError& error_;
};

// The report's name is the data file's own name: "csv" exactly, or in any
// case where names ignore case.
bool endsWithCsv(std::string_view name) {
    return nameEndsWith(name, "csv");
}

} // namespace

std::string reportNameFor(const std::string& dataFile, const std::string& outputFolder) {
    // The last three characters become "csv": "dir/b.hex" gives "dir/b.csv". A name shorter than
    // three characters becomes just "csv".
    std::string name = dataFile.substr(0, dataFile.size() >= 3 ? dataFile.size() - 3 : 0) + "csv";
    if (outputFolder.empty()) return name;
    std::string folder = outputFolder;
    // A folder given without a trailing separator gets '/'. Only the file name part of the data
    // file is kept, so "dir/b.hex" with folder "out" gives "out/b.csv".
    if (folder.back() != '/' && folder.back() != '\\') folder += '/';
    return folder + std::string(fileNameOnly(name));
}

// Clears reportWritten and report, so a failed write never names a report that was not committed.
void setWriteFailure(DecodeOutcome& outcome, const std::string& target, const FileError& error) {
    outcome.kind = MessageKind::Error;
    outcome.message = "Cannot write file \"" + target + "\"";
    outcome.detail = error.reason();
    outcome.writeRefused = error.writeRefused();
    outcome.reportWritten = false;
    outcome.report.clear();
}

DecodeOutcome DecodeDataFile(ProgramState& state, const DecodeRequest& request) {
    DecodeOutcome outcome;
    // Every return goes through here, so the presenter sees exactly the outcome that is returned,
    // and only when the call is interactive and a presenter exists.
    auto finish = [&]() {
        if (request.interactive && state.presenter)
            state.presenter->show(outcome.kind, outcome.message);
        return outcome;
    };
    auto fail = [&](std::string text, std::string detail = {}) {
        outcome.kind = MessageKind::Error;
        outcome.message = std::move(text);
        outcome.detail = std::move(detail);
        return finish();
    };

    const char* fileName = request.fileName;
    const std::size_t nameLength = fileName ? std::strlen(fileName) : 0;
    if (nameLength >= kFileNameBufferSize)
        return fail("The file name is too long (1024 characters or more)");
    const std::string name(fileName ? fileName : "", nameLength);
    if (name.find(".hex") == std::string::npos) return fail("Please select a *.hex file");
    // "x.hex.csv" contains ".hex" but its report name would be "x.hex.csv" itself, so it is
    // refused before anything is read.
    if (endsWithCsv(name))
        return fail("The report of \"" + name + "\" would overwrite the file itself");

    std::int64_t bytesRead = -1;
    FileError readError;
    {
        FileError error;
        auto input = state.fileSystem->openForReading(name, error);
        if (!input) return fail("File open error", error.reason());
        // A failed read leaves bytesRead at -1 and keeps the reason in readError. The input is
        // closed when this block ends, before decoding.
        bytesRead = input->read(state.ReadBuffer, kReadBufferSize, readError);
    }

    const SensorBranch* branch =
        request.sensor ? request.sensor : branchForName(fileNameOnly(name));
    if (!branch) return fail("Unknown sensor type");

    // A null entry means either that no library is loaded or that the loaded one lacks this
    // branch's decoder; the two get different messages.
    const auto decode = reinterpret_cast<DecodeFunction>(state.library.entries[branch->entry]);
    if (!decode) {
        if (!state.library.loaded()) return fail("No decoding library is loaded");
        return fail("The loaded library has no decoder for \"" + std::string(branch->tag) +
                    "\" files");
    }
    const std::int32_t code =
        decode(state.DecodeBuffer, state.ReadBuffer, static_cast<std::int32_t>(bytesRead));

    const SensorReport& report = *branch->report;
    const ReportVariant* variant = report.variantFor(code);
    // A read error reaches the decoder, which answers it as bad data; the
    // system's reason goes with the answer.
    const std::string readDetail = bytesRead < 0 ? readError.reason() : std::string();
    // Without a variant the decoder's code picks the failure text. A read failure adds the
    // system's reason as the detail.
    if (!variant) return fail(std::string(report.failureMessage(code)), readDetail);
    if (!variant->classic) return fail("Unknown sensor type");
    const ReportFormat* format = variant->format;

    const std::string target = reportNameFor(name, state.outputFolder);
    auto writeFailed = [&](const FileError& error) {
        setWriteFailure(outcome, target, error);
        return finish();
    };
    FileError error;
    // Bytes go to a temporary file beside target. Returning early drops it, and an uncommitted
    // OutputFile leaves no file behind.
    auto file = state.fileSystem->createReplacement(target, error);
    if (!file) return writeFailed(error);
    FileSink sink(*file, error);
    BlockWriter out(sink, state.output, sizeof state.output);
    const SectionCounts counts = writeClassicReport(state.DecodeBuffer, *format, state.line, out);
    // Only a finished, fully written report is committed or handed to the batch.
    if (!out.finish()) return writeFailed(error);
    if (!(request.batch ? request.batch->add(std::move(file), error) : file->commit(error)))
        return writeFailed(error);

    std::string summary;
    // Phases with a zero count are left out. With counts 3, 0, 5 and zeros after, the message is
    // "Decoding result\r\n- Descent: 3\r\n- Deep profile: 5"; substr drops the last "\r\n".
    for (int phase = 0; phase < kPhaseCount; ++phase) {
        if (counts[static_cast<std::size_t>(phase)] == 0) continue;
        summary += kSummaryLabel[phase];
        summary += std::to_string(counts[static_cast<std::size_t>(phase)]);
        summary += "\r\n";
    }

    outcome.kind = MessageKind::Information;
    outcome.reportWritten = true;
    outcome.report = target;
    // All-zero counts still leave a written, empty report, so reportWritten stays true.
    outcome.message = summary.empty()
                          ? "The file is empty !"
                          : "Decoding result\r\n" + summary.substr(0, summary.size() - 2);
    return finish();
}

DecodeOutcome DecodeDataFile(ProgramState& state, const char* fileName, std::uint8_t interactive) {
    DecodeRequest request;
    request.fileName = fileName;
    request.interactive = interactive;
    return DecodeDataFile(state, request);
}

DecodeOutcome DecodeDataFile(const char* fileName, std::uint8_t interactive) {
    return DecodeDataFile(programState(), fileName, interactive);
}

ProgramState& programState() {
    // Constructed on first use and shared by every call that does not pass its own state.
    static ProgramState state;
    return state;
}

} // namespace xelo
