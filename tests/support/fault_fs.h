// A file layer that injects faults into the real one: the data file cannot
// be opened or read, the report cannot be created, a write fails part-way,
// the final rename fails, or a batch's sync pass or folder sync fails.
#pragma once

#include "core/file_system.h"

#include <cerrno>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace xelo::test {

struct Faults {
    int code = EIO; // the errno value every injected fault reports
    bool failOpen = false;
    bool failRead = false;
    bool failCreate = false;
    // Writes fail once this many bytes have been written (like a full disk).
    std::size_t writeLimit = static_cast<std::size_t>(-1);
    bool failCommit = false; // after flushing: the rename over the target fails
    // Reports of a batch: the sync pass fails; the rename of the target whose
    // path contains this text fails; syncing a folder fails.
    bool failSync = false;
    std::string_view failRenameOf = {}; // a literal
    bool failFolderSync = false;
};

class FaultyFileSystem final : public FileSystem {
  public:
    Faults faults;
    std::size_t opened = 0;
    std::size_t syncPasses = 0;
    std::size_t folderSyncs = 0;

    std::unique_ptr<InputFile> openForReading(const std::string& path, FileError& error) override {
        ++opened;
        if (faults.failOpen) return fault(error), nullptr;
        auto real = realFileSystem().openForReading(path, error);
        if (!real || !faults.failRead) return real;
        return std::make_unique<FailingInput>(faults);
    }

    std::unique_ptr<OutputFile> createReplacement(const std::string& target,
                                                  FileError& error) override {
        if (faults.failCreate) return fault(error), nullptr;
        auto real = realFileSystem().createReplacement(target, error);
        if (!real) return nullptr;
        return std::make_unique<FaultyOutput>(std::move(real), faults);
    }

    bool syncFiles(std::span<const std::string> paths, FileError& error) override {
        ++syncPasses;
        if (faults.failSync) return fault(error);
        return realFileSystem().syncFiles(paths, error);
    }
    bool syncFolder(const std::string& folder, FileError& error) override {
        ++folderSyncs;
        if (faults.failFolderSync) return fault(error);
        return realFileSystem().syncFolder(folder, error);
    }

  private:
    bool fault(FileError& error) const {
        error = FileError{faults.code};
        return false;
    }
    struct FailingInput final : InputFile {
        explicit FailingInput(const Faults& faults) : faults_(faults) {}
        std::int64_t read(std::uint8_t*, std::size_t, FileError& error) override {
            error = FileError{faults_.code};
            return -1;
        }
        const Faults& faults_;
    };
    struct FaultyOutput final : OutputFile {
        FaultyOutput(std::unique_ptr<OutputFile> real, const Faults& faults)
            : real_(std::move(real)), faults_(faults) {}
        bool write(const char* bytes, std::size_t size, FileError& error) override {
            if (written_ + size > faults_.writeLimit) {
                const std::size_t part = faults_.writeLimit - written_;
                if (part > 0) real_->write(bytes, part, error);
                written_ = faults_.writeLimit;
                error = FileError{faults_.code};
                return false;
            }
            written_ += size;
            return real_->write(bytes, size, error);
        }
        bool commit(FileError& error) override {
            if (!faults_.failCommit) return real_->commit(error);
            error = FileError{faults_.code};
            return false;
        }
        bool close(FileError& error) override { return real_->close(error); }
        bool replaceTarget(FileError& error) override {
            if (faults_.failCommit) {
                error = FileError{faults_.code};
                return false;
            }
            if (faults_.failRenameOf.empty() ||
                targetPath().find(faults_.failRenameOf) == std::string::npos)
                return real_->replaceTarget(error);
            error = FileError{faults_.code};
            return false;
        }
        bool keepOldTarget(FileError& error) override { return real_->keepOldTarget(error); }
        bool restoreOldTarget(FileError& error) override { return real_->restoreOldTarget(error); }
        bool hadOldTarget() const override { return real_->hadOldTarget(); }
        const std::string& temporaryPath() const override { return real_->temporaryPath(); }
        const std::string& targetPath() const override { return real_->targetPath(); }
        std::unique_ptr<OutputFile> real_;
        const Faults& faults_;
        std::size_t written_ = 0;
    };
};

} // namespace xelo::test
