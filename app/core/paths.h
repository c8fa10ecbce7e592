// Splitting a path into its folder and its own name. Windows paths also
// separate at '\' and at a drive's ':'.
#pragma once

#include <string_view>

namespace xelo {

#if defined(_WIN32)
inline constexpr std::string_view kPathSeparators = "\\/:";
#else
inline constexpr std::string_view kPathSeparators = "/";
#endif

// The file's own name, without its folders.
constexpr std::string_view fileNameOnly(std::string_view path) {
    const auto cut = path.find_last_of(kPathSeparators);
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

// The folders of a path, with the last separator; empty for a bare name.
constexpr std::string_view folderOf(std::string_view path) {
    const auto cut = path.find_last_of(kPathSeparators);
    return cut == std::string_view::npos ? std::string_view() : path.substr(0, cut + 1);
}

} // namespace xelo
