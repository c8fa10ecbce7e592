// A data file's float and cycle: by default read from its own name,
// "<float>_<cycle>_<tag>.hex" ("F1234_042_sbe41.hex" is float "F1234",
// cycle 42; the tag holds '_' only when it is a sensor's, as uvp6_lpm); the
// user may give either for every file of a call. A name of another shape
// ("F1_5_7_sbe41.hex") has no identity, which is no error: its reports omit
// it, and a combined report says why it cannot take the file.
#pragma once

#include "writers/float_identity.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace xelo {

// What the user gives for every file of a call (--float, --cycle).
struct IdentityOverride {
    std::optional<std::string> floatId;
    std::optional<std::int32_t> cycle;
};

// The identity that `fileName` (the file's own name, without folders)
// gives by the default pattern; empty when the name is of another shape.
FloatIdentity identityFromName(std::string_view fileName);

// Why `fileName` gives no identity by the default pattern ("F1_5_7_sbe41.hex":
// "\"7_sbe41\" after the cycle is not one tag"); empty when it gives one.
std::string whyNoIdentity(std::string_view fileName);

// The identity of a file: the name's, with each part the user gave in its
// place.
FloatIdentity identityFor(std::string_view fileName, const IdentityOverride& given);

// Whether `id` can name a float: 1 to 64 letters, digits, '-' or '.', not
// starting with '.' (it becomes part of file names). False with the reason.
bool validFloatId(std::string_view id, std::string& error);

// Parses a cycle number, 0 to 2147483647; false with the reason.
bool parseCycleNumber(std::string_view text, std::int32_t& cycle, std::string& error);

} // namespace xelo
