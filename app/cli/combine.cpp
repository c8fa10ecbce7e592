#include "cli/combine.h"

#include "floats/float_assembly.h"

#include <cstdio>
#include <string>
#include <utility>

namespace xelo {
namespace {

void print(const FileResult& result) {
    if (!result.out.empty()) {
        std::fwrite(result.out.data(), 1, result.out.size(), stdout);
        std::fflush(stdout);
    }
    if (!result.err.empty()) std::fwrite(result.err.data(), 1, result.err.size(), stderr);
}

} // namespace

int runCombined(ProgramState& state, const std::vector<Job>& jobs, const BatchSettings& settings,
                CombineMode mode) {
    FloatAssembly assembly;
    std::vector<FileResult> results;
    results.reserve(jobs.size());
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        DecodeOutcome outcome;
        if (jobs[i].refusal.empty()) {
            DecodeRequest request;
            request.fileName = jobs[i].path.c_str();
            request.interactive = 0;
            request.sensor = settings.sensor;
            request.assembly = &assembly;
            request.job = i;
            outcome = DecodeDataFile(state, request);
        }
        results.push_back(describeOutcome(jobs[i], outcome, settings));
    }
    const CombinedOutcome combined = writeCombinedReports(state, assembly, mode);
    for (const auto& [job, reason] : combined.refused) {
        results[job].ok = false;
        if (!settings.quiet)
            results[job].err +=
                (settings.prefix ? jobs[job].path + ": " : std::string()) + reason + "\n";
    }
    bool allWritten = true;
    for (const CombinedReport& report : combined.reports) {
        if (!report.error.empty()) allWritten = false;
        // A file whose dataset is not written has no report.
        for (const std::size_t job : report.jobs)
            if (!report.error.empty()) results[job].ok = false;
    }
    for (const FileResult& result : results) {
        print(result);
        allWritten = allWritten && result.ok;
    }
    if (!settings.quiet) {
        FileResult lines;
        for (const CombinedReport& report : combined.reports) {
            if (report.error.empty())
                lines.out += "Report: " + report.path + "\n";
            else
                lines.err += report.error + "\n";
        }
        print(lines);
    }
    return allWritten ? 0 : 1;
}

} // namespace xelo
