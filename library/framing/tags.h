// Phase and mode tags of the data files, and the four tag helpers. A tag
// matches only when all of its bytes lie inside the data that remain.
#pragma once

#include "framing/module_state.h"

#include <cstdint>
#include <string_view>

namespace xelo {

struct Tag {
    std::string_view text;
    std::uint8_t value;
};

// In the order the helpers test them: the longer "(AM)" tags come before "(AM)".
inline constexpr Tag kPhaseTags[] = {
    {"[DESCENT]", Descent},      {"[PARK]", Park},     {"[DEEP_PROFILE]", DeepProfile},
    {"[SHORT_PARK]", ShortPark}, {"[ASCENT]", Ascent}, {"[SURFACE]", Surface},
};
inline constexpr Tag kModeTags[] = {
    {"(AM)(SD)(MD)", AM_SD_MD},
    {"(AM)(MD)", AM_MD},
    {"(AM)(SD)", AM_SD},
    {"(AM)", AM},
    {"(RW)", RW},
    {"(DW)", DW},
    {"(SS)", SS},
};

// The tag of a phase or mode value; empty for a value that has none.
constexpr std::string_view phaseTagText(std::uint8_t phase) {
    for (const Tag& tag : kPhaseTags)
        if (tag.value == phase) return tag.text;
    return {};
}
constexpr std::string_view modeTagText(std::uint8_t mode) {
    for (const Tag& tag : kModeTags)
        if (tag.value == mode) return tag.text;
    return {};
}

// Every phase tag opens with '[' and every mode tag with '(': any other byte
// starts no tag.
constexpr bool mayOpenTag(std::uint8_t byte) {
    return byte == '[' || byte == '(';
}

const std::uint8_t* SkipPhaseTag(const ModuleState& state, const std::uint8_t* p);
const std::uint8_t* ReadPhaseTag(ModuleState& state, const std::uint8_t* p);
const std::uint8_t* SkipModeTag(const ModuleState& state, const std::uint8_t* p);
const std::uint8_t* ReadModeTag(ModuleState& state, const std::uint8_t* p);

} // namespace xelo
