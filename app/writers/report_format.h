// A sensor's CSV report described as data: which sections it writes, which
// kinds announce a mode line, and the fields of each data line. The renderers
// walk the result area and print these fields; no writer has a loop of its own.
#pragma once

#include "framing/module_state.h"
#include "layouts/result_layout.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace xelo {

enum class FieldType : std::uint8_t { F32, F64, U8, I8, U16, I16, U32, I32 };

constexpr std::size_t fieldWidth(FieldType type) {
    switch (type) {
    case FieldType::U8:
    case FieldType::I8:
        return 1;
    case FieldType::U16:
    case FieldType::I16:
        return 2;
    case FieldType::F32:
    case FieldType::U32:
    case FieldType::I32:
        return 4;
    case FieldType::F64:
        return 8;
    }
    return 1;
}

// The most characters one printed value of a type can take: a sign and every
// integer digit of the largest finite value, the point and the decimals.
constexpr std::size_t printedWidth(FieldType type, std::size_t decimals) {
    switch (type) {
    case FieldType::F32:
        return 1 + 39 + 1 + decimals;
    case FieldType::F64:
        return 1 + 309 + 1 + decimals;
    case FieldType::U8:
    case FieldType::I8:
        return 4;
    case FieldType::U16:
    case FieldType::I16:
        return 6;
    case FieldType::U32:
    case FieldType::I32:
        return 11;
    }
    return 0;
}

// One value of a data line, or `repeat` values of one type that follow each
// other in the sample. With `countFrom` set, the number of values is the u8 at
// that sample offset, never more than `repeat`.
struct Field {
    std::uint16_t offset;
    FieldType type;
    std::uint8_t decimals = 0; // for F32 and F64 ("%.<decimals>f")
    std::uint16_t repeat = 1;
    std::int16_t countFrom = -1;

    unsigned valueCount(const std::uint8_t* sample) const {
        if (countFrom < 0) return repeat;
        return std::min<unsigned>(sample[countFrom], repeat);
    }
    constexpr std::size_t bytesEnd() const { return offset + repeat * fieldWidth(type); }
};
using LineFields = std::span<const Field>;

inline constexpr Field f32(std::uint16_t offset, std::uint8_t decimals, std::uint16_t repeat = 1) {
    return {offset, FieldType::F32, decimals, repeat};
}
inline constexpr Field f64(std::uint16_t offset, std::uint8_t decimals) {
    return {offset, FieldType::F64, decimals};
}
inline constexpr Field integer(std::uint16_t offset, FieldType type, std::uint16_t repeat = 1) {
    return {offset, type, 0, repeat};
}

inline constexpr std::uint8_t kAllKinds = modeMask({SS, RW, AM, AM_SD, AM_MD, AM_SD_MD, DW});
inline constexpr std::uint8_t kKindsRwToDw = modeMask({RW, AM, AM_SD, AM_MD, AM_SD_MD, DW});

struct ReportFormat {
    ResultLayout layout;
    std::array<bool, 6> sectionWritten;
    // Per phase: the kinds whose change announces a mode line (profile phases).
    std::array<std::uint8_t, 6> modeLineKinds;
    // Data line of a profile-phase sample, by kind (0 to 6); an empty span
    // falls back to kind 1's line.
    std::array<LineFields, 7> profileLine;
    // Data line of every park-like-phase sample, whatever its kind.
    LineFields parkLine;
    // Samples read at most per section: the layout's capacities, unless the
    // format reads a section that a decoder may size itself.
    std::array<std::uint32_t, 6> readable = layout.capacity;
    // The line of a profile-phase kind as the analysis formats (tidy CSV,
    // NetCDF, the Python package) read it, where it differs from the classic
    // line: a value the classic line prints as a stand-in (a 0 where the
    // record carries none) is left out, so that it reads as missing. An
    // empty span, or none at all: the classic line.
    const std::array<LineFields, 7>* analysisProfileLine = nullptr;

    constexpr LineFields profileFields(std::uint8_t kind) const {
        return kind < kModeCount && !profileLine[kind].empty() ? profileLine[kind]
                                                               : profileLine[RW];
    }
    // The data line of a sample of `phase` taken in mode `kind`.
    constexpr LineFields sampleFields(int phase, std::uint8_t kind) const {
        return isProfilePhase(static_cast<std::uint8_t>(phase)) ? profileFields(kind) : parkLine;
    }
    // The analysis formats' line of a profile-phase kind.
    constexpr LineFields analysisProfileFields(std::uint8_t kind) const {
        if (analysisProfileLine != nullptr && kind < kModeCount &&
            !(*analysisProfileLine)[kind].empty())
            return (*analysisProfileLine)[kind];
        return profileFields(kind);
    }
    // The analysis formats' line of a sample of `phase` taken in mode `kind`.
    constexpr LineFields analysisFields(int phase, std::uint8_t kind) const {
        return isProfilePhase(static_cast<std::uint8_t>(phase)) ? analysisProfileFields(kind)
                                                                : parkLine;
    }
};

// True when `line` prints `field`.
constexpr bool lineCarries(LineFields line, const Field& field) {
    for (std::size_t i = 0; i < line.size(); ++i)
        if (line[i].offset == field.offset && line[i].type == field.type) return true;
    return false;
}

inline constexpr std::array<bool, 6> kAllSections = {true, true, true, true, true, true};

// The longest line a format can print: the timestamp prefix, a mode line,
// every value at its widest with its comma, and CR LF.
constexpr std::size_t longestLine(const ReportFormat& format) {
    auto fieldsWidth = [](const LineFields& fields) {
        std::size_t width = 0;
        for (std::size_t i = 0; i < fields.size(); ++i)
            width += fields[i].repeat * (printedWidth(fields[i].type, fields[i].decimals) + 1);
        return width;
    };
    std::size_t widest = fieldsWidth(format.parkLine);
    for (const LineFields& fields : format.profileLine)
        widest = std::max(widest, fieldsWidth(fields));
    constexpr std::size_t kTimestamp = 20; // "yyyy-mm-dd hh:mm:ss,"
    constexpr std::size_t kModeLine = 14;  // "(AM)(SD)(MD)\r\n"
    return kTimestamp + kModeLine + widest + 2;
}

// Every field of every line lies inside the sample.
constexpr bool fieldsInsideSample(const ReportFormat& format) {
    auto inside = [&](const LineFields& fields) {
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const Field& f = fields[i];
            if (f.bytesEnd() > format.layout.stride ||
                (f.countFrom >= 0 &&
                 static_cast<std::uint32_t>(f.countFrom) >= format.layout.stride))
                return false;
        }
        return true;
    };
    if (!inside(format.parkLine)) return false;
    for (const LineFields& fields : format.profileLine)
        if (!inside(fields)) return false;
    return true;
}

} // namespace xelo
