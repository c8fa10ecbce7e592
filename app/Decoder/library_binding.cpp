/*
 * Finds and binds the decoding library. Versioned file names have the form stem, '_', major, and
 * optionally '_' and minor. The newest of those in a folder listing is chosen, but the plain
 * stem-plus-suffix name wins whenever that file exists. The chosen file is loaded through a
 * LibraryHost, and each entry name is looked up into the library's entries table. The failures
 * come back as message text in BindingResult.
 */
#include "Decoder/library_binding.h"

#include "Decoder/platform_files.h"
#include "Decoder/system_services.h"

#include <cstdint>
#include <limits>

namespace xelo {
namespace {

// A "%d" conversion: optional sign and decimal digits, in int range.
std::optional<int> readDecimal(std::string_view text, std::size_t& pos) {
    std::size_t p = pos;
    bool negative = false;
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) negative = text[p++] == '-';
    const std::size_t digitsStart = p;
    std::int64_t value = 0;
    while (p < text.size() && text[p] >= '0' && text[p] <= '9') {
        value = value * 10 + (text[p++] - '0');
        // The guard stops at INT_MAX + 1 before the 64-bit value can overflow. That bound lets
        // "-2147483648" through, which negates to INT_MIN, while "2147483648" is refused below.
        if (value > static_cast<std::int64_t>(std::numeric_limits<int>::max()) + 1) return {};
    }
    if (p == digitsStart) return {};
    if (negative) value = -value;
    if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min())
        return {};
    // pos moves only on success, so a failed read leaves the caller's position where it was.
    pos = p;
    return static_cast<int>(value);
}

} // namespace

std::optional<LibraryVersion> parseLibraryVersion(std::string_view name) {
    const auto at = name.find(kLibraryStem);
    if (at == std::string_view::npos) return {};
    std::size_t pos = at + kLibraryStem.size();
    // The stem must be followed directly by '_'. A name holding the stem with no version never
    // parses.
    if (pos >= name.size() || name[pos] != '_') return {};
    ++pos;
    const auto major = readDecimal(name, pos);
    if (!major) return {};
    LibraryVersion version{*major, 0};
    if (pos < name.size() && name[pos] == '_') {
        ++pos;
        // A missing or unreadable minor leaves it at 0: "stem_3_x" parses as 3.0, and "stem_2_5"
        // as 2.5.
        if (const auto minor = readDecimal(name, pos)) version.minor = *minor;
    }
    return version;
}

std::optional<std::string> newestVersionedLibrary(std::span<const std::string> listed) {
    LibraryVersion best;
    std::optional<std::string> winner;
    for (const std::string& name : listed) {
        const auto version = parseLibraryVersion(name);
        if (!version) continue;
        // Only a strictly newer version replaces the running best, so among equal versions the
        // first listed name is kept. The best starts at LibraryVersion's defaults, and versions
        // not above those never win.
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

std::optional<std::string> chooseLibraryFile(LibraryHost& host, const std::string& folder) {
    const auto newest = newestVersionedLibrary(host.listFiles(folder, libraryMask()));
    const std::string plain = plainLibraryName();
    // The folder is listed even when the plain name exists, and the plain name is then returned
    // instead of the versioned one. The result is a bare name; callers join it with the folder.
    if (host.fileExists(pathInFolder(folder, plain))) return plain;
    return newest;
}

void bindEntries(LibraryHost& host, BoundLibrary& library) {
    // Every slot is filled with whatever findName returns. The decode driver treats a null slot as
    // no decoder for that branch.
    for (int i = 0; i < kEntryCount; ++i)
        library.entries[i] = host.findName(library.handle, kEntryNames[i]);
}

BindingResult bindLibraryFile(LibraryHost& host, const std::string& path) {
    BindingResult result;
    // found is true even when loading fails. Only the error tells whether a handle was obtained.
    result.found = true;
    result.library.handle = host.loadLibrary(path);
    if (!result.library.handle) {
        result.error = libraryLoadFailedMessage(path);
        return result;
    }
    bindEntries(host, result.library);
    return result;
}

BindingResult bindLibraryInFolder(LibraryHost& host, const std::string& folder) {
    const auto chosen = chooseLibraryFile(host, folder);
    // With no candidate file, found is false and the library is left empty.
    if (!chosen) return BindingResult{{}, libraryNotFoundMessage(), false};
    return bindLibraryFile(host, pathInFolder(folder, *chosen));
}

BindingResult bindLibraryFile(const std::string& path) {
    return bindLibraryFile(systemLibraryHost(), path);
}

BindingResult bindLibraryInFolder(const std::string& folder) {
    return bindLibraryInFolder(systemLibraryHost(), folder);
}

LibraryHost& systemLibraryHost() {
    static SystemServices<LibraryHost> host;
    return host;
}

} // namespace xelo
