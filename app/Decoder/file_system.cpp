/*
 * Gives the driver real files through the FileSystem interface, with one set of descriptor helpers
 * for Windows and one for POSIX. Reads loop until the buffer is full or the file ends. A report is
 * written to a temporary file created exclusively beside its target; commit flushes it to disk,
 * closes it and renames it over the target. Any output or reserved path destroyed uncommitted
 * removes its temporary file. A ReplacementPath reserves an empty temporary, closes it, and
 * reopens it by name at commit so that it can be flushed.
 */
#include "Decoder/file_system.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

#if defined(_WIN32)
#include <io.h>
#include <process.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace xelo {
namespace {

#if defined(_WIN32)
int openRead(const char* path) {
    return _open(path, _O_RDONLY | _O_BINARY);
}
int createExclusive(const char* path) {
    return _open(path, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
}
int openForFlush(const char* path) {
    return _open(path, _O_RDWR | _O_BINARY);
}
long long readSome(int fd, std::uint8_t* buffer, std::size_t size) {
    return _read(fd, buffer, static_cast<unsigned>(size));
}
long long writeSome(int fd, const char* bytes, std::size_t size) {
    return _write(fd, bytes, static_cast<unsigned>(size));
}
bool flushToDisk(int fd) {
    return _commit(fd) == 0;
}
int closeFile(int fd) {
    return _close(fd);
}
bool isRegular(int fd) {
    struct _stat64 info {};
    return _fstat64(fd, &info) == 0 && (info.st_mode & _S_IFMT) == _S_IFREG;
}
// MOVEFILE_REPLACE_EXISTING lets the rename overwrite an existing report, and
// MOVEFILE_WRITE_THROUGH makes it return only once the move is done.
bool replaceFile(const std::string& from, const std::string& to) {
    return MoveFileExA(from.c_str(), to.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}
void removeFile(const std::string& path) {
    DeleteFileA(path.c_str());
}
int processId() {
    return _getpid();
}
#else
int openRead(const char* path) {
    return ::open(path, O_RDONLY | O_CLOEXEC);
}
int createExclusive(const char* path) {
    return ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}
int openForFlush(const char* path) {
    return ::open(path, O_RDWR | O_CLOEXEC);
}
long long readSome(int fd, std::uint8_t* buffer, std::size_t size) {
    return ::read(fd, buffer, size);
}
long long writeSome(int fd, const char* bytes, std::size_t size) {
    return ::write(fd, bytes, size);
}
bool flushToDisk(int fd) {
    return ::fsync(fd) == 0;
}
int closeFile(int fd) {
    return ::close(fd);
}
bool isRegular(int fd) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}
// On POSIX, rename replaces an existing target in one step.
bool replaceFile(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0;
}
void removeFile(const std::string& path) {
    ::unlink(path.c_str());
}
int processId() {
    return static_cast<int>(::getpid());
}
#endif

// Creates a new file beside `target` under a name no other file has; its
// descriptor goes to `fd`. Empty when none can be created.
std::string createTemporary(const std::string& target, int& fd) {
    // Tries names like "out/b.csv.4321-0.tmp", then "-1" and so on, up to 100 attempts, with 4321
    // being the process id. An existing name moves on to the next attempt; any other error ends
    // the search with an empty result.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string temporary =
            target + "." + std::to_string(processId()) + "-" + std::to_string(attempt) + ".tmp";
        fd = createExclusive(temporary.c_str());
        if (fd >= 0) return temporary;
        if (errno != EEXIST) return {};
    }
    return {};
}

// Flushes `fd` to disk, closes it and renames `temporary` over `target`.
bool flushAndReplace(int fd, const std::string& temporary, const std::string& target) {
    // The descriptor is closed even when flushing fails, so it never leaks. The rename happens
    // only if both the flush and the close succeeded.
    const bool flushed = flushToDisk(fd);
    const bool closed = closeFile(fd) == 0;
    return flushed && closed && replaceFile(temporary, target);
}

class RealInput final : public InputFile {
  public:
    explicit RealInput(int fd) : fd_(fd) {}
    ~RealInput() override { closeFile(fd_); }
    // A single read may return fewer bytes than asked, so it loops. It stops at end of file or
    // once capacity is filled; a larger file is cut at capacity.
    std::int64_t read(std::uint8_t* buffer, std::size_t capacity) override {
        std::size_t total = 0;
        while (total < capacity) {
            const long long n = readSome(fd_, buffer + total, capacity - total);
            // An interrupted read is retried. Any other error returns -1, dropping the count of
            // bytes already read.
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return -1;
            if (n == 0) break;
            total += static_cast<std::size_t>(n);
        }
        return static_cast<std::int64_t>(total);
    }

  private:
    int fd_;
};

class RealOutput final : public OutputFile {
  public:
    RealOutput(int fd, std::string temporary, std::string target)
        : fd_(fd), temporary_(std::move(temporary)), target_(std::move(target)) {}
    ~RealOutput() override {
        if (fd_ >= 0) closeFile(fd_);
        // Also runs after a failed commit, so a temporary that was not renamed is removed.
        if (!committed_) removeFile(temporary_);
    }
    bool write(const char* bytes, std::size_t size) override {
        while (size > 0) {
            const long long n = writeSome(fd_, bytes, size);
            if (n < 0 && errno == EINTR) continue;
            // A write that makes no progress counts as failure, which also keeps the loop from
            // spinning.
            if (n <= 0) return false;
            bytes += n;
            size -= static_cast<std::size_t>(n);
        }
        return true;
    }
    bool commit() override {
        // fd_ is cleared first because flushAndReplace closes the descriptor whatever happens. The
        // destructor must not close it a second time.
        const int fd = fd_;
        fd_ = -1;
        committed_ = flushAndReplace(fd, temporary_, target_);
        return committed_;
    }

  private:
    int fd_;
    std::string temporary_;
    std::string target_;
    bool committed_ = false;
};

class RealReplacementPath final : public ReplacementPath {
  public:
    RealReplacementPath(std::string temporary, std::string target)
        : temporary_(std::move(temporary)), target_(std::move(target)) {}
    ~RealReplacementPath() override {
        if (!committed_) removeFile(temporary_);
    }
    const std::string& path() const override { return temporary_; }
    bool commit() override {
        // The writer wrote the file by name, so it is reopened to flush it. Anything that is not a
        // regular file is refused.
        const int fd = openForFlush(temporary_.c_str());
        if (fd < 0) return false;
        if (!isRegular(fd)) {
            closeFile(fd);
            return false;
        }
        committed_ = flushAndReplace(fd, temporary_, target_);
        return committed_;
    }

  private:
    std::string temporary_;
    std::string target_;
    bool committed_ = false;
};

class RealFileSystem final : public FileSystem {
  public:
    std::unique_ptr<InputFile> openForReading(const std::string& path) override {
        const int fd = openRead(path.c_str());
        if (fd < 0) return nullptr;
        // Directories and other non-regular paths are closed and reported as null, like paths that
        // cannot be opened.
        if (!isRegular(fd)) {
            closeFile(fd);
            return nullptr;
        }
        return std::make_unique<RealInput>(fd);
    }

    std::unique_ptr<OutputFile> createReplacement(const std::string& target) override {
        int fd = -1;
        std::string temporary = createTemporary(target, fd);
        if (temporary.empty()) return nullptr;
        return std::make_unique<RealOutput>(fd, std::move(temporary), target);
    }

    std::unique_ptr<ReplacementPath> createReplacementPath(const std::string& target) override {
        int fd = -1;
        std::string temporary = createTemporary(target, fd);
        if (temporary.empty()) return nullptr;
        // Only the name is reserved; the writer opens it later. If closing fails, the reserved
        // file is removed and null is returned.
        if (closeFile(fd) != 0) {
            removeFile(temporary);
            return nullptr;
        }
        return std::make_unique<RealReplacementPath>(std::move(temporary), target);
    }
};

} // namespace

FileSystem& realFileSystem() {
    // One shared instance, built on first use.
    static RealFileSystem fileSystem;
    return fileSystem;
}

} // namespace xelo
