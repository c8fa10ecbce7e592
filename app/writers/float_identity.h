// The float and the cycle that a data file belongs to, as the reports write
// them. The float room (app/floats/) finds them; the writers only render.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace xelo {

struct FloatIdentity {
    std::string floatId;               // "F1234"; empty: unknown
    std::optional<std::int32_t> cycle; // 42; none: unknown

    bool hasFloat() const { return !floatId.empty(); }
    bool known() const { return hasFloat() || cycle.has_value(); }
};

} // namespace xelo
