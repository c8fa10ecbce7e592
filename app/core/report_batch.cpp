/*
 * Keeps closed reports until commit(), which then makes them durable in stages: one syncFiles call
 * over every temporary, then the renames group by group through replaceGroup, then one syncFolder
 * call per folder that received a report. add() and addAll() record each data file's report count
 * in groups_, beside waiting_, so that commit() can cut the reports and the results into the same
 * slices. stillWanted_ and watcher_ are consulted once per group. commit() empties the batch
 * before any work, so the batch can be filled again whatever the outcome.
 */
#include "core/report_batch.h"

#include "core/paths.h"

#include "core/platform_files.h"
#include "core/temporary_files.h"

#include <algorithm>
#include <cerrno>
#include <span>

namespace xelo {

bool ReportBatch::add(std::unique_ptr<OutputFile> report, FileError& error) {
    // On failure the report is destroyed on return and nothing is queued.
    if (!report->close(error)) return false;
    waiting_.push_back(std::move(report));
    groups_.push_back(1);
    return true;
}

bool ReportBatch::addAll(std::vector<std::unique_ptr<OutputFile>> reports, std::size_t& failed,
                         FileError& error) {
    // Every report is closed before any is queued, so one failure leaves the batch as it was; the
    // whole vector, closed reports included, is destroyed on return.
    for (std::size_t i = 0; i < reports.size(); ++i) {
        if (!reports[i]->close(error)) {
            failed = i;
            return false;
        }
    }
    for (auto& report : reports)
        waiting_.push_back(std::move(report));
    // An empty vector returns true without adding a group, so it takes no group number.
    if (!reports.empty()) groups_.push_back(reports.size());
    return true;
}

namespace {

// Replaces the targets of one data file's reports, all or none. With the
// stopping signals held, no run stops half-way through a file's reports.
void replaceGroup(std::span<const std::unique_ptr<OutputFile>> reports,
                  std::span<FileError> results) {
    // A single report needs no rollback: its own result is the whole answer.
    if (reports.size() == 1) {
        reports[0]->replaceTarget(results[0]);
        return;
    }
    // The stopping signals stay held until this function returns, across every keep, rename and
    // restore below.
    const SignalsHeld held;
    std::vector<bool> restorable(reports.size(), false);
    std::size_t failed = reports.size();
    for (std::size_t i = 0; i < reports.size(); ++i) {
        FileError error;
        // The old target is given a second name so that it can be put back. The listed codes only
        // mean that it cannot be kept: the report goes ahead without a restorable copy. Any other
        // code stops the group before any rename.
        if (reports[i]->keepOldTarget(error)) {
            restorable[i] = true;
        } else if (error.code != FileError::kCannotKeep && error.code != EPERM &&
                   error.code != EXDEV && error.code != ENOTSUP && error.code != EMLINK) {
            // Where the old target cannot even be given a second name (a
            // folder stands there), the report cannot replace it either.
            results[i] = error;
            failed = i;
            break;
        }
    }
    std::size_t replaced = 0; // the reports before this one replaced their targets
    // Renames start only when no keep step stopped the group, and they stop at the first failure,
    // whose result already holds its error.
    if (failed == reports.size())
        for (; replaced < reports.size(); ++replaced)
            if (!reports[replaced]->replaceTarget(results[replaced])) {
                failed = replaced;
                break;
            }
    if (failed == reports.size()) return;
    // Example: three reports where the second rename fails. The first was renamed and is put back,
    // the third was never renamed, and each answers kOldReportKept, or kNoneReplaced if it had no
    // old target. A report that cannot be put back keeps the success result of its rename.
    for (std::size_t i = 0; i < reports.size(); ++i) {
        if (i == failed) continue;
        const bool hadOld =
            restorable[i] ? reports[i]->hadOldTarget() : fileExists(reports[i]->targetPath());
        if (i < replaced) {
            FileError error;
            // Put back: a report that cannot be put back stays written.
            if (!restorable[i] || !reports[i]->restoreOldTarget(error)) continue;
        }
        results[i] = FileError{hadOld ? FileError::kOldReportKept : FileError::kNoneReplaced};
    }
}

} // namespace

std::vector<FileError> ReportBatch::commit() {
    std::vector<std::unique_ptr<OutputFile>> reports;
    // Swapping the pending reports into locals empties the batch at once, even on the early
    // returns.
    reports.swap(waiting_);
    std::vector<std::size_t> groups;
    groups.swap(groups_);
    std::vector<FileError> results(reports.size());
    if (reports.empty()) return results;

    std::vector<std::string> temporaries;
    temporaries.reserve(reports.size());
    for (const auto& report : reports)
        temporaries.push_back(report->temporaryPath());
    FileError syncError;
    if (!files_.syncFiles(temporaries, syncError)) {
        // A failed sync pass gives every report the same error, and no target is touched.
        std::fill(results.begin(), results.end(), syncError);
        return results; // the reports' destructors remove the temporaries
    }

    // Each folder that received a report, synced once after its renames.
    std::vector<std::string> folders;
    std::size_t first = 0;
    for (std::size_t group = 0; group < groups.size(); ++group) {
        const std::size_t size = groups[group];
        // Asked before each group: once it says no, this group and every later one answer
        // ECANCELED, while the earlier groups stay replaced.
        if (stillWanted_ && !stillWanted_()) {
            for (std::size_t i = first; i < results.size(); ++i)
                results[i] = FileError{ECANCELED};
            break;
        }
        const auto mine = std::span(results).subspan(first, size);
        if (watcher_) watcher_->replacing(group, std::span(reports).subspan(first, size));
        replaceGroup(std::span(reports).subspan(first, size), mine);
        if (watcher_)
            watcher_->replaced(group, std::all_of(mine.begin(), mine.end(),
                                                  [](const FileError& e) { return e.code == 0; }));
        first += size;
    }
    for (std::size_t i = 0; i < reports.size(); ++i) {
        if (results[i].code != 0) continue;
        // Only reports that replaced their targets count. Folders are told apart by the exact text
        // of folderOf, so "a/" and "./a/" are synced separately.
        const std::string folder(folderOf(reports[i]->targetPath()));
        if (std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    }
    for (const std::string& folder : folders) {
        FileError folderError;
        // When a folder's sync fails, each report that succeeded in that folder takes the folder's
        // error, since a code of 0 must mean the report is on disk.
        if (files_.syncFolder(folder, folderError)) continue;
        for (std::size_t i = 0; i < reports.size(); ++i)
            if (results[i].code == 0 && folderOf(reports[i]->targetPath()) == folder)
                results[i] = folderError;
    }
    return results;
}

} // namespace xelo
