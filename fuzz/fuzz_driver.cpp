// Fuzz target for the whole driver: the input's first byte picks a sensor
// tag, whether the variants that the classic report refuses are written, and
// whether the seawater properties are derived and a position is given; the
// rest is the data file. It is decoded by DecodeDataFile through a file layer
// in memory into the classic and the tidy report, and on one input in 16
// (chosen by a hash of its bytes, so that a finding replays alone) also into
// the NetCDF report, made with the netCDF library's in-memory mode. Nothing
// may crash; the reports appear exactly when the decoder's code is one the
// branch writes; every classic data line is one sample of the result area,
// its time and values parse back to the area's at the printed precision; the
// tidy report has one row per sample, as many cells per row as its header,
// and the classic report's values with the same digits; a NetCDF report
// reopens with one observation per sample; no temporary file remains.
#include "core/decode_driver.h"
#include "core/memory_file_system.h"
#include "core/sensor_branches.h"
#include "decoder_catalog.h"
#include "framing/bytes.h"
#include "framing/module_state.h"
#include "framing/tags.h"
#include "writers/calendar.h"
#include "writers/netcdf_report.h"
#include "writers/quality_report_columns.h"
#include "writers/report_writing.h"
#include "writers/sensor_report.h"
#include "writers/tag_words.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#if XELO_FUZZ_OWN_LEAK_CHECK
#include <sanitizer/allocator_interface.h>
#include <sanitizer/lsan_interface.h>
#endif

#ifdef XELO_FUZZ_NETCDF
#include <netcdf.h>
#include <netcdf_mem.h>
#endif

namespace {

void require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "broken promise: %s\n", what);
    std::abort();
}

xelo::MemoryFileSystem* gFiles = nullptr;

// The NetCDF report, made in memory and stored under the path the driver
// gives (the report's temporary file in the file layer).
bool writeNetcdfInMemory(const xelo::DecodedFile& file, const std::string& path,
                         std::string& error) {
    std::string bytes;
    if (!xelo::writeNetcdfReportToMemory(file, bytes, error)) return false;
    gFiles->files[path] = std::move(bytes);
    return true;
}

// The decoder the driver calls, wrapped: the call's data must be the data
// file's bytes (at most the read buffer's size), and its code is kept for
// the checks.
struct DecoderCall {
    DecodeFunction decoder = nullptr;
    const std::uint8_t* expected = nullptr;
    std::size_t expectedSize = 0;
    int calls = 0;
    std::int32_t code = 0;
    void* area = nullptr; // the result area of the first call
} gCall;

// The first call decodes the data file's bytes. A second one may probe
// whether the data end inside a record: the same bytes followed by filler
// only, into another result area.
std::int32_t XELO_CDECL recordedDecode(void* result, const std::uint8_t* data,
                                       std::int32_t length) {
    const bool probe = gCall.calls == 1;
    require(gCall.calls < 2, "the driver called the decoder more than twice");
    require(
        length >= 0 &&
            (probe ? static_cast<std::size_t>(length) > gCall.expectedSize
                   : static_cast<std::size_t>(length) == gCall.expectedSize) &&
            (gCall.expectedSize == 0 || std::memcmp(data, gCall.expected, gCall.expectedSize) == 0),
        "the decoder was not given the data file's bytes");
    ++gCall.calls;
    if (!probe) {
        gCall.area = result;
        gCall.code = gCall.decoder(result, data, length);
        return gCall.code;
    }
    require(result != gCall.area, "a probe decoded into the reports' result area");
    for (std::int32_t i = static_cast<std::int32_t>(gCall.expectedSize); i < length; ++i)
        require(data[i] == 0x1A, "a probe appended something else than filler");
    return gCall.decoder(result, data, length);
}

struct Setup {
    xelo::MemoryFileSystem files;
    std::unique_ptr<xelo::ProgramState> state = std::make_unique<xelo::ProgramState>();
    bool netcdf = xelo::netcdfAvailable();
    Setup() {
        gFiles = &files;
        static int handle;
        state->library.handle = &handle;
        for (const auto& info : xelo::fuzz::decoderCatalog())
            state->library.entries[info.entry] = reinterpret_cast<void*>(info.decode);
        state->fileSystem = &files;
        state->netcdfWriter = writeNetcdfInMemory;
        state->request.programVersion = "fuzz_driver";
    }
};

// FNV-1a of the input, so that the inputs that write NetCDF are fixed.
std::uint32_t hashOf(const std::uint8_t* bytes, std::size_t size) {
    std::uint32_t h = 2166136261u;
    for (std::size_t i = 0; i < size; ++i)
        h = (h ^ bytes[i]) * 16777619u;
    return h;
}

// The parts of `text` between separators, into `parts` (whose memory is
// kept from one call to the next: the checks run per line).
void splitInto(std::string_view text, char separator, std::vector<std::string_view>& parts) {
    parts.clear();
    while (true) {
        const std::size_t at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return;
        text.remove_prefix(at + 1);
    }
}

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    splitInto(text, separator, parts);
    return parts;
}

// A number as text ("-12.345", "nan", "1e5"); NaN when it is none. Plain
// decimals of up to 17 digits are read exactly as an integer over a power of
// ten (one rounding), others by strtod.
double parseNumber(std::string_view text) {
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                         1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const bool negative = !text.empty() && text[0] == '-';
    std::uint64_t mantissa = 0;
    int digits = 0, decimals = -1;
    for (std::size_t i = negative ? 1 : 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.' && decimals < 0) {
            decimals = 0;
            continue;
        }
        if (c < '0' || c > '9' || ++digits > 17) {
            char buffer[512];
            if (text.size() >= sizeof buffer) return NAN;
            std::memcpy(buffer, text.data(), text.size());
            buffer[text.size()] = '\0';
            char* end = nullptr;
            const double value = std::strtod(buffer, &end);
            return end == buffer + text.size() && text.size() > 0 ? value : NAN;
        }
        mantissa = mantissa * 10 + static_cast<unsigned>(c - '0');
        if (decimals >= 0) ++decimals;
    }
    if (digits == 0) return NAN;
    const double value = static_cast<double>(mantissa) / kPowers[decimals < 0 ? 0 : decimals];
    return negative ? -value : value;
}

// The values of a classic line ("12,29.90,...") that the tidy row of `cells`
// must hold: those of the fields the analysis line of the row's phase and
// mode carries. A field it leaves out is a stand-in the classic line prints
// as 0, and its tidy cells are empty.
void analysisValues(const xelo::ReportVariant& variant, const std::vector<std::string_view>& cells,
                    std::string_view values, std::string& kept) {
    kept.assign(values);
    // The words of the phases and modes, read once.
    static const auto words = [] {
        std::array<std::string, xelo::kPhaseCount + xelo::kModeCount> all;
        for (std::uint8_t p = 0; p < xelo::kPhaseCount; ++p)
            all[p] = std::string(xelo::phaseWord(p).view());
        for (std::uint8_t k = 0; k < xelo::kModeCount; ++k)
            all[xelo::kPhaseCount + k] = std::string(xelo::modeWord(k).view());
        return all;
    }();
    int phase = -1, kind = -1;
    for (int p = 0; p < xelo::kPhaseCount; ++p)
        if (words[static_cast<std::size_t>(p)] == cells[1]) phase = p;
    for (int k = 0; k < xelo::kModeCount; ++k)
        if (words[static_cast<std::size_t>(xelo::kPhaseCount + k)] == cells[2]) kind = k;
    if (phase < 0 || kind < 0) return;
    const xelo::ReportFormat& format = *variant.format;
    const xelo::LineFields classic = format.sampleFields(phase, static_cast<std::uint8_t>(kind));
    const xelo::LineFields analysis = format.analysisFields(phase, static_cast<std::uint8_t>(kind));
    if (classic.size() == analysis.size()) return;
    static std::vector<std::string_view> printed;
    splitInto(values, ',', printed);
    kept.clear();
    std::size_t next = 0;
    for (const xelo::Field& field : classic) {
        std::size_t column = 3;
        for (const xelo::CatalogueField& c : variant.fields) {
            if (c.field.offset == field.offset && c.field.type == field.type) break;
            column += c.field.repeat;
        }
        unsigned count = field.repeat;
        if (field.countFrom >= 0) {
            count = 0;
            for (unsigned i = 0; i < field.repeat && column + i < cells.size(); ++i)
                count += !cells[column + i].empty();
        }
        const bool carried = xelo::lineCarries(analysis, field);
        for (unsigned i = 0; i < count && next < printed.size(); ++i, ++next) {
            if (carried) {
                kept.append(kept.empty() ? "" : ",").append(printed[next]);
            } else {
                require(printed[next] == "0", "a classic stand-in value that is not 0");
                require(column + i < cells.size() && cells[column + i].empty(),
                        "a stand-in value in the tidy report");
            }
        }
    }
    for (; next < printed.size(); ++next)
        kept.append(kept.empty() ? "" : ",").append(printed[next]);
}

// The tidy report's time of a classic timestamp "YYYY-MM-DD HH:MM:SS": the
// classic report counts from 2000 and wraps below it, the tidy report gives
// the true date of the same seconds since 1970 ("YYYY-MM-DDTHH:MM:SSZ").
std::string trueTimeOfClassic(std::string_view classic) {
    auto number = [&](std::size_t at, std::size_t digits) {
        std::int64_t value = 0;
        for (std::size_t i = at; i < at + digits; ++i) {
            require(classic[i] >= '0' && classic[i] <= '9', "a classic time that is not digits");
            value = value * 10 + (classic[i] - '0');
        }
        return value;
    };
    require(classic.size() == 19, "a classic time of the wrong length");
    // Days from 2000-01-01 to the civil date (Gregorian, March-based years).
    std::int64_t year = number(0, 4), month = number(5, 2), day = number(8, 2);
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = year / 400, yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    const std::int64_t days = era * 146097 + dayOfEra - 730425;
    const std::int64_t since2000 =
        days * 86400 + number(11, 2) * 3600 + number(14, 2) * 60 + number(17, 2);
    const auto since1970 = static_cast<std::uint32_t>(
        static_cast<std::uint64_t>(since2000 + xelo::kSeconds1970To2000) & 0xffffffffu);
    const xelo::UtcTime t = xelo::utcFromUnixSeconds(since1970);
    char text[32];
    std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02uZ", t.year, unsigned{t.month},
                  unsigned{t.day}, unsigned{t.hour}, unsigned{t.minute}, unsigned{t.second});
    return text;
}

// The tidy report holds the classic report's samples in its order: per data
// line of the classic report (not a section or mode line) one row with the
// same date and time, and the row's non-empty value cells are the line's
// values, less the stand-ins that the analysis formats leave out. Every row
// has the header's number of cells; lines end in LF.
void checkTidyAgainstClassic(const xelo::ReportVariant& variant, const std::string& classic,
                             const std::string& tidy) {
    require(tidy.find('\r') == std::string::npos && !tidy.empty() && tidy.back() == '\n',
            "the tidy report has a CR or no final LF");
    std::vector<std::string_view> rows =
        split(std::string_view(tidy).substr(0, tidy.size() - 1), '\n');
    std::size_t r = 0;
    while (r < rows.size() && !rows[r].empty() && rows[r][0] == '#')
        ++r;
    require(r < rows.size() && rows[r].starts_with("time,time_qc,phase,mode,"),
            "the tidy report has no header after its comments");
    const std::vector<std::string_view> header = split(rows[r], ',');
    const std::size_t columns = header.size();
    // The derived seawater columns, at the end of the header, and the
    // quality flags.
    std::vector<bool> derived(columns, false), flag(columns, false);
    for (std::size_t c = 0; c < columns; ++c) {
        flag[c] = header[c].ends_with("_qc");
        for (const xelo::DerivedColumn& d : xelo::kDerivedColumns)
            if (header[c].starts_with(d.name) && header[c].substr(d.name.size()).starts_with(" ("))
                derived[c] = true;
    }
    static std::vector<std::string_view> cells, plain;
    static std::string values, expected;
    ++r;
    for (std::string_view line : split(classic, '\n')) {
        if (line.empty() || line[0] == '[' || line[0] == '(') continue;
        require(line.size() >= 22 && line.substr(line.size() - 1) == "\r",
                "a classic line without CR LF");
        require(r < rows.size(), "the tidy report has fewer samples than the classic one");
        splitInto(rows[r++], ',', cells);
        require(cells.size() == columns, "a tidy row without the header's number of cells");
        require(cells[0] == trueTimeOfClassic(line.substr(0, 19)),
                "a tidy time that is not the true date of the classic one");
        // The value cells, apart from the quality flags (one digit of the
        // flag scale each).
        values.clear();
        for (std::size_t c = 2; c < cells.size(); ++c) {
            if (derived[c]) {
                // Empty where the property cannot be derived, else a finite
                // number.
                if (cells[c].empty()) continue;
                require(cells[c].find_first_not_of("-.0123456789") == std::string_view::npos &&
                            std::isfinite(parseNumber(cells[c])),
                        "a derived cell that is not a finite number");
                continue;
            }
            if (flag[c]) {
                require(cells[c].size() == 1 &&
                            std::string_view("012349").find(cells[c][0]) != std::string_view::npos,
                        "a tidy quality flag outside the flag scale");
                continue;
            }
            if (c < 4) continue; // phase and mode
            if (!cells[c].empty()) values.append(values.empty() ? "" : ",").append(cells[c]);
        }
        // The row's cells without its quality flags, as the field catalogue
        // counts the columns.
        plain.clear();
        for (std::size_t c = 0; c < cells.size(); ++c)
            if (!flag[c] && !derived[c]) plain.push_back(cells[c]);
        analysisValues(variant, plain, line.substr(20, line.size() - 21), expected);
        require(values == expected, "a tidy row whose values are not the classic line's");
    }
    require(r == rows.size(), "the tidy report has more samples than the classic one");
}

// One sample of the result area as the reports hold it.
struct SampleAt {
    int phase;
    const std::uint8_t* bytes;
};

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's
// days_from_civil).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

bool digitsAt(std::string_view text, std::size_t at, std::size_t count, unsigned& value) {
    value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + static_cast<unsigned>(text[i] - '0');
    }
    return true;
}

// "yyyy-mm-dd hh:mm:ss" as seconds since 1970; -1 when malformed.
std::int64_t parseClassicTime(std::string_view text) {
    unsigned y, mo, d, h, mi, se;
    if (text.size() < 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' ||
        text[13] != ':' || text[16] != ':' || !digitsAt(text, 0, 4, y) ||
        !digitsAt(text, 5, 2, mo) || !digitsAt(text, 8, 2, d) || !digitsAt(text, 11, 2, h) ||
        !digitsAt(text, 14, 2, mi) || !digitsAt(text, 17, 2, se))
        return -1;
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || se > 59) return -1;
    return daysFromCivil(y, mo, d) * 86400 + h * 3600 + mi * 60 + se;
}

// One printed value against the area's, at the field's printed precision.
void checkValue(const xelo::Field& field, const std::uint8_t* at, std::string_view token) {
    require(!token.empty(), "an empty classic value");
    const std::size_t sign = token[0] == '-' ? 1 : 0;
    if (field.type == xelo::FieldType::F32 || field.type == xelo::FieldType::F64) {
        const double value = field.type == xelo::FieldType::F32
                                 ? static_cast<double>(xelo::loadF32(at))
                                 : xelo::loadF64(at);
        if (std::isnan(value)) {
            require(token.substr(sign) == "nan", "a classic value that is not the area's NaN");
            return;
        }
        if (std::isinf(value)) {
            require(token.substr(sign) == "inf" && (sign == 1) == (value < 0),
                    "a classic value that is not the area's infinity");
            return;
        }
        // -?digits, and exactly the field's decimals after a point.
        const std::size_t point = token.find_first_not_of("0123456789", sign);
        const bool shaped =
            field.decimals == 0
                ? point == std::string_view::npos && token.size() > sign
                : point != std::string_view::npos && point > sign && token[point] == '.' &&
                      token.size() - point - 1 == field.decimals &&
                      token.find_first_not_of("0123456789", point + 1) == std::string_view::npos;
        require(shaped, "a classic value without the field's decimals");
        static constexpr double kHalfUnit[] = {0.5,   0.05,  0.005, 5e-4,  5e-5,  5e-6,
                                               5e-7,  5e-8,  5e-9,  5e-10, 5e-11, 5e-12,
                                               5e-13, 5e-14, 5e-15, 5e-16, 5e-17, 5e-18};
        const double half = field.decimals < std::size(kHalfUnit)
                                ? kHalfUnit[field.decimals]
                                : 0.5 * std::pow(10.0, -static_cast<int>(field.decimals));
        const double printed = parseNumber(token);
        const double largest = std::max(std::fabs(value), std::fabs(printed));
        const double slack = 4 * (std::nextafter(largest, INFINITY) - largest);
        require(std::fabs(printed - value) <= half * (1 + 1e-9) + slack,
                "a classic value that does not parse back to the area's");
        return;
    }
    std::int64_t value = 0;
    switch (field.type) {
    case xelo::FieldType::U8:
        value = at[0];
        break;
    case xelo::FieldType::I8:
        value = static_cast<std::int8_t>(at[0]);
        break;
    case xelo::FieldType::U16:
        value = xelo::loadU16(at);
        break;
    case xelo::FieldType::I16:
        value = xelo::loadI16(at);
        break;
    case xelo::FieldType::U32:
        value = xelo::loadU32(at);
        break;
    case xelo::FieldType::I32:
        value = xelo::loadI32(at);
        break;
    default:
        break;
    }
    // At most 10 digits: a 32-bit value.
    require(token.size() > sign && token.size() - sign <= 10 &&
                token.find_first_not_of("0123456789", sign) == std::string_view::npos,
            "a classic integer that is not digits");
    std::int64_t printed = 0;
    for (std::size_t i = sign; i < token.size(); ++i)
        printed = printed * 10 + (token[i] - '0');
    require((sign ? -printed : printed) == value, "a classic integer that is not the area's");
}

// Every classic line against the result area: a section line opens the
// samples of its phase, a mode line precedes a sample of its kind, and each
// data line is the next sample, with its time and its line's values in
// order. Answers the number of samples.
std::size_t checkClassicAgainstArea(const xelo::ReportFormat& format,
                                    std::span<const std::uint8_t> area,
                                    const std::string& classic) {
    std::vector<SampleAt> samples;
    xelo::forEachReportedSample(area, format,
                                [&](int phase, std::uint32_t, const std::uint8_t* at) {
                                    samples.push_back({phase, at});
                                });
    require(classic.empty() || classic.ends_with("\r\n"), "a classic report without a final CR LF");
    std::size_t next = 0;
    int section = -1;
    for (std::string_view line : split(classic, '\n')) {
        if (line.empty()) continue;
        require(line.back() == '\r', "a classic line without CR LF");
        line.remove_suffix(1);
        if (!line.empty() && line[0] == '[') {
            require(next < samples.size(), "a section line after the last sample");
            section = samples[next].phase;
            require(line == xelo::phaseTagText(static_cast<std::uint8_t>(section)),
                    "a section line that is not the phase of its samples");
            continue;
        }
        if (!line.empty() && line[0] == '(') {
            require(next < samples.size() && line == xelo::modeTagText(samples[next].bytes[0]),
                    "a mode line that is not the kind of its sample");
            continue;
        }
        require(next < samples.size(), "more classic lines than samples in the area");
        const SampleAt sample = samples[next++];
        // The reports print times from 2000 on: one before wraps round 2^32.
        const std::int64_t k2000 = daysFromCivil(2000, 1, 1) * 86400;
        require(sample.phase == section, "a sample outside its phase's section");
        const std::uint32_t since2000 =
            xelo::loadU32(sample.bytes + 1) - static_cast<std::uint32_t>(k2000);
        require(line.size() >= 20 && line[19] == ',' &&
                    parseClassicTime(line.substr(0, 19)) == std::int64_t{since2000} + k2000,
                "a classic time that is not the sample's");
        static std::vector<std::string_view> tokens;
        splitInto(line.substr(20), ',', tokens);
        std::size_t t = 0;
        for (const xelo::Field& field : format.sampleFields(sample.phase, sample.bytes[0])) {
            const unsigned count = field.valueCount(sample.bytes);
            for (unsigned i = 0; i < count; ++i, ++t) {
                require(t < tokens.size(), "a classic line with too few values");
                checkValue(field, sample.bytes + field.offset + i * xelo::fieldWidth(field.type),
                           tokens[t]);
            }
        }
        require(t == tokens.size() || (t == 0 && tokens.size() == 1 && tokens[0].empty()),
                "a classic line with too many values");
    }
    require(next == samples.size(), "fewer classic lines than samples in the area");
    return samples.size();
}

// The tidy report's data rows: its lines after the comments and the header.
std::size_t tidyRows(const std::string& tidy) {
    std::size_t rows = 0;
    bool header = false;
    for (std::size_t at = 0; at < tidy.size();) {
        std::size_t end = tidy.find('\n', at);
        if (end == std::string::npos) end = tidy.size();
        if (end > at && tidy[at] != '#') {
            rows += header;
            header = true;
        }
        at = end + 1;
    }
    return rows;
}

#ifdef XELO_FUZZ_NETCDF
// The length of the NetCDF file's `obs` dimension, reopened from memory.
std::size_t netcdfObservations(std::string bytes) {
    int id = -1;
    require(nc_open_mem("report.nc", NC_NOWRITE, bytes.size(), bytes.data(), &id) == NC_NOERR,
            "a NetCDF report that does not reopen");
    int dimension = -1;
    std::size_t length = 0;
    require(nc_inq_dimid(id, "obs", &dimension) == NC_NOERR &&
                nc_inq_dimlen(id, dimension, &length) == NC_NOERR,
            "a NetCDF report without its obs dimension");
    nc_close(id);
    return length;
}
#endif

// One input decoded and checked. Answers whether it wrote a netCDF-4
// report (see LLVMFuzzerTestOneInput).
bool decodeAndCheck(const std::uint8_t* bytes, std::size_t size) {
    static Setup setup;
    if (size == 0 || size > 262145 + 1) return false;
    const auto branches = xelo::sensorBranches();
    const xelo::SensorBranch& branch = branches[bytes[0] % branches.size()];
    const std::size_t options = bytes[0] / branches.size();
    xelo::OutputRequest& request = setup.state->request;
    request.allVariants = options % 2 == 1;
    request.derive = (options >> 1) % 2 == 1;
    request.position = (options >> 2) % 2 == 1
                           ? std::optional<xelo::Position>(xelo::Position{-42.5, 171.25})
                           : std::nullopt;
    const std::uint32_t hash = hashOf(bytes, size);
    const bool netcdf = setup.netcdf && hash % 16 == 0;
    request.formats = static_cast<std::uint8_t>(xelo::ClassicOutput | xelo::TidyOutput |
                                                (netcdf ? xelo::NetcdfOutput : 0));
    // netCDF-4 on one NetCDF input in four: the HDF5 library under it is
    // slower and keeps memory from one file to the next, so these runs go
    // without the leak check (the writer's code is the same for both models
    // but for the types).
    request.netcdf.model =
        (hash >> 4) % 4 == 0 ? xelo::NetcdfModel::Netcdf4 : xelo::NetcdfModel::Classic;

    const std::string stem = "/fuzz/F_" + std::string(branch.tag);
    const std::string data = stem + "hex";
    const std::string reports[] = {stem + "csv", stem + "tidy.csv", stem + "nc"};
    auto& files = setup.files.files;
    // Every file goes with the run: a run that ends holding more memory than
    // it began with makes libFuzzer look for a leak, which costs more than
    // the run itself.
    struct Clear {
        std::map<std::string, std::string>& files;
        ~Clear() { files.clear(); }
    } clear{files};
    files[data].assign(reinterpret_cast<const char*>(bytes + 1), size - 1);

    // The decoder's code, from the one call the driver makes.
    void*& entry = setup.state->library.entries[branch.entry];
    gCall = DecoderCall{reinterpret_cast<DecodeFunction>(entry), bytes + 1,
                        std::min<std::size_t>(size - 1, xelo::kReadBufferSize), 0, 0};
    const bool decodable = gCall.decoder != nullptr;
    if (decodable) entry = reinterpret_cast<void*>(&recordedDecode);
    const auto outcome = xelo::DecodeDataFile(*setup.state, data.c_str(), 0);
    if (decodable) entry = reinterpret_cast<void*>(gCall.decoder);
    require(decodable ? gCall.calls >= 1 : gCall.calls == 0,
            "the driver did not call the decoder once");
    const std::int32_t code = gCall.code;

    bool accepted = false;
    const xelo::ReportVariant* variant = nullptr;
    if (decodable) {
        variant = branch.report->variantFor(code);
        accepted = variant && (variant->classic || request.allVariants);
    }
    require(outcome.reportWritten == accepted,
            "a report without an accepted code, or none with one");
    for (const std::string& report : reports)
        require(files.count(report) == (accepted && (netcdf || &report != &reports[2]) ? 1u : 0u),
                "a report file disagrees with the outcome");
    require(files.size() == 1 + (accepted ? (netcdf ? 3u : 2u) : 0u),
            "a temporary file was left behind");
    require(outcome.kind == (accepted ? xelo::MessageKind::Information : xelo::MessageKind::Error),
            "the message kind disagrees with the outcome");
    if (!accepted) return false;
    const std::string& classic = files[reports[0]];
    const std::string& tidy = files[reports[1]];
    const std::span<const std::uint8_t> area(setup.state->DecodeBuffer,
                                             sizeof setup.state->DecodeBuffer);
    const std::size_t samples = checkClassicAgainstArea(*variant->format, area, classic);
    require(tidyRows(tidy) == samples, "the tidy report has not one row per sample");
    checkTidyAgainstClassic(*variant, classic, tidy);
#ifdef XELO_FUZZ_NETCDF
    if (netcdf)
        require(netcdfObservations(files[reports[2]]) == samples,
                "a NetCDF report without one observation per sample");
#endif
    return netcdf && request.netcdf.model == xelo::NetcdfModel::Netcdf4;
}

#if XELO_FUZZ_OWN_LEAK_CHECK
// Allocations and frees made during a run, counted by the allocator's hooks.
struct AllocationCount {
    std::size_t allocations = 0, frees = 0;
    bool counting = false;
    void start() {
        allocations = frees = 0;
        counting = true;
    }
    // Whether the run ended holding more blocks than it began with.
    bool stop() {
        counting = false;
        return allocations > frees;
    }
} gAllocationCount;

void countAllocation(const volatile void*, std::size_t) {
    if (gAllocationCount.counting) ++gAllocationCount.allocations;
}
void countFree(const volatile void*) {
    if (gAllocationCount.counting) ++gAllocationCount.frees;
}
#endif

} // namespace

#if XELO_FUZZ_OWN_LEAK_CHECK
// Leaks are looked for here, not by libFuzzer. libFuzzer suspects one after
// every run that ends holding more blocks than it began with: it runs the
// input again and then scans the whole process for unreferenced blocks. The
// HDF5 library under a netCDF-4 report keeps some 50 blocks more for every
// file it writes (referenced from its own tables, and as many on a second
// run of the same input), so every netCDF-4 run was scanned, at about the
// cost of all other runs together, and after 1,000 such runs libFuzzer
// stops looking for leaks at all. The target does what libFuzzer does for
// every run but those: the writer's code for netCDF-4 is the classic
// model's but for the types, and the classic runs check it. So libFuzzer's
// own check is off; a -detect_leaks= of the command line leaves leaks to
// libFuzzer alone.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    for (int i = 1; i < *argc; ++i)
        if (std::strncmp((*argv)[i], "-detect_leaks=", 14) == 0) return 0;
    static std::vector<char*> arguments;
    arguments.assign(*argv, *argv + *argc);
    static char noLeakCheck[] = "-detect_leaks=0";
    arguments.insert(arguments.begin() + 1, noLeakCheck);
    arguments.push_back(nullptr);
    *argv = arguments.data();
    *argc = static_cast<int>(arguments.size() - 1);
    __sanitizer_install_malloc_and_free_hooks(countAllocation, countFree);
    return 0;
}
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
#if XELO_FUZZ_OWN_LEAK_CHECK
    gAllocationCount.start();
    const bool hdf5 = decodeAndCheck(bytes, size);
    if (!gAllocationCount.stop() || hdf5) return 0;
    // Blocks kept on a first run (a cache filled, a buffer grown) are not
    // kept again by a second run of the same input; what the second run
    // allocates is not reported.
    __lsan_disable();
    gAllocationCount.start();
    decodeAndCheck(bytes, size);
    const bool held = gAllocationCount.stop();
    __lsan_enable();
    if (held) require(__lsan_do_recoverable_leak_check() == 0, "memory leaked");
#else
    decodeAndCheck(bytes, size);
#endif
    return 0;
}
