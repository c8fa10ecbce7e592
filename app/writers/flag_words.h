// The phase and mode of a sample as words for the analysis formats, made from
// the data files' own tags so that each name is written once:
// "[DEEP_PROFILE]" gives "deep_profile", "(AM)(SD)" gives "AM_SD".
#pragma once

#include <cstdint>
#include <string>

namespace xelo {

// Empty for a value that has no tag.
std::string phaseWord(std::uint8_t phase);
std::string modeWord(std::uint8_t mode);

} // namespace xelo
