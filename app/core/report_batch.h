// Reports that replace their targets together, so that durability is paid
// once per batch rather than once per file: every report is written to its
// temporary file and closed, one sync pass puts them all on disk, then each
// temporary is renamed over its target, then each folder is synced once.
// No report is ever seen half-written, and once commit() has answered, every
// report it says was written is on disk.
#pragma once

#include "core/file_system.h"

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace xelo {

// Told, during commit(), as each data file's reports replace their targets,
// so that whoever waits for a process that may die mid-commit can still tell
// which reports it replaced. `group` counts the addAll() / add() calls since
// the last commit.
class ReplacementWatcher {
  public:
    virtual ~ReplacementWatcher() = default;
    // Just before the reports of `group` replace their targets.
    virtual void replacing(std::size_t group,
                           std::span<const std::unique_ptr<OutputFile>> reports) = 0;
    // Just after: `replaced` when every one of them replaced its target.
    virtual void replaced(std::size_t group, bool replaced) = 0;
};

class ReportBatch {
  public:
    // Commit when this many reports wait: bounds the memory kept and the
    // time before the first reports appear.
    static constexpr std::size_t kCapacity = 1024;

    explicit ReportBatch(FileSystem& files) : files_(files) {}
    ReportBatch(const ReportBatch&) = delete;
    ReportBatch& operator=(const ReportBatch&) = delete;

    // Takes a complete report and closes it; its target is replaced at the
    // next commit(). False (and the report gone) when closing fails.
    bool add(std::unique_ptr<OutputFile> report, FileError& error);
    // Takes the reports of one data file together: all of them, or none
    // when one cannot be closed (then `failed` is its index and the
    // reports are gone).
    bool addAll(std::vector<std::unique_ptr<OutputFile>> reports, std::size_t& failed,
                FileError& error);
    std::size_t size() const { return waiting_.size(); }
    // Before each data file's reports replace their targets, `stillWanted`
    // (when set) is asked; once it says no, no target is replaced and the
    // reports fail with ECANCELED.
    void commitOnlyWhile(bool (*stillWanted)()) { stillWanted_ = stillWanted; }
    bool full() const { return waiting_.size() >= kCapacity; }
    // Null: nobody is told.
    void watchReplacements(ReplacementWatcher* watcher) { watcher_ = watcher; }

    // Replaces the targets of every report added since the last commit.
    // Answers per report, in the order they were added: code 0 when its
    // target was replaced and is on disk, otherwise why not. A failed sync
    // pass replaces no target at all. The reports taken by one addAll()
    // replace their targets all or none: when one fails, the others answer
    // FileError::kOldReportKept (or kNoneReplaced where there was no old
    // report). No temporary file outlives the call.
    std::vector<FileError> commit();

  private:
    FileSystem& files_;
    std::vector<std::unique_ptr<OutputFile>> waiting_;
    std::vector<std::size_t> groups_; // the number of reports of each data file, in order
    bool (*stillWanted_)() = nullptr;
    ReplacementWatcher* watcher_ = nullptr;
};

} // namespace xelo
