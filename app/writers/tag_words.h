// The words that the analysis formats use for phases and modes, made from
// the data files' own tags so that each name is written in one place:
// "[DEEP_PROFILE]" is deep_profile, "(AM)(SD)" is AM_SD.
#pragma once

#include "framing/tags.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace xelo {

struct TagWord {
    char text[16] = {};
    std::size_t size = 0;
    constexpr std::string_view view() const { return {text, size}; }
    constexpr void push(char c) {
        if (size < sizeof text) text[size++] = c;
    }
};

// The phase's tag without its brackets, in lower case; empty for a value
// that is no phase.
constexpr TagWord phaseWord(std::uint8_t phase) {
    TagWord word;
    for (char c : phaseTagText(phase))
        if (c != '[' && c != ']') word.push(c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c);
    return word;
}

// The mode's tags without their parentheses, joined by "_"; empty for a
// value that is no mode.
constexpr TagWord modeWord(std::uint8_t mode) {
    TagWord word;
    for (char c : modeTagText(mode)) {
        if (c == '(' && word.size > 0) word.push('_');
        if (c != '(' && c != ')') word.push(c);
    }
    return word;
}

static_assert(phaseWord(DeepProfile).view() == "deep_profile");
static_assert(phaseWord(Descent).view() == "descent");
static_assert(modeWord(AM_SD_MD).view() == "AM_SD_MD");
static_assert(modeWord(SS).view() == "SS");
static_assert(modeWord(kModeCount).view().empty() && phaseWord(kPhaseCount).view().empty());

} // namespace xelo
