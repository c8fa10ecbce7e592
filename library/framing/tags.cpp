/*
 * Matches the phase and mode tags of tags.h against the bytes at a position, never reading past
 * RemainingBytes. The Skip helpers only report where a matched tag ends and leave the state
 * untouched. The Read helpers also store the tag's value in CurrentPhase or CurrentMode and take
 * the tag's length off RemainingBytes. All four return null when no tag of their table starts at
 * the position, so a caller can try them one after another.
 */
#include "framing/tags.h"

#include <cstring>
#include <span>

namespace xelo {
namespace {

// True when every tag is non-empty and opens with the first tag's byte; matchTag's early reject on
// tags[0].text[0] is only right under this rule.
constexpr bool sameFirstByte(std::span<const Tag> tags) {
    for (const Tag& tag : tags)
        if (tag.text.empty() || tag.text[0] != tags[0].text[0]) return false;
    return true;
}
static_assert(sameFirstByte(kPhaseTags) && sameFirstByte(kModeTags));
static_assert(mayOpenTag(kPhaseTags[0].text[0]) && mayOpenTag(kModeTags[0].text[0]));

// Returns the first tag in table order that fits and matches, so a longer tag must come before any
// shorter tag that is its prefix. Example: with 5 bytes left reading "(AM)(S", the three longer
// "(AM)" tags need 12 or 8 bytes and are skipped, and "(AM)" matches as AM.
const Tag* matchTag(std::span<const Tag> tags, std::int32_t remaining, const std::uint8_t* p) {
    if (p == nullptr || remaining < 1 || *p != static_cast<std::uint8_t>(tags[0].text[0]))
        return nullptr;
    for (const Tag& tag : tags) {
        const auto length = static_cast<std::int32_t>(tag.text.size());
        // The first byte alone rules out most tags, without a call.
        if (remaining >= length && p[0] == static_cast<std::uint8_t>(tag.text[0]) &&
            std::memcmp(p, tag.text.data(), tag.text.size()) == 0)
            return &tag;
    }
    return nullptr;
}

// On a match: the position after the tag; `value` takes the tag's value and
// RemainingBytes loses its length.
const std::uint8_t* readTag(std::span<const Tag> tags, ModuleState& state, const std::uint8_t* p,
                            std::uint8_t& value) {
    const Tag* tag = matchTag(tags, state.RemainingBytes, p);
    if (!tag) return nullptr;
    value = tag->value;
    // The match already proved the tag's length is at most RemainingBytes, so the count never goes
    // below zero here.
    state.RemainingBytes -= static_cast<std::int32_t>(tag->text.size());
    return p + tag->text.size();
}

} // namespace

const std::uint8_t* SkipPhaseTag(const ModuleState& state, const std::uint8_t* p) {
    const Tag* tag = matchTag(kPhaseTags, state.RemainingBytes, p);
    return tag ? p + tag->text.size() : nullptr;
}

const std::uint8_t* ReadPhaseTag(ModuleState& state, const std::uint8_t* p) {
    return readTag(kPhaseTags, state, p, state.CurrentPhase);
}

const std::uint8_t* SkipModeTag(const ModuleState& state, const std::uint8_t* p) {
    const Tag* tag = matchTag(kModeTags, state.RemainingBytes, p);
    return tag ? p + tag->text.size() : nullptr;
}

const std::uint8_t* ReadModeTag(ModuleState& state, const std::uint8_t* p) {
    return readTag(kModeTags, state, p, state.CurrentMode);
}

} // namespace xelo
