#include "floats/identity.h"

#include <charconv>

namespace xelo {
namespace {

bool isFloatIdCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.';
}

bool isDigits(std::string_view text) {
    if (text.empty()) return false;
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

constexpr std::size_t kLongestFloatId = 64;

} // namespace

bool validFloatId(std::string_view id, std::string& error) {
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
    if (!isDigits(text) || status != std::errc() || end != text.data() + text.size()) {
        error = "a cycle number is a whole number from 0 to 2147483647, not '" + std::string(text) +
                "'";
        return false;
    }
    cycle = value;
    return true;
}

FloatIdentity identityFromName(std::string_view fileName) {
    // "<float>_<cycle>_<tag>.hex": the tag itself may hold '_' (uvp6_lpm).
    constexpr std::string_view kEnding = ".hex";
    if (!fileName.ends_with(kEnding)) return {};
    const std::string_view stem = fileName.substr(0, fileName.size() - kEnding.size());
    const auto first = stem.find('_');
    if (first == std::string_view::npos) return {};
    const auto second = stem.find('_', first + 1);
    if (second == std::string_view::npos || second + 1 >= stem.size()) return {};
    const std::string_view floatId = stem.substr(0, first);
    const std::string_view cycleText = stem.substr(first + 1, second - first - 1);
    std::string ignored;
    std::int32_t cycle = 0;
    if (!validFloatId(floatId, ignored) || !parseCycleNumber(cycleText, cycle, ignored)) return {};
    return {std::string(floatId), cycle};
}

FloatIdentity identityFor(std::string_view fileName, const IdentityOverride& given) {
    FloatIdentity identity = identityFromName(fileName);
    if (given.floatId) identity.floatId = *given.floatId;
    if (given.cycle) identity.cycle = *given.cycle;
    return identity;
}

} // namespace xelo
