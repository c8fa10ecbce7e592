/*
 * Names, parses and clears the temporary files that reports are written to. temporaryNameFor puts
 * the writer's pid into the name, and temporaryOwner reads it back; removeStaleTemporaries and
 * removeTemporariesOf use it to decide whose a folder entry is. RememberedTemporary links each
 * temporary into a global doubly linked list. The list is changed only inside a SignalsHeld scope,
 * so removeRememberedTemporaries in a signal handler always walks a whole list.
 */
#include "core/temporary_files.h"

#include "core/paths.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <set>

#if defined(_WIN32)
#include <cstdio>
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace xelo {
namespace {

constexpr std::string_view kMark = ".xelo-";
constexpr std::string_view kEnding = ".tmp";

} // namespace

// Example: pid 42, attempt 3 give the suffix ".xelo-42-3.tmp" (14 bytes), and an own name of 250
// bytes is cut to 241 so the entry is 255. A suffix of 255 bytes or more leaves the own name
// empty.
std::string temporaryNameFor(const std::string& target, long pid, int attempt) {
    const std::string suffix = std::string(kMark) + std::to_string(pid) + "-" +
                               std::to_string(attempt) + std::string(kEnding);
    const std::string_view folder = folderOf(target);
    std::string_view own = fileNameOnly(target);
    // A report whose own name is legal keeps a legal temporary name: its
    // name gives way to the suffix.
    if (own.size() + suffix.size() > kLongestEntryName)
        own = own.substr(0,
                         kLongestEntryName > suffix.size() ? kLongestEntryName - suffix.size() : 0);
    std::string name(folder);
    name.append(own).append(suffix);
    return name;
}

// Example: "r.nc.xelo-42-3.tmp" loses ".tmp", the last ".xelo-" leaves "42-3", and 42 is returned.
// Because the last mark is taken, a report name that itself holds ".xelo-" still parses.
std::optional<long> temporaryOwner(std::string_view name) {
    if (!name.ends_with(kEnding)) return std::nullopt;
    name.remove_suffix(kEnding.size());
    const auto mark = name.rfind(kMark);
    if (mark == std::string_view::npos) return std::nullopt;
    const std::string_view numbers = name.substr(mark + kMark.size());
    const auto dash = numbers.find('-');
    // Both numbers need at least one character, so "7-" and "-3" are rejected.
    if (dash == std::string_view::npos || dash == 0 || dash + 1 == numbers.size())
        return std::nullopt;
    long pid = 0;
    int attempt = 0;
    const char* first = numbers.data();
    const auto p = std::from_chars(first, first + dash, pid);
    const auto a = std::from_chars(first + dash + 1, first + numbers.size(), attempt);
    // Each number must fill its whole span, so "42x-3" and "42-3a" are rejected; a pid of 0 or
    // below and a negative attempt are never accepted.
    if (p.ec != std::errc() || p.ptr != first + dash || a.ec != std::errc() ||
        a.ptr != first + numbers.size() || pid <= 0 || attempt < 0)
        return std::nullopt;
    return pid;
}

// The remembered temporaries: a list whose changes are made with the
// stopping signals held, so that a handler always walks a whole list.
struct RememberedTemporary::Node {
    char* path;
    Node* previous;
    Node* next;
};

namespace {
// Head of the list; volatile so a handler reads its current value from memory.
RememberedTemporary::Node* volatile gFirst = nullptr;
} // namespace

// The path is copied into a plain char buffer so the handler needs no std::string. The node is
// allocated before the signals are held; only the pointer changes run with them held.
RememberedTemporary::RememberedTemporary(const std::string& path)
    : node_(new Node{new char[path.size() + 1], nullptr, nullptr}) {
    std::memcpy(node_->path, path.c_str(), path.size() + 1);
    const SignalsHeld held;
    node_->next = gFirst;
    if (gFirst) gFirst->previous = node_;
    gFirst = node_;
}

RememberedTemporary::~RememberedTemporary() {
    forget();
}

// Unlinks with the signals held, then frees outside: once unlinked, no handler can reach the node.
// A second call finds node_ null and does nothing.
void RememberedTemporary::forget() {
    if (!node_) return;
    {
        const SignalsHeld held;
        if (node_->previous)
            node_->previous->next = node_->next;
        else
            gFirst = node_->next;
        if (node_->next) node_->next->previous = node_->previous;
    }
    delete[] node_->path;
    delete node_;
    node_ = nullptr;
}

#if defined(_WIN32)

// On Windows nothing is masked: SignalsHeld does nothing here, and the handler walks the list as
// it stands.
void removeRememberedTemporaries() {
    for (auto* node = gFirst; node; node = node->next)
        std::remove(node->path);
}
SignalsHeld::SignalsHeld() : saved_{} {}
SignalsHeld::~SignalsHeld() = default;
void SignalsHeld::releaseAfterFork() {}
namespace {

// Removes the temporaries in `folder` whose owner `dead` says is gone.
template <class Dead> void removeTemporaries(const std::string& folder, Dead dead) {
    std::string pattern = folder.empty() ? std::string(".") : folder;
    if (pattern.back() != '\\' && pattern.back() != '/') pattern += '\\';
    const std::string prefix = pattern;
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA((pattern + "*.tmp").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        // Folders, reparse points and read-only entries are left alone.
        if (entry.dwFileAttributes &
            (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_READONLY))
            continue;
        const auto owner = temporaryOwner(entry.cFileName);
        if (owner && dead(*owner)) DeleteFileA((prefix + entry.cFileName).c_str());
    } while (FindNextFileA(find, &entry));
    FindClose(find);
}

} // namespace

void removeStaleTemporaries(const std::string& folder) {
    static SRWLOCK lock = SRWLOCK_INIT;
    static std::set<std::string> done;
    AcquireSRWLockExclusive(&lock);
    // Each folder is cleared once per process, with "" and "." as one entry. The lock guards only
    // the set, so the removal runs outside it.
    const bool first = done.insert(folder.empty() ? "." : folder).second;
    ReleaseSRWLockExclusive(&lock);
    if (!first) return;
    removeTemporaries(folder, [](long pid) {
        // The process's own temporaries are never stale.
        if (pid <= 0 || static_cast<DWORD>(pid) == GetCurrentProcessId()) return false;
        HANDLE process =
            OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
        // No such process; one we may not look at is not known to be gone.
        if (!process) return GetLastError() == ERROR_INVALID_PARAMETER;
        DWORD code = 0;
        const bool ended = GetExitCodeProcess(process, &code) && code != STILL_ACTIVE;
        CloseHandle(process);
        return ended;
    });
}

void removeTemporariesOf(const std::string& folder, long pid) {
    removeTemporaries(folder, [pid](long owner) { return owner == pid; });
}

#else

void removeRememberedTemporaries() {
    for (auto* node = gFirst; node; node = node->next)
        ::unlink(node->path);
}

// Blocks the stopping signals and keeps the previous mask in saved_, a byte buffer that lets the
// header do without <csignal>. The static_assert checks that the mask fits.
SignalsHeld::SignalsHeld() : saved_{} {
    static_assert(sizeof(sigset_t) <= 128);
    sigset_t stopping;
    sigemptyset(&stopping);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
        sigaddset(&stopping, signal);
    sigprocmask(SIG_BLOCK, &stopping, reinterpret_cast<sigset_t*>(saved_));
}

SignalsHeld::~SignalsHeld() {
    sigprocmask(SIG_SETMASK, reinterpret_cast<const sigset_t*>(saved_), nullptr);
}

// A forked child starts with the parent's mask, so signals held at the fork stay blocked in it
// until this unblocks them.
void SignalsHeld::releaseAfterFork() {
    sigset_t stopping;
    sigemptyset(&stopping);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
        sigaddset(&stopping, signal);
    sigprocmask(SIG_UNBLOCK, &stopping, nullptr);
}

namespace {

// A process that has ended but was not yet waited for (an orphan whose new
// parent does not wait) writes nothing any more.
bool isZombie(long pid) {
#if defined(__linux__)
    // Example: for "123 (a) b) Z 1" the state is read two bytes after the last ')', so a name
    // holding ')' or spaces does not shift it.
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
    std::FILE* file = std::fopen(path, "re");
    // An unreadable stat file counts as a live process, so its temporaries stay.
    if (!file) return false;
    char text[512] = {};
    const std::size_t size = std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    // "pid (name) S ...": the state follows the name's last parenthesis.
    const std::string_view stat(text, size);
    const auto close = stat.rfind(')');
    return close != std::string_view::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
#else
    (void)pid;
    return false;
#endif
}

// Removes the temporaries in `folder` whose owner `dead` says is gone.
template <class Dead> void removeTemporaries(const std::string& folder, Dead dead) {
    const std::string path = folder.empty() ? "." : folder;
    // The folder is opened once, and entries are checked and removed relative to its descriptor,
    // so every step sees the same folder.
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const auto owner = temporaryOwner(entry->d_name);
        if (!owner || !dead(*owner)) continue;
        struct stat info {};
        // Only a regular file of this user: another's is not ours to remove.
        if (::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(info.st_mode) || info.st_uid != ::geteuid())
            continue;
        ::unlinkat(fd, entry->d_name, 0);
    }
    ::closedir(dir);
}

} // namespace

void removeStaleTemporaries(const std::string& folder) {
    static std::mutex lock;
    static std::set<std::string> done;
    {
        const std::lock_guard guard(lock);
        if (!done.insert(folder.empty() ? "." : folder).second) return;
    }
    removeTemporaries(folder, [](long pid) {
        if (pid == static_cast<long>(::getpid())) return false;
        // Signal 0 only tests the pid: ESRCH means gone, and any other failure, such as EPERM for
        // another user's process, counts as alive.
        if (::kill(static_cast<pid_t>(pid), 0) != 0) return errno == ESRCH;
        // A pid that still exists is stale only as a zombie, and outside Linux never.
        return isZombie(pid);
    });
}

void removeTemporariesOf(const std::string& folder, long pid) {
    removeTemporaries(folder, [pid](long owner) { return owner == pid; });
}

#endif

} // namespace xelo
