// File names inside messages. A name is quoted as it is, unless it holds a
// control byte: a newline in a name would split a message's line, and a
// terminal would act on an escape. Such a name is written with C escapes,
// so that every message stays one line per fact whatever the names hold.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace xelo {

inline bool hasControlByte(std::string_view name) {
    return std::any_of(name.begin(), name.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

// `name` in double quotes, with C escapes for its control bytes, quotes and
// backslashes.
inline std::string escapedName(std::string_view name) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string shown = "\"";
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n')
            shown += "\\n";
        else if (c == '\t')
            shown += "\\t";
        else if (c == '\r')
            shown += "\\r";
        else if (c == '"' || c == '\\')
            (shown += '\\') += c;
        else if (byte < 0x20 || byte == 0x7F)
            ((shown += "\\x") += kHex[byte >> 4]) += kHex[byte & 15];
        else
            shown += c;
    }
    return shown + '"';
}

// The name as a message quotes it: "name", or escaped when it holds a
// control byte.
inline std::string quotedName(std::string_view name) {
    if (hasControlByte(name)) return escapedName(name);
    std::string quoted = "\"";
    quoted += name;
    return quoted + '"';
}

// A value the user typed, as usage errors show it: 'value', or escaped as
// above when it holds a control byte.
inline std::string shownValue(std::string_view value) {
    if (hasControlByte(value)) return escapedName(value);
    std::string quoted = "'";
    quoted += value;
    return quoted + '\'';
}

} // namespace xelo
