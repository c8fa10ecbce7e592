/*
 * Implements the file layer on the platform's own calls. It reads a data file into a buffer. It
 * writes a report into an exclusive temporary file, which reaches its target only by rename. A
 * RealOutput is written, then either committed (flush, close, rename) or closed and later brought
 * to disk through syncFiles before replaceTarget renames it. Around the rename, keepOldTarget
 * saves a second name for the old target and restoreOldTarget puts it back, so a group of reports
 * can be undone. Temporaries stay remembered until they replace their target, and the destructor
 * deletes any temporary or kept copy still left.
 */
#include "core/file_system.h"

#include "core/paths.h"
#include "core/temporary_files.h"
#include "writers/memory_pages.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <vector>

#if defined(_WIN32)
#include <io.h>
#include <process.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace xelo {

// Code zero gives an empty reason. The program's own codes are matched before std::strerror turns
// the rest, taken as errno values, into the system's text.
std::string FileError::reason() const {
    if (code == 0) return {};
    if (code == kNotRegularFile) return "Not a regular file";
    if (code == kCannotKeep) return "The old report cannot be kept";
    if (code == kOldReportKept) return "Its old report is kept";
    if (code == kNoneReplaced) return "Not written";
    return std::strerror(code);
}

// These are the errno values that say writing is refused, not that the disk is full or failed. The
// Windows mapping below turns access, sharing and lock violations into EACCES, so they count here
// too.
bool FileError::writeRefused() const {
    return code == EACCES || code == EPERM || code == EROFS;
}

namespace {

// A call that failed without setting errno still yields a non-zero error, EIO, so a failure never
// reads as code zero.
FileError lastError() {
    return FileError{errno != 0 ? errno : EIO};
}

#if defined(_WIN32)
int openRead(const char* path) {
    return _open(path, _O_RDONLY | _O_BINARY);
}
// With the exclusive flag, creation fails with EEXIST when the name is taken, and
// createReplacement answers that by trying the next name.
int createExclusive(const char* path) {
    return _open(path, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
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
// The size of the regular file open as `fd`; -1 for anything else.
long long regularFileSize(int fd) {
    struct _stat64 info {};
    if (_fstat64(fd, &info) != 0 || (info.st_mode & _S_IFMT) != _S_IFREG) return -1;
    return info.st_size;
}
// The errno value closest to the system's error code.
int errnoOf(DWORD code) {
    // Only the errors the file layer tells apart get their own errno value. Every other code
    // becomes EIO, for which reason() gives the generic I/O text.
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EACCES;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    default:
        return EIO;
    }
}
bool replaceFile(const std::string& from, const std::string& to, FileError& error) {
    // MOVEFILE_REPLACE_EXISTING lets the move overwrite an existing report. MOVEFILE_WRITE_THROUGH
    // returns only once the move is on disk, which is why syncDirectory below has nothing to do on
    // Windows.
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    error = FileError{errnoOf(GetLastError())};
    return false;
}
void removeFile(const std::string& path) {
    DeleteFileA(path.c_str());
}
int processId() {
    return _getpid();
}
bool isFolder(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}
bool removeTarget(const std::string& path, FileError& error) {
    if (DeleteFileA(path.c_str())) return true;
    error = FileError{errnoOf(GetLastError())};
    return false;
}
// A second name for `target` (a second link to it, or else a copy), so that
// it can be put back after a replacement; empty (and no error) when there
// is no target.
bool linkOldTarget(const std::string& target, std::string& kept, FileError& error) {
    // A target that does not exist is no error: the call succeeds with `kept` left empty, which
    // restoreOldTarget later reads as "remove the new report".
    if (GetFileAttributesA(target.c_str()) == INVALID_FILE_ATTRIBUTES) {
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return true;
        error = FileError{errnoOf(code)};
        return false;
    }
    // Suffixes 100 to 199 are used here and 0 to 99 by createReplacement, so a kept name and a
    // temporary of the same process never compete for a name. CopyFileA is told to fail on an
    // existing name, so both branches move on when the name exists and give up with EEXIST after
    // 100 tries.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = temporaryNameFor(target, processId(), 100 + attempt);
        if (CreateHardLinkA(name.c_str(), target.c_str(), nullptr) ||
            CopyFileA(target.c_str(), name.c_str(), TRUE)) {
            kept = std::move(name);
            return true;
        }
        const DWORD code = GetLastError();
        if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) {
            error = FileError{errnoOf(code)};
            return false;
        }
    }
    error = FileError{EEXIST};
    return false;
}
// A batch's reports are flushed as they are closed; the renames are written
// through. There is nothing left to sync.
constexpr bool kFlushOnClose = true;
bool syncAll(std::span<const std::string>, FileError&) {
    return true;
}
bool syncDirectory(const std::string&, FileError&) {
    return true;
}
#else
// Without O_NONBLOCK, opening a FIFO waits for a writer: a data file that
// is no regular file must be refused at once. A regular file's reads are
// the same either way; the flag is cleared anyway.
int openRead(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd >= 0) {
        // Clearing O_NONBLOCK makes the following reads block as usual. If F_GETFL fails, the
        // descriptor is returned still non-blocking.
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags != -1) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    return fd;
}
// The 0666 mode is narrowed by the process's umask, as for any file open() creates.
int createExclusive(const char* path) {
    return ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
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
// The size of the regular file open as `fd`; -1 for anything else.
long long regularFileSize(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return -1;
    return info.st_size;
}
bool replaceFile(const std::string& from, const std::string& to, FileError& error) {
    // On POSIX, std::rename replaces an existing target in one step. It fails across file systems,
    // so the temporary has to lie on the target's file system.
    if (std::rename(from.c_str(), to.c_str()) == 0) return true;
    error = lastError();
    return false;
}
void removeFile(const std::string& path) {
    ::unlink(path.c_str());
}
int processId() {
    return static_cast<int>(::getpid());
}
bool isFolder(const std::string& path) {
    struct stat info {};
    // lstat does not follow a symbolic link, so a link to a folder is not taken as a folder here.
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}
bool removeTarget(const std::string& path, FileError& error) {
    if (::unlink(path.c_str()) == 0) return true;
    error = lastError();
    return false;
}
// A second name for `target`, so that it can be put back after a
// replacement; empty (and no error) when there is no target.
bool linkOldTarget(const std::string& target, std::string& kept, FileError& error) {
    // A hard link shares the old report's data, so renaming the new report over the target leaves
    // the old content reachable under the kept name.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = temporaryNameFor(target, processId(), 100 + attempt);
        if (::link(target.c_str(), name.c_str()) == 0) {
            kept = std::move(name);
            return true;
        }
        // ENOENT from link() can mean either the target or the new name's folder is missing. Only
        // a target that lstat also cannot find counts as "no old report", which succeeds with
        // `kept` empty.
        if (errno == ENOENT) {
            struct stat info {};
            if (::lstat(target.c_str(), &info) != 0 && errno == ENOENT) return true;
            // lstat may have changed errno, so ENOENT is put back for the error built just below.
            errno = ENOENT;
        }
        if (errno != EEXIST) {
            error = lastError();
            return false;
        }
    }
    error = FileError{EEXIST};
    return false;
}
// On POSIX, close() does not flush; a report closed that way reaches the disk only through
// syncFiles. commit() flushes each report itself.
constexpr bool kFlushOnClose = false;
// An empty folder means the current directory. fsync on the directory's descriptor makes its
// entries durable, including a rename just done.
bool syncDirectory(const std::string& folder, FileError& error) {
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = lastError();
        return false;
    }
    const bool synced = ::fsync(fd) == 0;
    if (!synced) error = lastError();
    ::close(fd);
    return synced;
}
#if defined(__linux__)
// The folder of a path, "." for a bare name.
std::string folderOfPath(const std::string& path) {
    // For example, "a/b.csv" gives "a", "/b.csv" gives "/", and "b.csv" gives ".".
    const auto cut = path.find_last_of('/');
    if (cut == std::string::npos) return ".";
    return cut == 0 ? "/" : path.substr(0, cut);
}
// One syncfs() per file system: it writes back every dirty file of that
// file system in one pass and reports any write-back error not yet seen.
bool syncAll(std::span<const std::string> paths, FileError& error) {
    // This holds the devices already synced. For example, three reports in two folders of one disk
    // lead to a single syncfs call.
    std::vector<dev_t> done;
    for (const std::string& path : paths) {
        const int fd = ::open(folderOfPath(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct stat info {};
        if (fd < 0 || ::fstat(fd, &info) != 0) {
            error = lastError();
            if (fd >= 0) ::close(fd);
            return false;
        }
        bool ok = true;
        // The folder is opened for every path, even when its device is done, because its st_dev is
        // what tells whether it is.
        if (std::find(done.begin(), done.end(), info.st_dev) == done.end()) {
            ok = ::syncfs(fd) == 0;
            if (!ok) error = lastError();
            done.push_back(info.st_dev);
        }
        ::close(fd);
        if (!ok) return false;
    }
    return true;
}
#else
bool syncAll(std::span<const std::string> paths, FileError& error) {
    for (const std::string& path : paths) {
        // Without syncfs, each report is reopened read-only and fsynced on its own, and the first
        // failure ends the loop.
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || ::fsync(fd) != 0) {
            error = lastError();
            if (fd >= 0) ::close(fd);
            return false;
        }
        ::close(fd);
    }
    return true;
}
#endif
#endif

class RealInput final : public InputFile {
  public:
    RealInput(int fd, long long size) : fd_(fd), size_(size) {}
    ~RealInput() override { closeFile(fd_); }
    std::int64_t read(std::uint8_t* buffer, std::size_t capacity, FileError& error) override {
        // The pages the file's bytes will fill, mapped in one call rather
        // than one fault each (a file that grew since is read all the same).
        mapPagesForWriting(buffer, static_cast<std::size_t>(std::clamp<long long>(
                                       size_, 0, static_cast<long long>(capacity))));
        std::size_t total = 0;
        // Short reads are continued until the buffer is full or read() returns 0. A file larger
        // than `capacity` therefore yields exactly `capacity` bytes.
        while (total < capacity) {
            const long long n = readSome(fd_, buffer + total, capacity - total);
            // A read interrupted by a signal is simply repeated.
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                error = lastError();
                return -1;
            }
            if (n == 0) break;
            total += static_cast<std::size_t>(n);
        }
        return static_cast<std::int64_t>(total);
    }

  private:
    int fd_;
    long long size_; // when opened
};

class RealOutput final : public OutputFile {
  public:
    // remembered_ is built from temporary_, which is valid only because temporary_ is declared
    // before it.
    RealOutput(int fd, std::string temporary, std::string target)
        : fd_(fd), temporary_(std::move(temporary)), target_(std::move(target)),
          remembered_(temporary_) {}
    // A report that never replaced its target leaves no temporary behind. A kept copy of the old
    // target is deleted as well, so once the output is destroyed its old report cannot be
    // restored.
    ~RealOutput() override {
        if (fd_ >= 0) closeFile(fd_);
        if (!replaced_) removeFile(temporary_);
        remembered_.forget();
        if (!kept_.empty()) removeFile(kept_);
    }
    bool write(const char* bytes, std::size_t size, FileError& error) override {
        while (size > 0) {
            // errno is cleared so that lastError() reports this write's failure and not an older
            // one. A write of zero bytes is treated as a full disk.
            errno = 0;
            const long long n = writeSome(fd_, bytes, size);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                error = n == 0 ? FileError{ENOSPC} : lastError();
                return false;
            }
            bytes += n;
            size -= static_cast<std::size_t>(n);
        }
        return true;
    }
    // commit() flushes whatever kFlushOnClose says, and renames only once the data is on disk and
    // the descriptor is closed.
    bool commit(FileError& error) override {
        if (!finish(true, error)) return false;
        return replaceTarget(error);
    }
    bool close(FileError& error) override { return finish(kFlushOnClose, error); }
    bool replaceTarget(FileError& error) override {
        // The rename needs the descriptor already closed by commit() or close(), and it happens at
        // most once; otherwise the call fails with EBADF.
        if (fd_ >= 0 || replaced_) {
            error = FileError{EBADF};
            return false;
        }
        if (!replaceFile(temporary_, target_, error)) return false;
        replaced_ = true;
        // After the rename, the temporary name no longer exists, so it is forgotten and the
        // destructor leaves it alone.
        remembered_.forget();
        return true;
    }
    bool keepOldTarget(FileError& error) override {
        // A second call before the rename succeeds without linking again.
        if (replaced_ || keptAny_) return !replaced_;
        if (isFolder(target_)) {
            error = FileError{EISDIR}; // no report can replace a folder
            return false;
        }
        std::string kept;
        if (!linkOldTarget(target_, kept, error)) return false;
        keptAny_ = true;
        // `kept` stays empty when there was no old target. keptAny_ still records that the check
        // was done, which restoreOldTarget requires.
        if (!kept.empty()) {
            keptRemembered_ = std::make_unique<RememberedTemporary>(kept);
            kept_ = std::move(kept);
        }
        return true;
    }
    bool restoreOldTarget(FileError& error) override {
        if (!replaced_ || !keptAny_) {
            error = FileError{EBADF};
            return false;
        }
        if (kept_.empty()) {
            // There was no old report: the new one goes.
            if (!removeTarget(target_, error)) return false;
        } else {
            // The kept name is renamed back over the new report, so the old content returns under
            // the target's name.
            if (!replaceFile(kept_, target_, error)) return false;
            kept_.clear();
        }
        keptRemembered_.reset();
        return true;
    }
    bool hadOldTarget() const override { return keptAny_ && !kept_.empty(); }
    const std::string& temporaryPath() const override { return temporary_; }
    const std::string& targetPath() const override { return target_; }

  private:
    // The descriptor is closed and set to -1 even when the flush or the close fails, so an output
    // finishes at most once and a second attempt gets EBADF. When both fail, the flush's error is
    // the one kept.
    bool finish(bool flush, FileError& error) {
        if (fd_ < 0) {
            error = FileError{EBADF};
            return false;
        }
        const bool flushed = !flush || flushToDisk(fd_);
        if (!flushed) error = lastError();
        const bool closed = closeFile(fd_) == 0;
        if (flushed && !closed) error = lastError();
        fd_ = -1;
        return flushed && closed;
    }

    int fd_;
    std::string temporary_;
    std::string target_;
    RememberedTemporary remembered_;
    bool replaced_ = false;
    // The old target's second name (keepOldTarget), while it is kept.
    bool keptAny_ = false;
    std::string kept_;
    std::unique_ptr<RememberedTemporary> keptRemembered_;
};

class RealFileSystem final : public FileSystem {
  public:
    std::unique_ptr<InputFile> openForReading(const std::string& path, FileError& error) override {
        const int fd = openRead(path.c_str());
        if (fd < 0) {
            error = lastError();
            return nullptr;
        }
        // A folder, device or FIFO opens but is refused here with kNotRegularFile, so only regular
        // files reach read().
        const long long size = regularFileSize(fd);
        if (size < 0) {
            closeFile(fd);
            error = FileError{FileError::kNotRegularFile};
            return nullptr;
        }
        return std::make_unique<RealInput>(fd, size);
    }

    std::unique_ptr<OutputFile> createReplacement(const std::string& target,
                                                  FileError& error) override {
        // Stale temporaries in the target's folder are cleared before each new report is created.
        removeStaleTemporaries(std::string(folderOf(target)));
        // Names for attempts 0 to 99 are tried in turn. A name in use moves on to the next one,
        // and any other failure ends the search.
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string temporary = temporaryNameFor(target, processId(), attempt);
            // Created and remembered as one step: a signal finds it listed.
            const SignalsHeld held;
            const int fd = createExclusive(temporary.c_str());
            // RealOutput's constructor remembers the temporary while `held` still holds signals,
            // since `held` lasts to the end of this iteration.
            if (fd >= 0) return std::make_unique<RealOutput>(fd, temporary, target);
            if (errno != EEXIST) {
                error = lastError();
                return nullptr;
            }
        }
        error = FileError{EEXIST};
        return nullptr;
    }

    bool syncFiles(std::span<const std::string> paths, FileError& error) override {
        return syncAll(paths, error);
    }
    bool syncFolder(const std::string& folder, FileError& error) override {
        return syncDirectory(folder, error);
    }
};

} // namespace

FileSystem& realFileSystem() {
    // One instance serves the whole program, built on the first call.
    static RealFileSystem fileSystem;
    return fileSystem;
}

} // namespace xelo
