/*
 * Reads a float id and a cycle number from a data file's name and checks the ones a user gives.
 * `readName` splits the name's stem at its first two underscores into a float id, a cycle text and
 * a tag. It checks each part with `validFloatId`, `parseCycleNumber` and the sensor registry, and
 * either fills the identity or returns a reason. `identityFromName` and `whyNoIdentity` are two
 * views of that one parse. `identityFor` lays the user's overrides over the name's result.
 */
#include "floats/identity.h"

#include "sensor_registry.h"
#include "writers/quoted_name.h"

#include <charconv>

namespace xelo {
namespace {

bool isFloatIdCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.';
}

// Rejects the empty text and any sign, so "-1" and "+5" fail here, although `from_chars` would
// accept the "-1".
bool isDigits(std::string_view text) {
    if (text.empty()) return false;
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

constexpr std::size_t kLongestFloatId = 64;

} // namespace

bool validFloatId(std::string_view id, std::string& error) {
    // The `front()` check runs only after the empty check has failed, so it never reads an empty
    // view.
    if (id.empty() || id.size() > kLongestFloatId || id.front() == '.') {
        error = "a float id has 1 to 64 characters and does not start with '.'";
        return false;
    }
    for (const char c : id)
        if (!isFloatIdCharacter(c)) {
            error = "a float id has only letters, digits, '-' and '.' (it becomes part of "
                    "file names)";
            return false;
        }
    return true;
}

bool parseCycleNumber(std::string_view text, std::int32_t& cycle, std::string& error) {
    std::int32_t value = 0;
    const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), value);
    // `isDigits` keeps out signs, and `status` catches overflow: "2147483648" is all digits but
    // gives `result_out_of_range`. "042" parses as 42.
    if (!isDigits(text) || status != std::errc() || end != text.data() + text.size()) {
        error = "a cycle number is a whole number from 0 to 2147483647, not " + shownValue(text);
        return false;
    }
    cycle = value;
    return true;
}

namespace {

// Whether `tag` is one sensor's tag ("sbe41", "uvp6_lpm").
bool isSensorTag(std::string_view tag) {
#define XELO_IS_TAG(Name, text)                                                                    \
    if (tag == text) return true;
    XELO_SENSORS(XELO_IS_TAG)
#undef XELO_IS_TAG
    return false;
}

// Reads "<float>_<cycle>_<tag>.hex" into `identity`; else the reason.
std::string readName(std::string_view fileName, FloatIdentity& identity) {
    constexpr std::string_view kEnding = ".hex";
    // The match is case-sensitive, so a name ending in ".HEX" is refused.
    if (!fileName.ends_with(kEnding)) return "it does not end in .hex";
    const std::string_view stem = fileName.substr(0, fileName.size() - kEnding.size());
    const auto first = stem.find('_');
    // When there is no first '_', `second` stays npos, so the one check below covers both
    // underscores.
    const auto second = first == std::string_view::npos ? first : stem.find('_', first + 1);
    if (second == std::string_view::npos) return "it has no <float>_<cycle>_ before its tag";
    // For "F1234_042_sbe41", first is 5 and second is 9. That gives the float "F1234", the cycle
    // text from index 6 with length 3 ("042"), and the tag "sbe41".
    const std::string_view floatId = stem.substr(0, first);
    const std::string_view cycleText = stem.substr(first + 1, second - first - 1);
    const std::string_view tag = stem.substr(second + 1);
    std::string why;
    if (!validFloatId(floatId, why)) return quotedName(floatId) + " is no float id: " + why;
    std::int32_t cycle = 0;
    if (!parseCycleNumber(cycleText, cycle, why)) return why;
    if (tag.empty()) return "it has no tag after the cycle";
    // A tag holds '_' only when a sensor's does (uvp6_lpm): "F1_5_7_sbe41"
    // has no one float and cycle.
    if (tag.find('_') != std::string_view::npos && !isSensorTag(tag))
        return quotedName(tag) + " after the cycle is not one tag";
    // The identity is written only on success, so a refused name leaves the caller's default
    // `FloatIdentity` untouched.
    identity = {std::string(floatId), cycle};
    return {};
}

} // namespace

FloatIdentity identityFromName(std::string_view fileName) {
    FloatIdentity identity;
    // The reason is dropped, and a name of another shape returns the default-constructed identity.
    readName(fileName, identity);
    return identity;
}

std::string whyNoIdentity(std::string_view fileName) {
    FloatIdentity identity;
    return readName(fileName, identity);
}

FloatIdentity identityFor(std::string_view fileName, const IdentityOverride& given) {
    FloatIdentity identity = identityFromName(fileName);
    // Each given part replaces only its own field. The other field keeps what the name gave, or
    // its default when the name did not parse.
    if (given.floatId) identity.floatId = *given.floatId;
    if (given.cycle) identity.cycle = *given.cycle;
    return identity;
}

} // namespace xelo
