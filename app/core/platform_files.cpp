/*
 * Puts the file-system and loader services behind one set of functions, with a Win32 branch using
 * the ANSI calls and a POSIX branch chosen at compile time, sharing joinPath and nameEndsWith. The
 * listings come back sorted by byte order of the name. On POSIX, folders are opened as descriptors
 * and their entries are looked at relative to them, and openFolderAt with listFolderAt lets a
 * caller walk down a tree one descriptor at a time. Failed path queries give an empty string, or
 * the path as given, and library loading can report the loader's reason through an optional
 * string.
 */
#include "core/platform_files.h"

#include "core/paths.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace xelo {

#if defined(_WIN32)
static constexpr char kSeparator = '\\';
#else
static constexpr char kSeparator = '/';
#endif

std::string joinPath(const std::string& folder, const std::string& name) {
    // An empty folder gives "./name" (".\\name" on Windows), so the result is never a bare name;
    // joinPath("", "a.csv") is "./a.csv".
    if (folder.empty()) return std::string(".") + kSeparator + name;
    const char last = folder.back();
    // '/' is tested as well as kSeparator, so on Windows "data/" plus "x" gives "data/x" with no
    // doubled separator.
    if (last == '/' || last == kSeparator) return folder + name;
    return folder + kSeparator + name;
}

bool nameEndsWith(std::string_view name, std::string_view suffix, bool ignoreCase) {
    // A suffix longer than the name never matches; an empty suffix matches every name.
    if (name.size() < suffix.size()) return false;
    const std::string_view tail = name.substr(name.size() - suffix.size());
    if (!ignoreCase) return tail == suffix;
    // Only ASCII A to Z are lowered; other bytes, including those of multibyte names, must match
    // exactly.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < tail.size(); ++i)
        if (lower(tail[i]) != lower(suffix[i])) return false;
    return true;
}

#if defined(_WIN32)

std::vector<std::string> listFilesWithSuffix(const std::string& folder, const std::string& suffix) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA entry;
    // The system filters by the pattern, and each match is then checked again with nameEndsWith,
    // which ignores case on Windows by default.
    HANDLE find = FindFirstFileA(joinPath(folder, "*" + suffix).c_str(), &entry);
    // A folder that cannot be read and a folder with no matches both give an empty list.
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
            nameEndsWith(entry.cFileName, suffix))
            names.emplace_back(entry.cFileName);
    } while (FindNextFileA(find, &entry));
    FindClose(find);
    std::sort(names.begin(), names.end());
    return names;
}

bool fileExists(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool folderExists(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool pathExists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Access 0 with every share mode opens only the metadata, without conflicting with others that
// have the file open.
std::optional<FileIdentity> regularFileIdentity(const std::string& path) {
    HANDLE file =
        CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known =
        GetFileInformationByHandle(file, &info) && GetFileType(file) == FILE_TYPE_DISK;
    CloseHandle(file);
    if (!known || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return std::nullopt;
    // The 64-bit index is rebuilt from its halves: high 1 and low 2 give 0x100000002.
    return FileIdentity{info.dwVolumeSerialNumber,
                        (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) |
                            info.nFileIndexLow};
}

std::optional<std::vector<FolderEntry>> listFolder(const std::string& folder, int& error) {
    auto entries = listFolder(folder);
    // Every failure is reported as EACCES, whatever the system's cause.
    if (!entries) error = EACCES;
    return entries;
}

std::optional<std::vector<FolderEntry>> listFolder(const std::string& folder) {
    std::vector<FolderEntry> entries;
    WIN32_FIND_DATAA entry;
    HANDLE find = FindFirstFileA(joinPath(folder, "*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) {
        // ERROR_FILE_NOT_FOUND is taken as a folder with no entries; other failures mean the
        // folder could not be read.
        if (GetLastError() == ERROR_FILE_NOT_FOUND) return entries;
        return std::nullopt;
    }
    do {
        const std::string name = entry.cFileName;
        if (name == "." || name == "..") continue;
        const bool isFolder = entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
        // Folders that are reparse points, such as junctions and links to folders, are left out so
        // that a walk down the tree never loops; other entries, reparse points or not, count as
        // files.
        if (isFolder && (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) continue;
        entries.push_back({name, isFolder});
    } while (FindNextFileA(find, &entry));
    FindClose(find);
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    return entries;
}

std::string executablePath() {
    char path[MAX_PATH * 4];
    const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    // A result equal to the buffer size means the name was cut short, so nothing is returned
    // rather than a wrong path.
    if (n == 0 || n >= sizeof path) return {};
    return std::string(path, n);
}

std::string executableFolder() {
    const std::string path = executablePath();
    return std::string(folderOf(path));
}

std::string currentFolder() {
    char path[MAX_PATH * 4];
    const DWORD n = GetCurrentDirectoryA(sizeof path, path);
    if (n == 0 || n >= sizeof path) return {};
    std::string folder(path, n);
    // A drive's root such as "C:\\" already ends in a separator and gets no second one.
    if (folder.back() != '\\' && folder.back() != '/') folder += kSeparator;
    return folder;
}

std::string absolutePath(const std::string& path) {
    char full[MAX_PATH * 4];
    // GetFullPathNameA only joins the name to the current folder and normalizes it; links are not
    // resolved on this branch.
    const DWORD n = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    if (n == 0 || n >= sizeof full) return path;
    return std::string(full, n);
}

std::optional<FileDate> fileModificationDate(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    FILETIME local;
    SYSTEMTIME time;
    // The last write time is in UTC; it is turned into local time before it is split into year,
    // month and day.
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) ||
        !FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) ||
        !FileTimeToSystemTime(&local, &time))
        return {};
    return FileDate{time.wYear, time.wMonth, time.wDay};
}

namespace {
// The system's text for an error code, without its final line break.
std::string systemMessage(DWORD code) {
    char text[512] = {};
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, text, sizeof text, nullptr);
    std::string message(text, n);
    // Trailing line breaks, spaces and periods are stripped so that the text can sit inside a
    // sentence; when no text is found, "error N" is returned instead.
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                message.back() == ' ' || message.back() == '.'))
        message.pop_back();
    return message.empty() ? "error " + std::to_string(code) : message;
}
} // namespace

void* loadDynamicLibrary(const std::string& path, std::string* why) {
    // The full path, so that the system's search order never picks another
    // file of the same name; the library's own folder serves its imports.
    char full[MAX_PATH * 4];
    const DWORD n = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    // A result as large as the buffer means the full name did not fit.
    if (n == 0 || n >= sizeof full) {
        if (why) *why = "The file name is too long";
        return nullptr;
    }
    HMODULE module = LoadLibraryExA(full, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module && why) *why = systemMessage(GetLastError());
    // Null when loading failed; `why` has then been filled in, if it was given.
    return reinterpret_cast<void*>(module);
}

void* findLibrarySymbol(void* handle, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}

#else

std::vector<std::string> listFilesWithSuffix(const std::string& folder, const std::string& suffix) {
    std::vector<std::string> names;
    // An empty folder means the current directory.
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return names;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        // Each name is looked at through joinPath, so only regular files count, links followed; a
        // link to a regular file is listed.
        if (nameEndsWith(name, suffix) && fileExists(joinPath(folder, name))) names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

bool fileExists(const std::string& path) {
    struct stat info {};
    // stat follows links, so a link counts as what it points to, and a dangling link is not a
    // file.
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool folderExists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool pathExists(const std::string& path) {
    struct stat info {};
    // lstat does not follow links, so a dangling link still counts as existing.
    return lstat(path.c_str(), &info) == 0;
}

std::optional<FileIdentity> regularFileIdentity(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                        static_cast<std::uint64_t>(info.st_ino)};
}

std::optional<std::vector<FolderEntry>> listFolder(const std::string& folder) {
    int error = 0;
    return listFolder(folder, error);
}

std::optional<std::vector<FolderEntry>> listFolder(const std::string& folder, int& error) {
    // O_DIRECTORY makes this fail for anything but a folder. Unlike openFolderAt there is no
    // O_NOFOLLOW, so the starting folder may be reached through a link.
    const int fd = ::open(folder.empty() ? "." : folder.c_str(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = errno;
        return std::nullopt;
    }
    auto entries = listFolderAt(fd, error);
    ::close(fd);
    return entries;
}

int openFolderAt(int parent, const std::string& name, int& error) {
    // O_NOFOLLOW makes a final symbolic link fail instead of being followed, so a walk never
    // leaves the tree through one.
    const int fd = ::openat(parent, name.empty() ? "." : name.c_str(),
                            O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) error = errno;
    return fd;
}

std::optional<std::vector<FolderEntry>> listFolderAt(int folder, int& error) {
    // The listing reads through its own descriptor, leaving `folder` as it was.
    const int own = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = own < 0 ? nullptr : ::fdopendir(own);
    if (!dir) {
        error = errno;
        // When fdopendir fails, `own` is still open and must be closed here; once it has
        // succeeded, closedir closes it.
        if (own >= 0) ::close(own);
        return std::nullopt;
    }
    std::vector<FolderEntry> entries;
    // readdir reports an error only through errno with a null result, so errno is cleared before
    // the loop and after each entry, as fstatat may set it.
    errno = 0;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat info {};
        // Flags 0 follow links: a link to a regular file is listed as a file. An entry that
        // vanished between readdir and fstatat is skipped.
        if (::fstatat(folder, name.c_str(), &info, 0) != 0) {
            // An entry that cannot be looked at because the folder may not
            // be searched: the folder's failure, not a missing file.
            if (errno == EACCES) {
                error = errno;
                closedir(dir);
                return std::nullopt;
            }
            errno = 0;
            continue;
        }
        if (S_ISREG(info.st_mode)) {
            entries.push_back({name, false});
        } else if (S_ISDIR(info.st_mode)) {
            struct stat link {};
            // The second look does not follow links, so only a real folder is kept; sockets,
            // devices and links to folders are all left out.
            if (::fstatat(folder, name.c_str(), &link, AT_SYMLINK_NOFOLLOW) == 0 &&
                !S_ISLNK(link.st_mode))
                entries.push_back({name, true});
        }
        errno = 0;
    }
    // A nonzero errno here means readdir itself failed, so the partial listing is dropped.
    if (errno != 0) {
        error = errno;
        closedir(dir);
        return std::nullopt;
    }
    closedir(dir);
    std::sort(entries.begin(), entries.end(),
              [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
    return entries;
}

std::string executablePath() {
    char path[4096];
    // readlink writes no terminating zero, and a result that fills the buffer may be cut short, so
    // it is refused.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof path) return {};
    return std::string(path, static_cast<size_t>(n));
}

std::string executableFolder() {
    const std::string path = executablePath();
    return std::string(folderOf(path));
}

std::string currentFolder() {
    std::vector<char> path(4096);
    while (::getcwd(path.data(), path.size()) == nullptr) {
        // The buffer doubles on ERANGE, from 4096 up to 2 MiB; after 2 MiB fails too, the function
        // gives up and returns nothing.
        if (errno != ERANGE || path.size() > (1u << 20)) return {};
        path.resize(path.size() * 2);
    }
    std::string folder(path.data());
    // The root "/" already ends in '/' and gets no second one.
    if (folder.back() != '/') folder += kSeparator;
    return folder;
}

std::string absolutePath(const std::string& path) {
    // With a null buffer, realpath allocates the result, which is freed below. It fails for a path
    // that does not exist, and the path is then returned as given.
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) return path;
    std::string full(resolved);
    std::free(resolved);
    return full;
}

std::optional<FileDate> fileModificationDate(const std::string& path) {
    struct stat info {};
    struct tm local {};
    if (stat(path.c_str(), &info) != 0 || !localtime_r(&info.st_mtime, &local)) return {};
    // tm_year counts from 1900 and tm_mon from 0, hence the offsets: 124 and 0 become 2024 and 1.
    return FileDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

void* loadDynamicLibrary(const std::string& path, std::string* why) {
    // A name with a slash is loaded from that path, never searched for.
    const std::string byPath = path.find('/') == std::string::npos ? "./" + path : path;
    // RTLD_NOW resolves every symbol at load, so a missing one fails here rather than at its first
    // call; RTLD_LOCAL keeps the library's symbols from the libraries loaded later.
    void* handle = dlopen(byPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle && why) {
        const char* error = dlerror();
        std::string reason = error ? error : "unknown error";
        // The loader names the file first; the message around it already does.
        const std::string named = byPath + ": ";
        // Example: "./libx.so: <reason>" becomes "<reason>"; a message without that prefix is kept
        // whole.
        if (reason.compare(0, named.size(), named) == 0) reason.erase(0, named.size());
        *why = reason;
    }
    return handle;
}

void* findLibrarySymbol(void* handle, const char* name) {
    // Null when the symbol is not found.
    return dlsym(handle, name);
}

#endif

} // namespace xelo
