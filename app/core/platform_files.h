// The few operating-system services the fronts need besides reading data and
// writing reports: listing a folder, testing for a file, loading a library.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace xelo {

// Windows names ignore case; Linux names do not.
#if defined(_WIN32)
inline constexpr bool kFileNamesIgnoreCase = true;
#else
inline constexpr bool kFileNamesIgnoreCase = false;
#endif

// Whether `name` ends in `suffix`, with or without regard to ASCII case.
bool nameEndsWith(std::string_view name, std::string_view suffix,
                  bool ignoreCase = kFileNamesIgnoreCase);

// Names (not paths) of the regular files in `folder` ("" = current directory)
// that end in `suffix` (in any case where names ignore case), sorted by
// name.
std::vector<std::string> listFilesWithSuffix(const std::string& folder, const std::string& suffix);
bool fileExists(const std::string& path);
bool folderExists(const std::string& path);
// Whether anything (a file, a folder, a device) has this name.
bool pathExists(const std::string& path);

// What tells two names of one file from two files: the device (volume) it
// is on and its number there.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t number = 0;
    auto operator<=>(const FileIdentity&) const = default;
};
// The identity of the regular file `path` names (links followed); empty
// for anything else, or when it cannot be looked at.
std::optional<FileIdentity> regularFileIdentity(const std::string& path);

struct FolderEntry {
    std::string name;
    bool folder = false; // a folder, else a regular file
};
// The regular files and folders in `folder`, sorted by name. A symbolic link
// counts as what it points to, except that links to folders are left out, so
// that a walk down the tree never loops. Empty when the folder cannot be read.
std::optional<std::vector<FolderEntry>> listFolder(const std::string& folder);
// The same; when the folder cannot be read, or its entries cannot be
// looked at (a folder that may be read but not searched), `error` receives
// the system's errno value.
std::optional<std::vector<FolderEntry>> listFolder(const std::string& folder, int& error);
#if !defined(_WIN32)
// The same for a folder open as `folder` (a descriptor): its entries are
// looked at relative to it, so that a path of any length can be walked.
std::optional<std::vector<FolderEntry>> listFolderAt(int folder, int& error);
// Opens the folder `name` inside the open folder `parent` (never through a
// symbolic link); -1 with `error` set when it cannot. "" opens `parent`
// anew. The descriptor is closed by the caller.
int openFolderAt(int parent, const std::string& name, int& error);
#endif
// The running program's own file, and its folder with the trailing separator.
std::string executablePath();
std::string executableFolder();
// The current folder, with the trailing separator; empty when unknown.
std::string currentFolder();
// `path` as an absolute path with links resolved, for telling the user which
// file was used; `path` itself when it cannot be resolved.
std::string absolutePath(const std::string& path);

struct FileDate {
    int year;
    int month; // 1 to 12
    int day;   // 1 to 31
};
// The local date of the file's last modification.
std::optional<FileDate> fileModificationDate(const std::string& path);
std::string joinPath(const std::string& folder, const std::string& name);

// A bare name is loaded from the current directory, never searched for.
// On failure, `why` (when given) receives the loader's reason.
void* loadDynamicLibrary(const std::string& path, std::string* why = nullptr);
void* findLibrarySymbol(void* handle, const char* name);

} // namespace xelo
