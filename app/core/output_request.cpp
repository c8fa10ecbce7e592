/*
 * Parses two command-line values of an OutputRequest: a comma-separated --format list into a set
 * of OutputFormat bits, and a --position "LAT,LON" into a Position checked against the latitude
 * and longitude ranges. Both return false with a message for the user in `error`, and write their
 * output argument only on success. Position parsing rests on a local helper that accepts a number
 * only when it fills the whole trimmed text.
 */
#include "core/output_request.h"

#include <charconv>
#include <cmath>

namespace xelo {
namespace {

// Only spaces are removed; a tab or other blank stays and makes the number fail.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

// A finite decimal number that is the whole of `text` (a leading "+" allowed,
// but only as its one sign).
std::optional<double> decimalNumber(std::string_view text) {
    text = trimmed(text);
    // from_chars accepts a leading '-' but not '+', so one '+' is stripped here; a sign after it
    // ("+-5", "++5") is refused, or "+-5" would parse as -5.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && (text.front() == '-' || text.front() == '+')) return std::nullopt;
    }
    double value = 0;
    // Fixed format takes no exponent, so "1e3" stops at 'e' and fails the whole-text test below.
    const auto r =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    // Example: " 43.7 " trims to "43.7" and parses; "43.7x" leaves r.ptr short of the end; a lone
    // "+" leaves empty text; all but the first give nullopt.
    if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size() ||
        !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

// Items are matched exactly, with no trimming and with case kept; a repeated word only sets its
// bit again, so "tidy,tidy" gives 2. An empty text, or a trailing comma ("classic,"), yields an
// empty item and the "needs a list" message.
bool parseFormatList(std::string_view text, std::uint8_t& formats, std::string& error) {
    std::uint8_t chosen = 0;
    while (true) {
        const std::size_t comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        const OutputFormatName* found = nullptr;
        for (const OutputFormatName& format : kOutputFormats)
            if (format.word == item) found = &format;
        // "archive" is tested apart because kOutputFormats leaves it out.
        if (item == kArchiveFormatWord) {
            chosen = static_cast<std::uint8_t>(chosen | ArchiveOutput);
        } else if (!found) {
            error = item.empty()
                        ? "--format needs a list of formats (classic, tidy, netcdf, archive)"
                        : "unknown format \"" + std::string(item) +
                              "\" (the formats are classic, tidy, netcdf and archive)";
            return false;
        } else {
            chosen = static_cast<std::uint8_t>(chosen | found->format);
        }
        // Example: "classic,tidy" sets bit 1, drops "classic," and then sets bit 2 on "tidy"; with
        // no comma left the loop ends, giving 3.
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    formats = chosen;
    return true;
}

// The text splits at its first comma, so "1,2,3" hands "2,3" to the longitude and fails. With no
// comma at all, the longitude is missing and the general message is given. The limits are
// inclusive: 90 and -180 pass.
bool parsePosition(std::string_view text, Position& position, std::string& error) {
    const std::size_t comma = text.find(',');
    const auto latitude = decimalNumber(text.substr(0, comma));
    const auto longitude =
        comma == std::string_view::npos ? std::nullopt : decimalNumber(text.substr(comma + 1));
    if (!latitude || !longitude) {
        error = "--position needs LAT,LON in decimal degrees, as 43.7,-7.25";
        return false;
    }
    if (*latitude < -90 || *latitude > 90) {
        error = "the latitude of --position lies outside -90 to 90 degrees";
        return false;
    }
    if (*longitude < -180 || *longitude > 180) {
        error = "the longitude of --position lies outside -180 to 180 degrees";
        return false;
    }
    position = {*latitude, *longitude};
    return true;
}

} // namespace xelo
