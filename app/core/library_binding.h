// Discovery and binding of the decoding library, shared by every front:
// the current directory's plain library file, else the versioned file with
// the highest major and minor numbers, loaded by the name it was found under.
#pragma once

#include "sensor_registry.h"

#include <array>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace xelo {

#if defined(_WIN32)
inline constexpr std::string_view kLibrarySuffix = ".dll";
#else
inline constexpr std::string_view kLibrarySuffix = ".so";
#endif
inline constexpr std::string_view kLibraryStem = "XELOLibrary";

// The bound entries, in binding order: the version function, then one
// decoder per sensor of the registry.
// (The lists are generated from a sensor list so that a test can add a toy
// sensor to the registry's.)
#define XELO_BOUND_ENTRY(Name, tag) k##Name##Entry,
#define XELO_BOUND_ENTRIES(LIST) kVersionEntry, LIST(XELO_BOUND_ENTRY) kEntryCount
#define XELO_ENTRY_NAME(Name, tag) {k##Name##Entry, XELO_DECODER_EXPORT_NAME(Name)},
#define XELO_ENTRY_NAMES(LIST) {kVersionEntry, "_vFDecoderVersion"}, LIST(XELO_ENTRY_NAME)

enum BoundEntry : int { XELO_BOUND_ENTRIES(XELO_SENSORS) };

struct EntryName {
    int entry; // a BoundEntry
    const char* name;
};

// Each entry with the exported name it is looked up by. A C array sized by
// its initialisers, so that a missing name cannot reach the lookup as null.
inline constexpr EntryName kEntryNameTable[] = {XELO_ENTRY_NAMES(XELO_SENSORS)};
static_assert(std::size(kEntryNameTable) == kEntryCount, "every bound entry has its name");

constexpr std::array<const char*, kEntryCount> entryNamesInOrder() {
    std::array<const char*, kEntryCount> names{};
    for (int i = 0; i < kEntryCount; ++i) {
        if (kEntryNameTable[i].entry != i || kEntryNameTable[i].name == nullptr)
            throw "the entry names are out of binding order";
        names[static_cast<std::size_t>(i)] = kEntryNameTable[i].name;
    }
    return names;
}

// The exported names, indexed by BoundEntry.
inline constexpr std::array<const char*, kEntryCount> kEntryNames = entryNamesInOrder();

struct LibraryVersion {
    int major = 0;
    int minor = 0;
};

// "XELOLibrary_%d_%d" read from the first "XELOLibrary" in `name`. Empty when
// the name has no "XELOLibrary" or not even the first number can be read; a
// missing or unreadable minor number counts as 0. As with scanf, each number
// may follow white space ("XELOLibrary_ 3_0" is 3.0).
std::optional<LibraryVersion> parseLibraryVersion(std::string_view name);

// The version of a library file, read from its own name after the last
// folder separator: a folder's name never decides.
std::optional<LibraryVersion> libraryFileVersion(std::string_view path);

// The listed file (of `listed`, in list order) whose version wins: a higher
// major wins, an equal major only with a strictly higher minor, a tie keeps
// the earlier file. Empty when none beats 0.0. Versions as libraryFileVersion
// reads them.
std::optional<std::string> newestVersionedLibrary(std::span<const std::string> listed);

struct BoundLibrary {
    void* handle = nullptr;
    std::array<void*, kEntryCount> entries{};
    bool loaded() const { return handle != nullptr; }
};

// The text the library's version export writes into a zero-filled 16-byte
// buffer, cut at its 16th byte. Empty when the library has no version export.
std::optional<std::string> libraryVersionText(const BoundLibrary& library);

// The system services that discovery and binding use. The window's platform
// provides them, and systemLibraryHost() for the command-line front.
class LibraryHost {
  public:
    virtual ~LibraryHost() = default;
    // Names (not paths) of the files in `folder` ("" = current directory)
    // that match `mask` ("*.so"), in list order.
    virtual std::vector<std::string> listFiles(const std::string& folder,
                                               const std::string& mask) = 0;
    virtual bool fileExists(const std::string& path) = 0;
    // Null when the library cannot be loaded.
    virtual void* loadLibrary(const std::string& path) = 0;
    // Why the last loadLibrary() failed, in the loader's words, when known.
    virtual std::string lastLoadError() const { return {}; }
    // Null when the library has no such name.
    virtual void* findName(void* library, const char* name) = 0;
};

LibraryHost& systemLibraryHost();

// "XELOLibrary.so" and "*.so" (".dll" on Windows).
std::string plainLibraryName();
std::string libraryMask();
// A name in `folder`; "" keeps the bare name (current directory).
std::string pathInFolder(const std::string& folder, const std::string& name);

// The name of the library file to load from `folder`: the plain library
// whenever it exists, else the listed file with the newest version. Empty
// when there is neither.
std::optional<std::string> chooseLibraryFile(LibraryHost& host, const std::string& folder);

// Looks up every entry name in the loaded library; a missing name leaves its
// entry empty.
void bindEntries(LibraryHost& host, BoundLibrary& library);

// Outcome of discovery and loading in one folder.
struct BindingResult {
    BoundLibrary library;
    std::string error;  // the message to show, empty on success
    std::string detail; // why: the loader's reason, or the folders searched
    bool found = false; // a library file was chosen (loaded or not)
    std::string path;   // the file chosen, as it was loaded
};

// Chooses the library in `folder` ("" for the current directory) and binds it.
BindingResult bindLibraryInFolder(LibraryHost& host, const std::string& folder);
BindingResult bindLibraryInFolder(const std::string& folder);
// Loads exactly this file and binds it.
BindingResult bindLibraryFile(LibraryHost& host, const std::string& path);
BindingResult bindLibraryFile(const std::string& path);

// The folders where the command line looks for a library, in this order:
// the program's own folder, then the folder an installed tree keeps the
// library in. Never the current directory, so that no data folder can slip
// code into a decode.
std::vector<std::string> commandLineLibraryFolders();
// The first folder that holds a library file (chooseLibraryFile's rule)
// decides; empty folder names are skipped, never read as the current
// directory. Not found when no folder holds one.
BindingResult bindLibraryInFolders(LibraryHost& host, std::span<const std::string> folders);
BindingResult bindLibraryInFolders(std::span<const std::string> folders);

// The folder an installed tree keeps the library in, for a program in
// `programFolder` (with its last separator): <prefix>/bin/ gives
// <prefix>/bin/../lib/xelo/. Empty where the library is installed beside the
// programs, or the program's folder is unknown.
std::string installedLibraryFolder(const std::string& programFolder);

// "Library \"XELOLibrary.so\" not found" and "Fail to load library \"...\"".
std::string libraryNotFoundMessage();
std::string libraryLoadFailedMessage(std::string_view fileName);

} // namespace xelo
