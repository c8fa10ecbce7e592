// What a sensor's writer makes of a decoder's result code: the codes written
// as a report, with the format of each, the codes answered "Unknown sensor
// type", and the message for every other code.
#pragma once

#include "sensor_registry.h"

#include "writers/report_format.h"
#include "writers/text.h"
#include "xelo_result_codes.h"
#include "xelo_result_text.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace xelo {

// One field of a sensor's samples as the analysis formats describe it. A
// field of `repeat` values becomes the columns <name>_1 to <name>_<repeat>.
struct CatalogueField {
    std::string_view name;         // snake_case column name: "temperature_sd"
    std::string_view unit;         // UDUNITS: "dbar", "degree_Celsius", "1"
    std::string_view longName;     // "temperature standard deviation"
    std::string_view standardName; // CF standard name, empty unless one applies exactly
    Field field;                   // where the value is and how it is printed
};
using FieldCatalogue = std::span<const CatalogueField>;

// What a field is to the others: a value, or the instrument's own statistic
// of another field of the catalogue, named "<of>_sd" or "median_<of>". The
// NetCDF report's cell methods and links, the Python package and its plots
// all take a field's role from here.
enum class FieldRole : std::uint8_t { Value, StandardDeviation, Median };
struct FieldStatistic {
    FieldRole role;
    std::string_view of; // the field it is a statistic of; empty for a value
};
constexpr FieldStatistic fieldStatistic(std::string_view name) {
    if (name.starts_with("median_")) return {FieldRole::Median, name.substr(7)};
    if (name.ends_with("_sd"))
        return {FieldRole::StandardDeviation, name.substr(0, name.size() - 3)};
    return {FieldRole::Value, {}};
}
// The renderers keep a set of a catalogue's fields in 32 bits.
inline constexpr std::size_t kMaxCatalogueFields = 32;

// Every field of every line of `format` is in `catalogue`, and every
// catalogue field is on some line; names are unique.
constexpr bool catalogueMatchesFormat(const ReportFormat& format, FieldCatalogue catalogue) {
    auto same = [](const Field& a, const Field& b) {
        return a.offset == b.offset && a.type == b.type && a.decimals == b.decimals &&
               a.repeat == b.repeat && a.countFrom == b.countFrom;
    };
    auto inCatalogue = [&](const LineFields& line) {
        for (std::size_t i = 0; i < line.size(); ++i) {
            bool found = false;
            for (std::size_t c = 0; c < catalogue.size(); ++c)
                found = found || same(line[i], catalogue[c].field);
            if (!found) return false;
        }
        return true;
    };
    auto onALine = [&](const Field& field) {
        auto inLine = [&](const LineFields& line) {
            for (std::size_t i = 0; i < line.size(); ++i)
                if (same(line[i], field)) return true;
            return false;
        };
        if (inLine(format.parkLine)) return true;
        for (std::size_t k = 0; k < format.profileLine.size(); ++k)
            if (inLine(format.profileLine[k])) return true;
        return false;
    };
    if (!inCatalogue(format.parkLine)) return false;
    for (std::size_t k = 0; k < format.profileLine.size(); ++k)
        if (!inCatalogue(format.profileLine[k])) return false;
    for (std::size_t c = 0; c < catalogue.size(); ++c) {
        if (!onALine(catalogue[c].field)) return false;
        for (std::size_t d = c + 1; d < catalogue.size(); ++d)
            if (catalogue[c].name == catalogue[d].name) return false;
    }
    return true;
}

// Every line lists its fields in catalogue order, so that a row of the
// analysis formats holds the values of a classic line in the same order.
constexpr bool catalogueInLineOrder(const ReportFormat& format, FieldCatalogue catalogue) {
    auto ordered = [&](const LineFields& line) {
        std::size_t next = 0;
        for (std::size_t i = 0; i < line.size(); ++i) {
            while (next < catalogue.size() && (catalogue[next].field.offset != line[i].offset ||
                                               catalogue[next].field.type != line[i].type))
                ++next;
            if (next == catalogue.size()) return false;
            ++next;
        }
        return true;
    };
    if (!ordered(format.parkLine)) return false;
    for (std::size_t k = 0; k < format.profileLine.size(); ++k)
        if (!ordered(format.profileLine[k])) return false;
    return true;
}

// The analysis formats' line of every profile kind leaves fields of the
// classic line out, never adds one.
constexpr bool analysisLinesWithinClassic(const ReportFormat& format) {
    for (std::uint8_t kind = 0; kind < kModeCount; ++kind) {
        const LineFields analysis = format.analysisProfileFields(kind);
        for (std::size_t i = 0; i < analysis.size(); ++i)
            if (!lineCarries(format.profileFields(kind), analysis[i])) return false;
    }
    return true;
}

// The longest row of the tidy CSV: the time, the longest phase and mode
// words, every column at its widest with its comma, and LF.
constexpr std::size_t longestTidyRow(FieldCatalogue catalogue) {
    std::size_t width = 0;
    for (std::size_t c = 0; c < catalogue.size(); ++c) {
        const Field& f = catalogue[c].field;
        width += f.repeat * (printedWidth(f.type, f.decimals) + 1);
    }
    constexpr std::size_t kTime = 21;  // "yyyy-mm-ddThh:mm:ssZ,"
    constexpr std::size_t kPhase = 13; // "deep_profile,"
    constexpr std::size_t kMode = 9;   // "AM_SD_MD,"
    return kTime + kPhase + kMode + width + 1;
}

// A variant of a sensor that its writer can report: the success code, the
// classic format and the field catalogue. Checked when compiled: every
// field lies inside the sample, no line or tidy row can outgrow the line
// builder, and the catalogue describes exactly the fields of the lines, in
// their order.
struct ReportVariant {
    consteval ReportVariant(std::int32_t code_, std::string_view label_,
                            const ReportFormat* format_, FieldCatalogue fields_,
                            bool classic_ = true)
        : code(code_), label(label_), format(format_), fields(fields_), classic(classic_) {
        if (!fieldsInsideSample(*format)) throw "a field of this format lies outside its sample";
        if (longestLine(*format) > LineBuilder::kCapacity)
            throw "a line of this format can outgrow LineBuilder::kCapacity";
        if (!catalogueMatchesFormat(*format, fields))
            throw "the field catalogue does not describe exactly the fields of the lines";
        if (!catalogueInLineOrder(*format, fields))
            throw "a line lists its fields in another order than the field catalogue";
        if (!analysisLinesWithinClassic(*format))
            throw "an analysis line holds a field that its classic line does not print";
        if (fields.size() > kMaxCatalogueFields) throw "a catalogue holds at most 32 fields";
        if (longestTidyRow(fields) > LineBuilder::kCapacity)
            throw "a tidy row of this catalogue can outgrow LineBuilder::kCapacity";
    }
    std::int32_t code;      // the decoder's success code for this variant
    std::string_view label; // "4 channels"; empty for a sensor of one variant
    const ReportFormat* format;
    FieldCatalogue fields;
    // Written in the classic report (and the window); the others only on request.
    bool classic;
};

struct SensorReport {
    std::string_view sensor; // "sbe41", a tag of the registry (NUL-terminated)
    std::span<const ReportVariant> variants;

    // The error for a code that gives no report: the sensor's text of the
    // code, from the one table of result texts.
    std::string_view failureMessage(std::int32_t code) const {
        return xelo_result_text(sensor.data(), code);
    }

    // The variant of `code`; null when the code is not a success of this
    // sensor. A variant found may still be one the classic report refuses.
    const ReportVariant* variantFor(std::int32_t code) const {
        for (const ReportVariant& v : variants)
            if (v.code == code) return &v;
        return nullptr;
    }
};

// The modes (as a mask) whose samples carry `field`: profile-phase kinds by
// their lines, and RW when the park-like line has it.
std::uint8_t modesWriting(const ReportFormat& format, const Field& field);

// k<Name>Report, one per sensor of a list, each in its writer's file.
#define XELO_DECLARE_REPORT(Name, tag) extern const SensorReport k##Name##Report;
#define XELO_DECLARE_REPORTS(LIST) LIST(XELO_DECLARE_REPORT)

XELO_DECLARE_REPORTS(XELO_SENSORS)

} // namespace xelo
