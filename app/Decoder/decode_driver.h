// DecodeDataFile: one data file to one CSV report beside it (or in the
// output folder), and the message that tells the user how it went.
#pragma once

#include "Decoder/program_state.h"

#include <cstdint>
#include <string>

namespace xelo {

struct SensorBranch;
class ReportBatch;

// What to decode and how. The window sets only the first two.
struct DecodeRequest {
    const char* fileName = nullptr;
    // Non-zero: the message is also shown through state.presenter.
    std::uint8_t interactive = 1;
    // The sensor to decode the file as; null: the first tag in its name.
    const SensorBranch* sensor = nullptr;
    // Null: the report replaces its target before DecodeDataFile returns.
    // Otherwise it waits in this batch and replaces its target when the
    // batch commits (the caller then tells the user what became of it).
    ReportBatch* batch = nullptr;
};

struct DecodeOutcome {
    MessageKind kind = MessageKind::None;
    std::string message;        // the text the window shows
    std::string detail;         // why, in the system's words ("Permission denied"), or empty
    bool writeRefused = false;  // the report's folder refuses writing
    bool reportWritten = false; // a report (possibly empty) is on disk, or waits in the batch
    std::string report;         // the report's path, when one was written
};

DecodeOutcome DecodeDataFile(ProgramState& state, const DecodeRequest& request);
// Decodes `fileName` with `state`; when `interactive` is non-zero the message
// is also shown through state.presenter.
DecodeOutcome DecodeDataFile(ProgramState& state, const char* fileName, std::uint8_t interactive);
// The same on the program's own state.
DecodeOutcome DecodeDataFile(const char* fileName, std::uint8_t interactive);

// The name of the report for a data file: its last three characters
// replaced by "csv", placed in `outputFolder` when one is given.
std::string reportNameFor(const std::string& dataFile, const std::string& outputFolder);

// The message and detail of a report that could not be written.
void setWriteFailure(DecodeOutcome& outcome, const std::string& target, const FileError& error);

} // namespace xelo
