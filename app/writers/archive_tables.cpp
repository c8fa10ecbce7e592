/*
 * Answers lookups in the generated reference tables by a linear scan, matching names and codes
 * exactly.
 */
#include "archive_tables.h"

#include <algorithm>

namespace xelo::archive {

const ParameterRow* findParameter(std::string_view name) {
    const auto it = std::find_if(std::begin(kParameters), std::end(kParameters),
                                 [&](const ParameterRow& row) { return row.name == name; });
    return it != std::end(kParameters) ? &*it : nullptr;
}

bool isCode(std::span<const Code> table, std::string_view code) {
    // A deprecated code counts as absent even when it matches.
    return std::any_of(table.begin(), table.end(),
                       [&](const Code& c) { return c.code == code && !c.deprecated; });
}

} // namespace xelo::archive
