/*
 * Finds, loads and binds the decoding library through a LibraryHost. File names are parsed for
 * versions with a scanf-like %d reader, and newestVersionedLibrary picks the highest version from
 * a folder listing. chooseLibraryFile prefers the plain name over any versioned one, and
 * bindLibraryFile loads the chosen file and looks up each entry name. bindLibraryInFolders tries
 * folders in order and stops at the first one where a file was chosen, even if loading it then
 * fails. The overloads without a host all use the one static instance that systemLibraryHost()
 * returns.
 */
#include "core/library_binding.h"

#include "core/platform_files.h"
#include "core/system_services.h"
#include "xelo_library.h"

#include <cstdint>
#include <limits>
#include <utility>

namespace xelo {
namespace {

// The six characters that %d skips in the "C" locale, tested directly rather than through isspace.
bool isCSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// A "%d" conversion: white space, then an optional sign and decimal digits,
// in int range.
std::optional<int> readDecimal(std::string_view text, std::size_t& pos) {
    // Works on a copy so that `pos` moves only when a number is read; a failed read leaves the
    // caller's position where it was.
    std::size_t p = pos;
    while (p < text.size() && isCSpace(text[p]))
        ++p;
    bool negative = false;
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) negative = text[p++] == '-';
    const std::size_t digitsStart = p;
    std::int64_t value = 0;
    while (p < text.size() && text[p] >= '0' && text[p] <= '9') {
        value = value * 10 + (text[p++] - '0');
        // Stops once the magnitude passes INT_MAX+1, the largest that can still become INT_MIN
        // when negated, so a long digit run cannot overflow the 64-bit accumulator; "3000000000"
        // fails at its tenth digit.
        if (value > static_cast<std::int64_t>(std::numeric_limits<int>::max()) + 1) return {};
    }
    // A sign or white space with no digits after it is not a number.
    if (p == digitsStart) return {};
    if (negative) value = -value;
    // Positive 2147483648 gets through the loop check but is rejected here; "-2147483648" is
    // accepted.
    if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min())
        return {};
    pos = p;
    return static_cast<int>(value);
}

// The name after the last folder separator.
std::string_view fileNameOf(std::string_view path) {
    // Both separators count on every platform: "lib\XELOLibrary_2_1.so" gives
    // "XELOLibrary_2_1.so".
    const auto cut = path.find_last_of("/\\");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

} // namespace

std::optional<LibraryVersion> parseLibraryVersion(std::string_view name) {
    // Only the first occurrence of the stem is tried; if '_' does not follow it, a later
    // occurrence is not looked for.
    const auto at = name.find(kLibraryStem);
    if (at == std::string_view::npos) return {};
    std::size_t pos = at + kLibraryStem.size();
    if (pos >= name.size() || name[pos] != '_') return {};
    ++pos;
    const auto major = readDecimal(name, pos);
    if (!major) return {};
    LibraryVersion version{*major, 0};
    // "XELOLibrary_3_7.so" gives 3.7, and "XELOLibrary_3.so" gives 3.0 because '.' follows. With
    // "XELOLibrary_3_x" the minor cannot be read, so it stays 0.
    if (pos < name.size() && name[pos] == '_') {
        ++pos;
        if (const auto minor = readDecimal(name, pos)) version.minor = *minor;
    }
    return version;
}

std::optional<LibraryVersion> libraryFileVersion(std::string_view path) {
    return parseLibraryVersion(fileNameOf(path));
}

std::optional<std::string> newestVersionedLibrary(std::span<const std::string> listed) {
    // The best version starts at 0.0, so a file named 0.0 or with a negative major never wins. The
    // comparison is strict, so of two files both at 2.1 the first listed is kept.
    LibraryVersion best;
    std::optional<std::string> winner;
    for (const std::string& name : listed) {
        const auto version = libraryFileVersion(name);
        if (!version) continue;
        if (version->major > best.major ||
            (version->major == best.major && version->minor > best.minor)) {
            best = *version;
            winner = name;
        }
    }
    return winner;
}

std::string libraryNotFoundMessage() {
    return "Library \"" + plainLibraryName() + "\" not found";
}

std::string libraryLoadFailedMessage(std::string_view fileName) {
    return "Fail to load library \"" + std::string(fileName) + "\"";
}

std::string plainLibraryName() {
    return std::string(kLibraryStem) + std::string(kLibrarySuffix);
}
std::string libraryMask() {
    // Appended, not `"*" + std::string(...)`: GCC 12 at -O3 raises a false
    // -Wrestrict on the insert that form inlines.
    return std::string("*").append(kLibrarySuffix);
}

std::string pathInFolder(const std::string& folder, const std::string& name) {
    return folder.empty() ? name : joinPath(folder, name);
}

std::string installedLibraryFolder(const std::string& programFolder) {
    constexpr std::string_view fromPrograms = XELO_LIBRARY_FROM_PROGRAMS;
    if (fromPrograms.empty() || programFolder.empty()) return {};
    return programFolder + std::string(fromPrograms) + "/";
}

std::optional<std::string> chooseLibraryFile(LibraryHost& host, const std::string& folder) {
    // The listing is made even when the plain file exists. The plain name wins whatever versions
    // are listed, and a bare name is returned for the caller to join with the folder.
    const auto newest = newestVersionedLibrary(host.listFiles(folder, libraryMask()));
    const std::string plain = plainLibraryName();
    if (host.fileExists(pathInFolder(folder, plain))) return plain;
    return newest;
}

void bindEntries(LibraryHost& host, BoundLibrary& library) {
    for (int i = 0; i < kEntryCount; ++i)
        library.entries[i] = host.findName(library.handle, kEntryNames[i]);
}

BindingResult bindLibraryFile(LibraryHost& host, const std::string& path) {
    BindingResult result;
    // Set before loading, so a chosen file that fails to load still ends the search in
    // bindLibraryInFolders.
    result.found = true;
    result.path = path;
    result.library.handle = host.loadLibrary(path);
    if (!result.library.handle) {
        result.error = libraryLoadFailedMessage(path);
        result.detail = host.lastLoadError();
        return result;
    }
    bindEntries(host, result.library);
    return result;
}

BindingResult bindLibraryInFolder(LibraryHost& host, const std::string& folder) {
    const auto chosen = chooseLibraryFile(host, folder);
    if (!chosen) {
        BindingResult result;
        result.error = libraryNotFoundMessage();
        return result;
    }
    return bindLibraryFile(host, pathInFolder(folder, *chosen));
}

std::optional<std::string> libraryVersionText(const BoundLibrary& library) {
    // The looked-up pointer is cast to the version function type, then checked for null before it
    // is called.
    const auto version = reinterpret_cast<VersionFunction>(library.entries[kVersionEntry]);
    if (!library.loaded() || !version) return {};
    char text[16] = {};
    version(text);
    // The last byte is forced to zero after the call, so the string stops inside the buffer even
    // if the export filled all 16 bytes.
    text[sizeof text - 1] = '\0';
    return std::string(text);
}

// Never the current folder (by design, see docs/decisions.md#d9).
std::vector<std::string> commandLineLibraryFolders() {
    // The program's own path is read once (a readlink of /proc on Linux).
    std::string programFolder = executableFolder();
    // The installed folder may be empty; bindLibraryInFolders skips it rather than reading it as
    // the current directory.
    std::string installed = installedLibraryFolder(programFolder);
    return {std::move(programFolder), std::move(installed)};
}

BindingResult bindLibraryInFolders(LibraryHost& host, std::span<const std::string> folders) {
    std::string searched;
    for (const std::string& folder : folders) {
        if (folder.empty()) continue;
        BindingResult result = bindLibraryInFolder(host, folder);
        if (result.found) return result;
        // Only folders where nothing was chosen are recorded, comma-separated, e.g. "/opt/x/bin/,
        // /opt/x/lib/xelo/".
        searched += (searched.empty() ? "" : ", ") + folder;
    }
    BindingResult result;
    result.error = libraryNotFoundMessage();
    result.detail =
        "no " + plainLibraryName() + " or " + std::string(kLibraryStem) + "_<major>_<minor>" +
        std::string(kLibrarySuffix) + " in " +
        (searched.empty() ? std::string("any folder (the program's folder is unknown)") : searched);
    return result;
}

BindingResult bindLibraryInFolders(std::span<const std::string> folders) {
    return bindLibraryInFolders(systemLibraryHost(), folders);
}

BindingResult bindLibraryFile(const std::string& path) {
    return bindLibraryFile(systemLibraryHost(), path);
}

BindingResult bindLibraryInFolder(const std::string& folder) {
    return bindLibraryInFolder(systemLibraryHost(), folder);
}

LibraryHost& systemLibraryHost() {
    // Created on first use and shared by every overload that takes no host.
    static SystemServices<LibraryHost> host;
    return host;
}

} // namespace xelo
