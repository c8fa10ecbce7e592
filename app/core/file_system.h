// The driver's file layer: reading a data file and replacing a report. The
// driver only talks to this interface, so tests can inject every I/O fault.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace xelo {

// Why a file operation failed: an errno value (EACCES, ENOENT, ...), and
// the system's words for it ("Permission denied").
struct FileError {
    static constexpr int kNotRegularFile = -1; // a folder, a device, a pipe
    static constexpr int kCannotKeep = -2;     // this file layer keeps no old target
    // A report of a data file whose other report failed: its target was
    // not replaced (its old report is kept, or there was none).
    static constexpr int kOldReportKept = -3;
    static constexpr int kNoneReplaced = -4;
    // The report was not replaced because another of its file failed.
    bool heldBack() const { return code == kOldReportKept || code == kNoneReplaced; }
    int code = 0;
    std::string reason() const;
    // The folder refuses to be written to (permissions, read-only file
    // system): writing somewhere else would help.
    bool writeRefused() const;
};

class InputFile {
  public:
    virtual ~InputFile() = default;
    // Reads up to `capacity` bytes; the count read, or -1 when reading fails
    // (`error` then says why).
    virtual std::int64_t read(std::uint8_t* buffer, std::size_t capacity, FileError& error) = 0;
};

// A report being written. Its bytes go to a temporary file beside the target;
// nothing replaces the target until the report is complete and on disk. An
// output destroyed before its target was replaced leaves no file behind.
//
// One report alone: write(), then commit() (flush, close, rename).
// Reports of a batch (ReportBatch): write(), close(); once every report of
// the batch is closed, one FileSystem::syncFiles() pass, then
// replaceTarget() for each.
class OutputFile {
  public:
    virtual ~OutputFile() = default;
    virtual bool write(const char* bytes, std::size_t size, FileError& error) = 0;
    virtual bool commit(FileError& error) = 0;
    virtual bool close(FileError& error) = 0;
    virtual bool replaceTarget(FileError& error) = 0;
    // The reports of one data file replace their targets all or none: before
    // replaceTarget(), keepOldTarget() gives the old target a second name
    // (false, with the reason, when it cannot: a folder stands there, or the
    // file system has no second names); after it, restoreOldTarget() puts
    // the old target back, or removes the new report when there was none.
    // The second name goes with the output.
    virtual bool keepOldTarget(FileError& error) {
        error = FileError{FileError::kCannotKeep};
        return false;
    }
    virtual bool restoreOldTarget(FileError& error) {
        error = FileError{FileError::kCannotKeep};
        return false;
    }
    // keepOldTarget() found an old target.
    virtual bool hadOldTarget() const { return false; }
    virtual const std::string& temporaryPath() const = 0;
    virtual const std::string& targetPath() const = 0;
};

class FileSystem {
  public:
    virtual ~FileSystem() = default;
    // Null when the path is not a regular file that can be opened for reading.
    virtual std::unique_ptr<InputFile> openForReading(const std::string& path,
                                                      FileError& error) = 0;
    // Null when the temporary file cannot be created.
    virtual std::unique_ptr<OutputFile> createReplacement(const std::string& target,
                                                          FileError& error) = 0;
    // Puts the bytes of these closed files on disk, in one pass where the
    // system allows it (one flush per file system rather than one per file).
    virtual bool syncFiles(std::span<const std::string> paths, FileError& error) = 0;
    // Puts the folder's entries (the renames into it) on disk.
    virtual bool syncFolder(const std::string& folder, FileError& error) = 0;
};

FileSystem& realFileSystem();

} // namespace xelo
