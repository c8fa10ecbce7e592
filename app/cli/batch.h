// Decoding the files of one call: one after another in this process, or
// spread over worker processes (the library's state belongs to its process,
// so parallel decodes need processes, not threads). Either way each file's
// lines come out in the order of the arguments, and the reports of a batch
// are made durable together (ReportBatch).
#pragma once

#include "cli/inputs.h"
#include "core/decode_driver.h"

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace xelo {

struct BatchSettings {
    bool quiet = false;
    bool prefix = false;            // start every line with the file's path
    bool outputFolderGiven = false; // -o was given (no hint to use it)
    unsigned jobs = 1;              // worker processes; 1: this process alone
    const SensorBranch* sensor = nullptr;
    // Asked before each data file's reports replace their targets; null:
    // always. A worker stops committing once its parent is gone.
    bool (*mayCommit)() = nullptr;
};

// A path as the lines show it: as it is, or, when it holds a control byte
// (a newline would split the line), in double quotes with C escapes.
std::string shownPath(const std::string& path);

// What one file prints: its lines on standard output and standard error.
struct FileResult {
    bool ok = false; // a report was written
    std::string out;
    std::string err;
};

// The lines of a decode's outcome: the message (with its reason, and a hint
// when one helps), then the path of the report written.
FileResult describeOutcome(const Job& job, const DecodeOutcome& outcome,
                           const BatchSettings& settings);

// Receives each file's result, in job order.
using ResultSink = std::function<void(std::size_t job, const FileResult& result)>;

// Decodes `jobs` (those with `first` <= index, every `step`-th) in this
// process with `state`, committing the reports batch by batch, and hands
// each result to `sink` once its report is on disk (or has failed).
void decodeJobs(ProgramState& state, const std::vector<Job>& jobs, const BatchSettings& settings,
                std::size_t first, std::size_t step, const ResultSink& sink);
// Told, while a batch commits, before and after each file's reports
// replace their targets: `replacing` receives the result the file will
// print once its reports are on disk, and their temporary files.
struct CommitNotices {
    std::function<void(std::size_t job, const FileResult& result,
                       std::span<const std::string> temporaries)>
        replacing;
    std::function<void(std::size_t job, bool replaced)> replaced;
};

// The same for the jobs of `order`, in that order; `notices`, when given,
// hears of each commit as it happens.
void decodeJobs(ProgramState& state, const std::vector<Job>& jobs, const BatchSettings& settings,
                std::span<const std::size_t> order, const ResultSink& sink,
                const CommitNotices* notices = nullptr);

// Decodes every job, prints each result in job order, and answers the exit
// status: 0 when every file gave a report, else 1. With settings.jobs > 1
// (and where processes can be forked), workers decode the files.
int runBatch(ProgramState& state, const std::vector<Job>& jobs, const BatchSettings& settings);

// The first error met writing standard output (an errno value), 0 when
// none; noteStandardOutputError() records one.
int standardOutputError();
void noteStandardOutputError(int error);

#if !defined(_WIN32)
// Why a worker stopped before it answered for a file, from its wait status.
std::string stopReason(int status);
// Runs of jobs that must be decoded one after another in one process: a
// run starts at a file that sets the library's phase itself.
std::vector<std::vector<std::size_t>> jobRuns(ProgramState& state, const std::vector<Job>& jobs,
                                              const BatchSettings& settings);
#endif

// The number of processors this process may run on.
unsigned processorCount();

} // namespace xelo
