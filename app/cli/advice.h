// What the command line adds to a message so that it says what to do: the
// option that helps with a failure, the option a mistyped one most likely
// meant, the files a folder did not decode.
#pragma once

#include "core/decode_driver.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace xelo {

// " (use ...)" after the message of `outcome`, or empty when no option helps.
std::string outcomeAdvice(const DecodeOutcome& outcome, bool outputFolderGiven);

// The edits (insertions, deletions, substitutions, swaps of two neighbours)
// that turn `a` into `b`.
std::size_t editDistance(std::string_view a, std::string_view b);

// The name of `names` that `typed` most likely meant: the only one it
// begins, else the nearest one within a few edits. Empty when none is near.
std::string_view closestName(std::string_view typed, std::span<const std::string_view> names);

// Files of a folder that were not decoded because their names carry no
// sensor tag: `names`, relative to the folder.
struct SkippedFiles {
    std::vector<std::string> names;
};
// "2 *.hex files were skipped: their names carry no sensor tag (a.hex,
// b.hex; use --sensor TAG to decode them as that sensor)". Empty for none.
std::string skippedFilesText(const SkippedFiles& skipped);

} // namespace xelo
