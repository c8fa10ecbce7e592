/*
 * Checks the two inputs of an archive writer: the float's metadata as a JSON object, and a CSV
 * table of cycle positions whose times are parsed from ISO 8601 into Unix seconds. Each parser
 * collects every problem it finds instead of stopping at the first, joins them with "; " into
 * error, and returns false. Only input that cannot be read at all, such as invalid JSON or a wrong
 * CSV header, fails at once. Codes are checked against tables R03, R09, R16 and RD2, and texts
 * against the widths of the format's char variables.
 */
#include "writers/archive_metadata.h"

#include "archive_tables.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace xelo::archive {
namespace {

// A key is accepted when it is in either key list; unknown keys are reported but do not stop the
// other checks.
bool isKnownKey(std::string_view key) {
    return std::find(std::begin(kRequiredMetadataKeys), std::end(kRequiredMetadataKeys), key) !=
               std::end(kRequiredMetadataKeys) ||
           std::find(std::begin(kOptionalMetadataKeys), std::end(kOptionalMetadataKeys), key) !=
               std::end(kOptionalMetadataKeys);
}

// Printable ASCII only: the format's char variables hold no other bytes.
bool printable(std::string_view text) {
    // Tab, newline and every byte above '~', including each byte of a UTF-8 multibyte character,
    // count as not printable.
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= ' ' && c <= '~'; });
}

bool allDigits(std::string_view text) {
    // An empty text is not all digits, so "" fails every numeric check.
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Whether `scheme` starts with a current label of table R16.
bool startsWithR16Label(std::string_view scheme) {
    // Deprecated labels are skipped, and only the prefix has to match: a scheme that begins with a
    // current label may go on with any text.
    return std::any_of(std::begin(kR16), std::end(kR16), [&](const Code& code) {
        return !code.deprecated && scheme.starts_with(code.label);
    });
}

// A text of at most `width` printable characters; else the reason.
std::string checkText(const nlohmann::json& value, std::size_t width, std::string& text) {
    // Returns an empty string when the value passes, with text filled in; on failure it returns
    // the reason, and text may already hold the value.
    if (!value.is_string()) return "is not a text";
    text = value.get<std::string>();
    if (text.empty()) return "is empty";
    if (!printable(text)) return "holds a character that is not printable ASCII";
    // The width counts bytes, which equal characters once printable() has passed.
    if (text.size() > width) return "is longer than " + std::to_string(width) + " characters";
    return {};
}

} // namespace

// metadata is filled field by field during checking, so after false it may hold some values; error
// is written only on failure.
bool parseFloatMetadata(std::string_view json, FloatMetadata& metadata, std::string& error) {
    nlohmann::json root;
    try {
        root = nlohmann::json::parse(json.begin(), json.end());
    } catch (const nlohmann::json::parse_error& e) {
        error = std::string("not valid JSON (") + e.what() + ")";
        return false;
    }
    if (!root.is_object()) {
        error = "not a JSON object";
        return false;
    }
    std::vector<std::string> problems;
    // Each problem is the key followed by its reason, for example "PI_NAME is empty".
    auto problem = [&](std::string_view key, const std::string& reason) {
        problems.push_back(std::string(key) + " " + reason);
    };
    for (const auto& [key, value] : root.items())
        if (!isKnownKey(key)) problem(key, "is not a key of the float's metadata");

    // The required texts, with the width of their variable in the format.
    struct Required {
        std::string_view key;
        std::size_t width;
        std::string FloatMetadata::*into;
    };
    // Each entry points at the FloatMetadata member it fills, so one loop checks the presence,
    // type, emptiness, characters and width of every required text.
    constexpr Required kTexts[] = {
        {"PLATFORM_NUMBER", 8, &FloatMetadata::platformNumber},
        {"PROJECT_NAME", 64, &FloatMetadata::projectName},
        {"PI_NAME", 64, &FloatMetadata::piName},
        {"DATA_CENTRE", 2, &FloatMetadata::dataCentre},
        {"PLATFORM_TYPE", 32, &FloatMetadata::platformType},
        {"FLOAT_SERIAL_NO", 32, &FloatMetadata::floatSerialNo},
        // STRING64 or STRING32 in the format: the narrower fits both.
        {"FIRMWARE_VERSION", 32, &FloatMetadata::firmwareVersion},
        {"WMO_INST_TYPE", 4, &FloatMetadata::wmoInstType},
        {"POSITIONING_SYSTEM", 8, &FloatMetadata::positioningSystem},
    };
    for (const Required& r : kTexts) {
        const auto it = root.find(std::string(r.key));
        if (it == root.end()) {
            problem(r.key, "is missing");
            continue;
        }
        std::string text;
        if (const std::string reason = checkText(*it, r.width, text); !reason.empty()) {
            problem(r.key, reason);
            continue;
        }
        // Only a value that passed checkText is stored. A failed key leaves its member untouched;
        // when that member is empty, the pattern checks below skip it and the key is not reported
        // twice.
        metadata.*r.into = text;
    }
    // The patterns of the format: "WMO float identifier : A9IIIII".
    const std::string& wmo = metadata.platformNumber;
    // "6901234" passes, being seven digits with a first digit from 1 to 7; "0901234" and "690123"
    // fail.
    if (!wmo.empty() && (wmo.size() != 7 || !allDigits(wmo) || wmo[0] < '1' || wmo[0] > '7'))
        problem("PLATFORM_NUMBER", "'" + wmo + "' is not a WMO float number (7 digits, A9IIIII)");
    const std::string& centre = metadata.dataCentre;
    if (!centre.empty() &&
        (centre.size() != 2 ||
         !std::all_of(centre.begin(), centre.end(), [](char c) { return c >= 'A' && c <= 'Z'; })))
        problem("DATA_CENTRE", "'" + centre + "' is not a data centre code (2 capital letters)");
    const std::string& inst = metadata.wmoInstType;
    if (!inst.empty() && (inst.size() != 3 || !allDigits(inst)))
        problem("WMO_INST_TYPE", "'" + inst + "' is not a 3-digit instrument code");
    const std::string& positioning = metadata.positioningSystem;
    if (!positioning.empty() && !isCode(kR09, positioning))
        problem("POSITIONING_SYSTEM",
                "'" + positioning + "' is not a positioning system of table R09");

    if (const auto it = root.find("CONFIG_MISSION_NUMBER"); it != root.end()) {
        // Only JSON integers pass, so 3.0 is rejected while 3 is accepted; the range ends at
        // 99998.
        if (!it->is_number_integer() || it->get<long long>() < 1 || it->get<long long>() > 99998)
            problem("CONFIG_MISSION_NUMBER", "is not a mission number from 1 to 99998");
        else
            metadata.configMissionNumber = static_cast<std::int32_t>(it->get<long long>());
    }
    if (const auto it = root.find("institution"); it != root.end()) {
        std::string text;
        if (const std::string reason = checkText(*it, 1024, text); !reason.empty())
            problem("institution", reason);
        else
            metadata.institution = text;
    }
    // Optional; each entry maps a sensor tag to a scheme text of up to 256 printable characters
    // that starts with a current R16 label.
    if (const auto it = root.find("VERTICAL_SAMPLING_SCHEME"); it != root.end()) {
        if (!it->is_object()) {
            problem("VERTICAL_SAMPLING_SCHEME", "is not an object of sensor tags and schemes");
        } else {
            for (const auto& [sensor, value] : it->items()) {
                const std::string key = "VERTICAL_SAMPLING_SCHEME." + sensor;
                std::string text;
                if (const std::string reason = checkText(value, 256, text); !reason.empty())
                    problem(key, reason);
                else if (!startsWithR16Label(text))
                    problem(key, "'" + text + "' does not start with a label of table R16");
                else
                    metadata.verticalSamplingScheme[sensor] = text;
            }
        }
    }
    if (const auto it = root.find("parameters"); it != root.end()) {
        if (!it->is_object()) {
            problem("parameters", "is not an object of \"<sensor>.<field>\" and R03 names");
        } else {
            for (const auto& [field, value] : it->items()) {
                const std::string key = "parameters." + field;
                // A field name without a dot, such as "temperature", is rejected before the R03
                // lookup.
                if (field.find('.') == std::string::npos) {
                    problem(key, "does not name a field as <sensor>.<field>");
                    continue;
                }
                // A value that is not a string counts as an unknown name; what is stored is the
                // table's own row->name, not the JSON text.
                const ParameterRow* row =
                    value.is_string() ? findParameter(value.get<std::string>()) : nullptr;
                if (!row || row->deprecated)
                    problem(key, "is not a current parameter name of table R03");
                else
                    metadata.parameters[field] = std::string(row->name);
            }
        }
    }
    // Each calibration value is optional on its own, and any finite JSON number is accepted,
    // integers included.
    for (const auto& [key, into] : {std::pair{"DARK_CHLA", &FloatMetadata::darkChla},
                                    std::pair{"SCALE_CHLA", &FloatMetadata::scaleChla}}) {
        const auto it = root.find(key);
        if (it == root.end()) continue;
        if (!it->is_number() || !std::isfinite(it->get<double>()))
            problem(key, "is not a number");
        else
            metadata.*into = it->get<double>();
    }
    // Having exactly one of the pair is a problem, reported under the one that is missing.
    if (metadata.darkChla.has_value() != metadata.scaleChla.has_value())
        problem(metadata.darkChla ? "SCALE_CHLA" : "DARK_CHLA",
                "is missing: CHLA needs both DARK_CHLA and SCALE_CHLA");
    if (problems.empty()) {
        // Runs only on success: a missing institution falls back to the data centre code.
        if (metadata.institution.empty()) metadata.institution = metadata.dataCentre;
        return true;
    }
    error.clear();
    // Problems are joined in the order found: unknown keys first, then required texts, then
    // patterns and optional keys.
    for (const std::string& p : problems)
        error += (error.empty() ? "" : "; ") + p;
    return false;
}

// Accepts "YYYY-MM-DD hh:mm:ss", or the same with a 'T' separator, with an optional trailing 'Z',
// and returns seconds since 1970-01-01 UTC. Fractions of a second, time zone offsets and years
// before 1950 give no value.
std::optional<std::int64_t> parseIsoTime(std::string_view text) {
    if (!text.empty() && text.back() == 'Z') text.remove_suffix(1);
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' ||
        (text[10] != 'T' && text[10] != ' ') || text[13] != ':' || text[16] != ':')
        return std::nullopt;
    auto number = [&](std::size_t at, std::size_t size, int& into) {
        const std::string_view part = text.substr(at, size);
        if (!allDigits(part)) return false;
        // allDigits has already passed, so atoi sees only digits and never a sign or a space.
        into = std::atoi(std::string(part).c_str());
        return true;
    };
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!number(0, 4, year) || !number(5, 2, month) || !number(8, 2, day) || !number(11, 2, hour) ||
        !number(14, 2, minute) || !number(17, 2, second))
        return std::nullopt;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // Leap years follow the Gregorian rule, so 2000 and 2024 are leap years and 2100 is not;
    // second 60 is rejected, so a leap second gives no value.
    if (year < 1950 || month < 1 || month > 12 || day < 1 ||
        day > kDays[month - 1] + (month == 2 && leap ? 1 : 0) || hour > 23 || minute > 59 ||
        second > 59)
        return std::nullopt;
    // Days from 1970-01-01 of a proleptic Gregorian date (the civil-days
    // algorithm of H. Hinnant, "chrono-Compatible Low-Level Date Algorithms").
    const int y = year - (month <= 2 ? 1 : 0);
    const int era = y / 400;
    const int yoe = y - era * 400;
    // Counts days from 1 March, so February's leap day falls at the end of the shifted year; for
    // January, (153 * 10 + 2) / 5 = 306.
    const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Trace for 1970-01-01: y = 1969, era = 4, yoe = 369, doy = 306, doe = 135080, and 4 * 146097
    // + 135080 - 719468 = 0.
    const std::int64_t days = static_cast<std::int64_t>(era) * 146097 + doe - 719468;
    // The hour, minute and second terms are int and stay small; only days is widened to 64 bits
    // before being multiplied by 86400.
    return days * 86400 + hour * 3600 + minute * 60 + second;
}

// Every line after the header needs cycle, time, latitude and longitude, plus position_qc when the
// header has it. Cells are split at commas, with no quoting, and trimmed of spaces.
bool parsePositions(std::string_view csv, PositionTable& positions, std::string& error) {
    std::vector<std::string> problems;
    std::size_t lineNumber = 0;
    bool header = true;
    bool hasQc = false;
    while (!csv.empty()) {
        const std::size_t end = csv.find('\n');
        std::string_view line = csv.substr(0, end);
        // The newline is consumed along with its line, and a last line without a newline ends the
        // loop.
        csv.remove_prefix(end == std::string_view::npos ? csv.size() : end + 1);
        ++lineNumber;
        // Handles CRLF files; blank lines are skipped but still counted, so the reported line
        // numbers match the file.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        std::vector<std::string_view> cells;
        for (std::size_t at = 0;;) {
            const std::size_t comma = line.find(',', at);
            cells.push_back(
                line.substr(at, comma == std::string_view::npos ? line.npos : comma - at));
            if (comma == std::string_view::npos) break;
            at = comma + 1;
        }
        for (std::string_view& cell : cells) {
            while (!cell.empty() && cell.front() == ' ')
                cell.remove_prefix(1);
            while (!cell.empty() && cell.back() == ' ')
                cell.remove_suffix(1);
        }
        const std::string where = "line " + std::to_string(lineNumber);
        if (header) {
            header = false;
            // The header fixes the row width for the whole file: 4 cells, or 5 when the fifth is
            // exactly "position_qc".
            const bool plain = cells.size() == 4;
            hasQc = cells.size() == 5 && cells[4] == "position_qc";
            if ((!plain && !hasQc) || cells[0] != "cycle" || cells[1] != "time" ||
                cells[2] != "latitude" || cells[3] != "longitude") {
                error = "line 1 is not the header cycle,time,latitude,longitude[,position_qc]";
                return false;
            }
            continue;
        }
        if (cells.size() != (hasQc ? 5u : 4u)) {
            problems.push_back(where + " has " + std::to_string(cells.size()) + " cells, not " +
                               (hasQc ? "5" : "4"));
            continue;
        }
        std::int32_t cycle = 0;
        // from_chars refuses a leading '+', the end check refuses trailing text such as "12a", and
        // the range check refuses negative numbers.
        const auto [cycleEnd, cycleError] =
            std::from_chars(cells[0].data(), cells[0].data() + cells[0].size(), cycle);
        if (cycleError != std::errc() || cycleEnd != cells[0].data() + cells[0].size() ||
            cycle < 0) {
            problems.push_back(where + ": cycle '" + std::string(cells[0]) +
                               "' is not a cycle number");
            continue;
        }
        CyclePosition position;
        const auto time = parseIsoTime(cells[1]);
        // The time is checked against 0 and 0xFFFFFFFF before the cast, so the stored uint32 never
        // wraps; years from 1950 to 1969 pass parseIsoTime but come out negative and are rejected
        // here.
        if (!time || *time < 0 || *time > 0xFFFFFFFFLL)
            problems.push_back(where + ": time '" + std::string(cells[1]) +
                               "' is not an ISO 8601 UTC time (2024-05-01T06:12:00Z)");
        else
            position.time = static_cast<std::uint32_t>(*time);
        // On error the parsed value is still written to into; the problem list is what makes the
        // whole parse fail.
        auto degrees = [&](std::string_view cell, double limit, std::string_view name,
                           double& into) {
            const std::string text(cell);
            char* stop = nullptr;
            into = std::strtod(text.c_str(), &stop);
            // strtod must consume the whole cell, so "45N" fails; "nan" and "inf" parse but fail
            // isfinite.
            if (text.empty() || stop != text.c_str() + text.size() || !std::isfinite(into) ||
                std::fabs(into) > limit) {
                problems.push_back(where + ": " + std::string(name) + " '" + text +
                                   "' is not in decimal degrees from " +
                                   std::to_string(static_cast<int>(-limit)) + " to " +
                                   std::to_string(static_cast<int>(limit)));
            }
        };
        degrees(cells[2], 90, "latitude", position.latitude);
        degrees(cells[3], 180, "longitude", position.longitude);
        if (hasQc) {
            if (cells[4].size() != 1 || !isCode(kRD2, cells[4]))
                problems.push_back(where + ": position_qc '" + std::string(cells[4]) +
                                   "' is not a flag of table RD2");
            else
                position.qc = cells[4][0];
        }
        // emplace does not replace, so a repeated cycle keeps its first row and is reported as a
        // problem.
        if (!positions.emplace(cycle, position).second)
            problems.push_back(where + ": cycle " + std::to_string(cycle) + " has a row already");
    }
    // If header is still true, no non-blank line was read at all.
    if (header) {
        error = "the file is empty (it needs the header cycle,time,latitude,longitude)";
        return false;
    }
    if (problems.empty()) return true;
    error.clear();
    for (const std::string& p : problems)
        error += (error.empty() ? "" : "; ") + p;
    return false;
}

} // namespace xelo::archive
