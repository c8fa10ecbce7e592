// DecodeDataFile: one data file to its reports beside it (or in the output
// folder), and the message that tells the user how it went.
#pragma once

#include "core/program_state.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace xelo {

struct SensorBranch;
class ReportBatch;
class FloatAssembly;

// What to decode and how. The window sets only the first two.
struct DecodeRequest {
    const char* fileName = nullptr;
    // Non-zero: the message is also shown through state.presenter.
    std::uint8_t interactive = 1;
    // The sensor to decode the file as; null: the first tag in its name.
    const SensorBranch* sensor = nullptr;
    // Null: the reports replace their targets before DecodeDataFile returns.
    // Otherwise they wait in this batch, one per format written, and replace
    // their targets when the batch commits (the caller then tells the user
    // what became of them).
    ReportBatch* batch = nullptr;
    // Not null: the decoded samples join this assembly (as job `job`) for
    // combined reports, and no report of the file alone is written.
    FloatAssembly* assembly = nullptr;
    std::size_t job = 0;
};

// Why a file was answered "Unknown sensor type".
enum class UnknownSensor {
    No,             // it was not
    NoTag,          // its own name carries no sensor tag
    VariantRefused, // its variant is one the classic report refuses
};

struct DecodeOutcome {
    MessageKind kind = MessageKind::None;
    std::string message;        // the text the window shows
    std::string detail;         // why, in the system's words ("Permission denied"), or empty
    bool writeRefused = false;  // the report's folder refuses writing
    bool reportWritten = false; // the reports (possibly empty) are on disk, or wait in the batch
    UnknownSensor unknownSensor = UnknownSensor::No;
    std::vector<std::string> reports; // their paths, in format order
};

DecodeOutcome DecodeDataFile(ProgramState& state, const DecodeRequest& request);
// Decodes `fileName` with `state`; when `interactive` is non-zero the message
// is also shown through state.presenter.
DecodeOutcome DecodeDataFile(ProgramState& state, const char* fileName, std::uint8_t interactive);
// The same on the program's own state.
DecodeOutcome DecodeDataFile(const char* fileName, std::uint8_t interactive);

// The name of the report for a data file: its last three characters
// replaced by "csv" (by "tidy.csv" and "nc" for those formats), placed in
// `outputFolder` when one is given.
std::string reportNameFor(const std::string& dataFile, const std::string& outputFolder,
                          OutputFormat format = ClassicOutput);

// The message and detail of a report that could not be written.
void setWriteFailure(DecodeOutcome& outcome, const std::string& target, const FileError& error);

// What became of a decode's reports once they were committed together:
// `results` answers outcome.reports one by one. When one failed, the
// outcome says which, and which old reports were kept.
void settleReports(DecodeOutcome& outcome, std::span<const FileError> results);

} // namespace xelo
