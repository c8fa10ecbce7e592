#include "core/report_batch.h"

#include "core/paths.h"

#include <algorithm>

namespace xelo {

bool ReportBatch::add(std::unique_ptr<OutputFile> report, FileError& error) {
    if (!report->close(error)) return false;
    waiting_.push_back(std::move(report));
    return true;
}

bool ReportBatch::addAll(std::vector<std::unique_ptr<OutputFile>> reports, std::size_t& failed,
                         FileError& error) {
    for (std::size_t i = 0; i < reports.size(); ++i) {
        if (!reports[i]->close(error)) {
            failed = i;
            return false;
        }
    }
    for (auto& report : reports)
        waiting_.push_back(std::move(report));
    return true;
}

std::vector<FileError> ReportBatch::commit() {
    std::vector<std::unique_ptr<OutputFile>> reports;
    reports.swap(waiting_);
    std::vector<FileError> results(reports.size());
    if (reports.empty()) return results;

    std::vector<std::string> temporaries;
    temporaries.reserve(reports.size());
    for (const auto& report : reports)
        temporaries.push_back(report->temporaryPath());
    FileError syncError;
    if (!files_.syncFiles(temporaries, syncError)) {
        std::fill(results.begin(), results.end(), syncError);
        return results; // the reports' destructors remove the temporaries
    }

    // Each folder that received a report, synced once after its renames.
    std::vector<std::string> folders;
    for (std::size_t i = 0; i < reports.size(); ++i) {
        if (!reports[i]->replaceTarget(results[i])) continue;
        const std::string folder(folderOf(reports[i]->targetPath()));
        if (std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    }
    for (const std::string& folder : folders) {
        FileError folderError;
        if (files_.syncFolder(folder, folderError)) continue;
        for (std::size_t i = 0; i < reports.size(); ++i)
            if (results[i].code == 0 && folderOf(reports[i]->targetPath()) == folder)
                results[i] = folderError;
    }
    return results;
}

} // namespace xelo
