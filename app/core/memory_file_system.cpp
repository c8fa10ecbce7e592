/*
 * Keeps files in memory: MemoryFileSystem's map holds every file by path, and MemoryInput reads
 * one entry through a reference to it. MemoryOutput writes into a temporary entry reserved at
 * construction and moves those bytes to the target in replaceTarget. keepOldTarget copies an
 * existing target to a numbered ".old" name, so that restoreOldTarget can put it back. The
 * destructor removes a temporary that was never replaced and any kept copy still held. Calls out
 * of the write, close, replaceTarget order fail with EBADF.
 */
#include "core/memory_file_system.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace xelo {
namespace {

class MemoryInput final : public InputFile {
  public:
    // The file's entry stays while the input is read (the driver reads it
    // at once).
    explicit MemoryInput(const std::string& bytes) : bytes_(bytes) {}
    std::int64_t read(std::uint8_t* buffer, std::size_t capacity, FileError&) override {
        // `n` is capped by the bytes left, so `offset_` never passes the size. Read returns 0 at
        // the end and never fails, so `error` is left untouched.
        const std::size_t n = std::min(capacity, bytes_.size() - offset_);
        if (n > 0) std::memcpy(buffer, bytes_.data() + offset_, n);
        offset_ += n;
        return static_cast<std::int64_t>(n);
    }

  private:
    const std::string& bytes_;
    std::size_t offset_ = 0;
};

// The report's bytes live in the file system under its temporary name, so
// that a writer that writes by name (the NetCDF writer) finds them there.
class MemoryOutput final : public OutputFile {
  public:
    MemoryOutput(MemoryFileSystem& files, std::string temporary, std::string target)
        : files_(files), temporary_(std::move(temporary)), target_(std::move(target)) {
        // Creating the empty entry reserves the name, so a second output for the same target gets
        // the next number, "r.tmp1" after "r.tmp0".
        files_.files[temporary_];
    }
    ~MemoryOutput() override {
        // After a replace the bytes live under the target, so only an unreplaced temporary is
        // erased. A kept copy that was never restored is dropped here too.
        if (!replaced_) files_.files.erase(temporary_);
        if (!kept_.empty()) files_.files.erase(kept_);
    }
    MemoryOutput(const MemoryOutput&) = delete;
    MemoryOutput& operator=(const MemoryOutput&) = delete;

    bool write(const char* bytes, std::size_t size, FileError& error) override {
        // Fails with ENOENT when the temporary entry has been removed from the map.
        if (closed_ || replaced_) return fail(error, EBADF);
        const auto file = files_.files.find(temporary_);
        if (file == files_.files.end()) return fail(error, ENOENT);
        file->second.append(bytes, size);
        return true;
    }
    // Short-circuits: replaceTarget runs only when close succeeded.
    bool commit(FileError& error) override { return close(error) && replaceTarget(error); }
    bool close(FileError& error) override {
        // Closing twice succeeds; close fails only after the target was replaced.
        if (replaced_) return fail(error, EBADF);
        closed_ = true;
        return true;
    }
    bool replaceTarget(FileError& error) override {
        if (!closed_ || replaced_) return fail(error, EBADF);
        const auto file = files_.files.find(temporary_);
        if (file == files_.files.end()) return fail(error, ENOENT);
        // The bytes are moved out before the entry is erased. Assigning them to the target
        // overwrites an existing target, as a rename over it would.
        std::string bytes = std::move(file->second);
        files_.files.erase(file);
        files_.files[target_] = std::move(bytes);
        replaced_ = true;
        return true;
    }
    bool keepOldTarget(FileError& error) override {
        // Allowed once per output, and only before replaceTarget.
        if (replaced_ || !kept_.empty()) return fail(error, EBADF);
        const auto old = files_.files.find(target_);
        hadOld_ = old != files_.files.end();
        // With no old target nothing is kept. hadOld_ then makes restoreOldTarget remove the new
        // report instead.
        if (!hadOld_) return true;
        // A copy, not a rename: target "r.nc" is also stored as "r.nc.old0", and the target stays
        // until replaceTarget overwrites it.
        kept_ = files_.unusedName(target_ + ".old");
        files_.files[kept_] = old->second;
        return true;
    }
    bool restoreOldTarget(FileError& error) override {
        if (!replaced_) return fail(error, EBADF);
        if (hadOld_) {
            const auto kept = files_.files.find(kept_);
            if (kept == files_.files.end()) return fail(error, ENOENT);
            files_.files[target_] = std::move(kept->second);
            files_.files.erase(kept);
            // The kept entry has already been erased, so the destructor has nothing left to
            // remove.
            kept_.clear();
        } else {
            // Removing the new report leaves the path absent, as it was before the replace.
            files_.files.erase(target_);
        }
        return true;
    }
    bool hadOldTarget() const override { return hadOld_; }
    const std::string& temporaryPath() const override { return temporary_; }
    const std::string& targetPath() const override { return target_; }

  private:
    static bool fail(FileError& error, int code) {
        error = FileError{code};
        return false;
    }
    MemoryFileSystem& files_;
    std::string temporary_;
    std::string target_;
    std::string kept_;
    bool closed_ = false;
    bool replaced_ = false;
    bool hadOld_ = false;
};

} // namespace

std::unique_ptr<InputFile> MemoryFileSystem::openForReading(const std::string& path,
                                                            FileError& error) {
    const auto file = files.find(path);
    if (file == files.end()) {
        error = FileError{ENOENT};
        return nullptr;
    }
    return std::make_unique<MemoryInput>(file->second);
}

std::unique_ptr<OutputFile> MemoryFileSystem::createReplacement(const std::string& target,
                                                                FileError&) {
    // Creation cannot fail here, so `error` is never set.
    return std::make_unique<MemoryOutput>(*this, unusedName(target + ".tmp"), target);
}

bool MemoryFileSystem::syncFiles(std::span<const std::string> paths, FileError& error) {
    for (const std::string& path : paths) {
        // The first path with no entry stops the check.
        if (files.count(path) == 0) {
            error = FileError{ENOENT};
            return false;
        }
    }
    return true;
}

bool MemoryFileSystem::syncFolder(const std::string&, FileError&) {
    return true;
}

std::string MemoryFileSystem::unusedName(const std::string& stem) {
    // Counts up from 0 until a name is free: with "a.tmp0" taken, stem "a.tmp" gives "a.tmp1".
    for (unsigned n = 0;; ++n) {
        std::string name = stem + std::to_string(n);
        if (files.count(name) == 0) return name;
    }
}

} // namespace xelo
