// Writes the field catalogue of every sensor variant as JSON, for the Python
// package to view result areas with: the result layout, the sections and
// fields each report writes, and the messages of every failure. Everything
// comes from the C++ tables; the package holds no layout of its own.
//
//   xelo_catalogue catalogue FILE   the catalogue the package ships
//   xelo_catalogue layouts FILE     sizeof/offsetof of every sample and result
//                                   struct, for the tests to check it against
#include "core/driver_messages.h"
#include "core/library_binding.h"
#include "core/program_state.h"
#include "core/sensor_branches.h"
#include "framing/tags.h"
#include "layouts/crover.h"
#include "layouts/do.h"
#include "layouts/eco.h"
#include "layouts/ecov2.h"
#include "layouts/ext_trig.h"
#include "layouts/ocr.h"
#include "layouts/ramses.h"
#include "layouts/sbe41.h"
#include "layouts/sbeph.h"
#include "layouts/suna.h"
#include "layouts/uvp6_blk.h"
#include "layouts/uvp6_lpm.h"
#include "sensor_registry.h"
#include "writers/netcdf_quality.h"
#include "writers/netcdf_schema.h"
#include "writers/quality_report_columns.h"
#include "writers/sensor_report.h"
#include "writers/tag_words.h"
#include "xelo_version.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace xelo {
namespace {

std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            // Eight bytes hold the six characters of the escape plus the terminating NUL with room
            // to spare.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Renders any iterable as a JSON array on one line, joining what `render` returns for each element
// with ", ". An empty range gives "[]". `render` can be a function such as `quoted` or `number`,
// or a lambda, as long as its result can be appended to a std::string.
template <class T> std::string list(const T& values, auto&& render) {
    std::string out = "[";
    bool first = true;
    for (const auto& value : values) {
        if (!first) out += ", ";
        first = false;
        out += render(value);
    }
    return out + "]";
}

// Narrower integer fields (u8, int, size_t cast down) all pass through this one overload as
// decimal text.
std::string number(long long value) {
    return std::to_string(value);
}
std::string boolean(bool value) {
    return value ? "true" : "false";
}

// `Value`, and any role not listed in the switch, falls through to "value".
std::string_view roleName(FieldRole role) {
    switch (role) {
    case FieldRole::StandardDeviation:
        return "standard_deviation";
    case FieldRole::Median:
        return "median";
    case FieldRole::Value:
        break;
    }
    return "value";
}

// An enumerator missing from the switch yields an empty type name in the catalogue rather than a
// failure.
std::string_view typeName(FieldType type) {
    switch (type) {
    case FieldType::F32:
        return "f32";
    case FieldType::F64:
        return "f64";
    case FieldType::U8:
        return "u8";
    case FieldType::I8:
        return "i8";
    case FieldType::U16:
        return "u16";
    case FieldType::I16:
        return "i16";
    case FieldType::U32:
        return "u32";
    case FieldType::I32:
        return "i32";
    }
    return "";
}

// A real as JSON, exactly: the shortest text that reads back as the double.
std::string real(double value) {
    // Tries 1 to 17 significant digits and keeps the first text that strtod reads back as exactly
    // the same double. 17 digits are enough to round-trip any finite double, so a finite value
    // always ends with matching text. For 0.1, "%.1g" gives "0.1", which reads back equal, so the
    // loop stops at one digit; 1.0/3 needs 16 or 17.
    char text[32];
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, value);
        if (std::strtod(text, nullptr) == value) break;
    }
    return text;
}

// Picks one of three forms. A Char attribute, or one with no numbers at all, is written as "text".
// Otherwise it is written as "values" from the reals if there are any, and from the integers only
// when there are no reals.
std::string attributeJson(const NcAttribute& a) {
    std::string out = "{\"name\": " + quoted(a.name) + ", \"type\": " + quoted(ncTypeName(a.type));
    if (a.type == NcType::Char || (a.integers.empty() && a.reals.empty()))
        return out + ", \"text\": " + quoted(a.text) + "}";
    if (!a.reals.empty()) return out + ", \"values\": " + list(a.reals, real) + "}";
    return out + ", \"values\": " + list(a.integers, number) + "}";
}

// An enumerator missing from the switch gives an empty source name.
std::string_view sourceName(NcSource source) {
    switch (source) {
    case NcSource::Trajectory:
        return "trajectory";
    case NcSource::Time:
        return "time";
    case NcSource::Latitude:
        return "latitude";
    case NcSource::Longitude:
        return "longitude";
    case NcSource::Phase:
        return "phase";
    case NcSource::Mode:
        return "mode";
    case NcSource::CycleNumber:
        return "cycle_number";
    case NcSource::Field:
        return "field";
    case NcSource::Axis:
        return "axis";
    case NcSource::Quality:
        return "quality";
    case NcSource::Derived:
        return "derived";
    }
    return "";
}

// Writes one variable per line, indented to sit inside the object that netcdfJson opens. Only the
// last element has no trailing comma, and the closing bracket is indented to match the keys of
// that object.
std::string variablesJson(const std::vector<NcVariable>& variables) {
    std::string out = "[\n";
    for (std::size_t v = 0; v < variables.size(); ++v) {
        const NcVariable& var = variables[v];
        out += "          {\"name\": " + quoted(var.name) +
               ", \"type\": " + quoted(ncTypeName(var.type)) +
               ", \"dimensions\": " + list(var.dimensions, quoted) +
               ", \"source\": " + quoted(sourceName(var.source)) +
               ", \"field\": " + number(var.field) + ", \"filled\": " + boolean(var.filled) +
               ",\n           \"attributes\": " + list(var.attributes, attributeJson) + "}";
        out += v + 1 < variables.size() ? ",\n" : "\n";
    }
    return out + "        ]";
}

// The NetCDF report's schema; "length" 0 is a dimension the file sets, and
// global texts name facts of the file ("{sensor}", ...).
std::string netcdfJson(const ReportVariant& variant) {
    // The schema is computed once and reused: it is written as it is, and it is also the base that
    // the quality variables are added to below.
    const NetcdfSchema schema = netcdfSchema(variant);
    std::string out = "{\n";
    out +=
        "        \"dimensions\": " +
        list(schema.dimensions,
             [](const NcDimension& d) {
                 return "{\"name\": " + quoted(d.name) + ", \"length\": " + number(d.length) + "}";
             }) +
        ",\n";
    out += "        \"variables\": " + variablesJson(schema.variables) + ",\n";
    // The flag and derived variables a file's report adds after these, as
    // they are with every flagged field, a position and derived values (a
    // report holds those of them that apply to the file).
    FileQuality every;
    // Builds the widest quality case: every flagged field of the variant, with a position.
    every.field = flaggedFieldsOf(variant.fields);
    every.position = true;
    // Derived values and depth are switched on only when flaggedFieldsOf reports no -1, that is,
    // when every flagged variable has a field in this variant.
    every.derived = every.depth =
        std::find(every.field.begin(), every.field.end(), -1) == every.field.end();
    // A copy gets the quality variables, then its first schema.variables.size() entries are
    // erased, so only the entries that addQualityVariables placed after the plain schema remain.
    NetcdfSchema added = schema;
    addQualityVariables(added, variant, every);
    added.variables.erase(added.variables.begin(),
                          added.variables.begin() +
                              static_cast<std::ptrdiff_t>(schema.variables.size()));
    out += "        \"quality_variables\": " + variablesJson(added.variables) + ",\n";
    out += "        \"globals\": " + list(schema.globals, attributeJson) + ",\n";
    out += "        \"position_comment\": {\"unknown\": " + quoted(schema.unknownPositionComment) +
           ", \"given\": " + quoted(schema.givenPositionComment) + "}\n      }";
    return out;
}

// The catalogue indices of the fields of a line.
std::string lineIndices(const ReportVariant& variant, LineFields line) {
    // For each field of the line in order, scans every catalogue field and records the index of
    // each one that matches on offset, type, repeat and countFrom (names and decimals are not
    // compared). A line field that matches nothing adds no index, and one that matches several
    // catalogue fields adds each of them.
    std::vector<int> indices;
    for (const Field& f : line)
        for (std::size_t c = 0; c < variant.fields.size(); ++c) {
            const Field& g = variant.fields[c].field;
            if (g.offset == f.offset && g.type == f.type && g.repeat == f.repeat &&
                g.countFrom == f.countFrom)
                indices.push_back(static_cast<int>(c));
        }
    return list(indices, [](int i) { return number(i); });
}

std::string variantJson(const ReportVariant& variant) {
    // `variant.format` is dereferenced without a check, so every variant passed here needs a
    // format.
    const ReportFormat& format = *variant.format;
    const ResultLayout& layout = format.layout;
    // Six phase numbers, 0 to 5, matching the six phases in catalogueJson and the six count
    // offsets in resultJson.
    const int phases[] = {0, 1, 2, 3, 4, 5};
    std::string out = "{\n";
    out += "      \"code\": " + number(variant.code) + ",\n";
    out += "      \"label\": " + quoted(variant.label) + ",\n";
    out += "      \"classic\": " + boolean(variant.classic) + ",\n";
    out += "      \"stride\": " + number(layout.stride) + ",\n";
    out += "      \"size\": " + number(layout.size()) + ",\n";
    out += "      \"capacity\": " + list(layout.capacity, number) + ",\n";
    out += "      \"readable\": " + list(format.readable, number) + ",\n";
    out += "      \"count_offset\": " +
           list(phases, [&](int p) { return number(layout.countOffset(p)); }) + ",\n";
    out += "      \"array_offset\": " +
           list(phases, [&](int p) { return number(layout.arrayOffset(p)); }) + ",\n";
    out += "      \"sections_written\": " + list(format.sectionWritten, boolean) + ",\n";
    out += "      \"mode_line_kinds\": " + list(format.modeLineKinds, number) + ",\n";
    // Seven line kinds, 0 to 6, the same numbers as the modes listed in catalogueJson; each entry
    // of the two arrays below is a list of catalogue indices.
    const int kinds[] = {0, 1, 2, 3, 4, 5, 6};
    // The lines the analysis formats read (a classic stand-in value left
    // out), and the classic report's own.
    out += "      \"profile_line\": " +
           list(kinds,
                [&](int k) {
                    return lineIndices(variant,
                                       format.analysisProfileFields(static_cast<std::uint8_t>(k)));
                }) +
           ",\n";
    out += "      \"classic_profile_line\": " +
           list(kinds,
                [&](int k) {
                    return lineIndices(variant, format.profileFields(static_cast<std::uint8_t>(k)));
                }) +
           ",\n";
    out += "      \"park_line\": " + lineIndices(variant, format.parkLine) + ",\n";
    out += "      \"netcdf\": " + netcdfJson(variant) + ",\n";
    // The catalogue index of the field of each flagged variable the sensor
    // measures in physical units.
    const auto flagged = flaggedFieldsOf(variant.fields);
    std::string fields;
    // `flagged` has one entry per QC variable, and a negative entry means the variant has no field
    // for it, so that variable is left out of the object. `fields.empty()` decides whether a
    // separator comes before the next pair.
    for (std::size_t v = 0; v < kQcVariableCount; ++v)
        if (flagged[v] >= 0)
            fields += (fields.empty() ? "" : ", ") + quoted(kQcVariableNames[v]) + ": " +
                      number(flagged[v]);
    out += "      \"flagged_fields\": {" + fields + "},\n";
    out += "      \"fields\": [\n";
    // The position c in this array is the catalogue index that lineIndices, flagged_fields and the
    // "field" of the NetCDF variables refer to.
    for (std::size_t c = 0; c < variant.fields.size(); ++c) {
        const CatalogueField& f = variant.fields[c];
        // fieldStatistic is looked up by name twice per field, once for the role and once for what
        // the statistic is of.
        out += "        {\"name\": " + quoted(f.name) + ", \"unit\": " + quoted(f.unit) +
               ", \"long_name\": " + quoted(f.longName) +
               ", \"standard_name\": " + quoted(f.standardName) +
               ", \"role\": " + quoted(roleName(fieldStatistic(f.name).role)) +
               ", \"statistic_of\": " + quoted(fieldStatistic(f.name).of) +
               ", \"offset\": " + number(f.field.offset) +
               ", \"type\": " + quoted(typeName(f.field.type)) +
               ", \"decimals\": " + number(f.field.decimals) +
               ", \"repeat\": " + number(f.field.repeat) +
               ", \"count_from\": " + number(f.field.countFrom) +
               ", \"modes\": " + number(modesWriting(format, f.field)) + "}";
        out += c + 1 < variant.fields.size() ? ",\n" : "\n";
    }
    return out + "      ]\n    }";
}

// Quality control and the derived values as the reports state them: the
// flag scale, the tests (in the order they run, by the manual's numbers),
// the flagged variables and the derived values with what each is derived
// from.
std::string qualityJson() {
    // The flag values are widened through number(), so they appear as JSON integers rather than
    // characters.
    std::string out = "{\n    \"flag_values\": " +
                      list(quality::kFlagValues, [](std::uint8_t v) { return number(v); }) +
                      ",\n    \"flag_meanings\": " + quoted(quality::kFlagMeanings) + ",\n";
    // The tests are enumerated by index and cast to quality::Test, so the list follows the enum's
    // numeric order from 0 to kTestCount - 1.
    std::vector<int> tests;
    for (std::size_t t = 0; t < quality::kTestCount; ++t)
        tests.push_back(static_cast<int>(t));
    out += "    \"tests\": " +
           list(tests,
                [](int t) {
                    const auto test = static_cast<quality::Test>(t);
                    return "{\"number\": " + number(quality::testNumber(test)) +
                           ", \"name\": " + quoted(quality::testName(test)) + "}";
                }) +
           ",\n";
    // Variable names are listed in index order, the same order as the bits tested for the derived
    // inputs below.
    std::vector<int> variables;
    for (int v = 0; v < kQcVariableCount; ++v)
        variables.push_back(v);
    out += "    \"variables\": " +
           list(variables,
                [](int v) { return quoted(kQcVariableNames[static_cast<std::size_t>(v)]); }) +
           ",\n";
    out += "    \"derived\": " +
           list(kDerivedColumns,
                [](const DerivedColumn& d) {
                    // `d.inputs` is a bit mask: bit v names QC variable v, and kFromPosition marks
                    // a dependence on the position. A mask with bits 0 and 2 set lists the names
                    // of variables 0 and 2, in that order, then "position" if that flag is set
                    // too.
                    std::vector<std::string_view> inputs;
                    for (std::size_t v = 0; v < kQcVariableCount; ++v)
                        if (d.inputs >> v & 1u) inputs.push_back(kQcVariableNames[v]);
                    if (d.inputs & kFromPosition) inputs.push_back("position");
                    return "{\"name\": " + quoted(d.name) + ", \"unit\": " + quoted(d.unit) +
                           ", \"long_name\": " + quoted(d.longName) +
                           ", \"standard_name\": " + quoted(d.standardName) +
                           ", \"decimals\": " + number(d.decimals) +
                           ", \"inputs\": " + list(inputs, quoted) + "}";
                }) +
           "\n  }";
    return out;
}

// Builds the whole catalogue as one string with fixed indentation: the version and buffer sizes,
// the sample head, the phase and mode words, the shared messages, quality control, then one object
// per sensor branch with its failures and variants.
std::string catalogueJson() {
    const std::uint8_t phases[] = {0, 1, 2, 3, 4, 5};
    const std::uint8_t modes[] = {0, 1, 2, 3, 4, 5, 6};
    // The result codes each report is asked to explain. Each becomes a key in the sensor's
    // "failure" object, and code 0 supplies the "other" message.
    const std::int32_t errors[] = {
        XELO_NO_RESULT_AREA, XELO_FRAMING_ERROR,     XELO_DESCENT_FULL,
        XELO_PARK_FULL,      XELO_DEEP_PROFILE_FULL, XELO_SHORT_PARK_FULL,
        XELO_ASCENT_FULL,    XELO_SURFACE_FULL,      XELO_SECTION_FULL};
    std::string out = "{\n";
    out += "  \"version\": " + quoted(XELO_VERSION) + ",\n";
    out += "  \"decode_buffer_size\": " + number(kDecodeBufferSize) + ",\n";
    out += "  \"read_buffer_size\": " + number(kReadBufferSize) + ",\n";
    // kVersionEntry indexes the same kEntryNames table that each branch's entry indexes for
    // "function".
    out += "  \"version_function\": " + quoted(kEntryNames[kVersionEntry]) + ",\n";
    // Every sample begins with its kind (u8) and its time (u32).
    out += "  \"sample_head\": [{\"name\": \"kind\", \"offset\": 0, \"type\": \"u8\"}, "
           "{\"name\": \"time\", \"offset\": 1, \"type\": \"u32\"}],\n";
    out += "  \"phases\": " +
           list(phases, [](std::uint8_t p) { return quoted(phaseWord(p).view()); }) + ",\n";
    out +=
        "  \"phase_tags\": " + list(kPhaseTags, [](const Tag& tag) { return quoted(tag.text); }) +
        ",\n";
    out += "  \"profile_phases\": " +
           list(phases, [](std::uint8_t p) { return boolean(isProfilePhase(p)); }) + ",\n";
    out +=
        "  \"modes\": " + list(modes, [](std::uint8_t m) { return quoted(modeWord(m).view()); }) +
        ",\n";
    out += "  \"messages\": {\"not_hex\": " + quoted(kNotHexMessage) +
           ", \"file_open_error\": " + quoted(kFileOpenErrorMessage) +
           ", \"unknown_sensor\": " + quoted(kUnknownSensorMessage) +
           ", \"cut_record\": " + quoted(kCutRecordSentence) + "},\n";
    out += "  \"quality\": " + qualityJson() + ",\n";
    out += "  \"sensors\": [\n";
    // The branches are written in the order sensorBranches returns them, and each branch's report
    // pointer is dereferenced without a check.
    const auto branches = sensorBranches();
    for (std::size_t b = 0; b < branches.size(); ++b) {
        const SensorBranch& branch = branches[b];
        const SensorReport& report = *branch.report;
        out += "  {\n    \"tag\": " + quoted(branch.tag) + ",\n";
        out += "    \"sensor\": " + quoted(report.sensor) + ",\n";
        out += "    \"function\": " + quoted(kEntryNames[branch.entry]) + ",\n";
        out += "    \"no_decoder\": " + quoted(noDecoderMessage(branch.tag)) + ",\n";
        out += "    \"failure\": {";
        for (std::int32_t code : errors)
            out += quoted(std::to_string(code)) + ": " + quoted(report.failureMessage(code)) + ", ";
        out += "\"other\": " + quoted(report.failureMessage(0)) + "},\n";
        out += "    \"variants\": " +
               list(report.variants, [](const ReportVariant& v) { return variantJson(v); }) +
               "\n  }";
        out += b + 1 < branches.size() ? ",\n" : "\n";
    }
    return out + "  ]\n}\n";
}

// The C++ view of a result area, to check the catalogue's against.
struct Member {
    // The member's name as spelled in the source, taken from the macro argument by stringizing.
    const char* name;
    std::size_t offset;
    std::size_t size;
};
// Expands to a Member with the stringized member name, its offsetof within S and its sizeof.
// offsetof is well defined for standard-layout types, and sizeof(S::m) is allowed because it is an
// unevaluated operand.
#define XELO_MEMBER(S, m)                                                                          \
    Member {                                                                                       \
#m, offsetof(S, m), sizeof(S::m)                                                           \
    }

// Describes one result struct R. Its size and the offsets of its six phase counts come from R
// itself, while `sampleSize` and `members` describe the sample struct it stores. An R without any
// of the six count members does not compile.
template <class R>
std::string resultJson(std::string_view sensor, std::int32_t code, std::size_t sampleSize,
                       std::initializer_list<Member> members) {
    // Six offsets in this fixed order, the same count as the "count_offset" list that variantJson
    // writes from the catalogue's own layout.
    const std::size_t counts[] = {offsetof(R, descentCount),     offsetof(R, parkCount),
                                  offsetof(R, deepProfileCount), offsetof(R, shortParkCount),
                                  offsetof(R, ascentCount),      offsetof(R, surfaceCount)};
    std::string out =
        "  {\"sensor\": " + quoted(sensor) + ", \"code\": " + number(code) +
        ", \"result_size\": " + number(static_cast<long long>(sizeof(R))) +
        ", \"sample_size\": " + number(static_cast<long long>(sampleSize)) +
        ", \"count_offsets\": " +
        list(counts, [](std::size_t o) { return number(static_cast<long long>(o)); }) +
        ",\n   \"members\": " +
        list(members,
             [](const Member& m) {
                 return "{\"name\": " + quoted(m.name) +
                        ", \"offset\": " + number(static_cast<long long>(m.offset)) +
                        ", \"size\": " + number(static_cast<long long>(m.size)) + "}";
             }) +
        "}";
    return out;
}

// Covers the sensors whose sample structs share the channel member names listed here. The result
// type is ChannelResult<S>, and the channel count is carried in S.
template <class S> std::string channelJson(std::string_view sensor, std::int32_t code) {
    return resultJson<ChannelResult<S>>(sensor, code, sizeof(S),
                                        {XELO_MEMBER(S, kind), XELO_MEMBER(S, time),
                                         XELO_MEMBER(S, pressure), XELO_MEMBER(S, channel),
                                         XELO_MEMBER(S, channelSd), XELO_MEMBER(S, medianPressure),
                                         XELO_MEMBER(S, medianChannel)});
}

// K is the length of the SUNA list; the short and long lists each give their own result and sample
// sizes.
template <std::size_t K> std::string sunaJson(std::string_view sensor, std::int32_t code) {
    using S = SUNASample<K>;
    return resultJson<SUNAResult<K>>(
        sensor, code, sizeof(S),
        {XELO_MEMBER(S, kind), XELO_MEMBER(S, time), XELO_MEMBER(S, pressure),
         XELO_MEMBER(S, valueA), XELO_MEMBER(S, valueB), XELO_MEMBER(S, valueC),
         XELO_MEMBER(S, valueD), XELO_MEMBER(S, valueE), XELO_MEMBER(S, valueF),
         XELO_MEMBER(S, valueG), XELO_MEMBER(S, valueH), XELO_MEMBER(S, valueI),
         XELO_MEMBER(S, listValues)});
}

// Each sensor's result layouts, one per success code. There is one function
// per sensor of the registry, called from the registry's list below, so that
// a sensor without its layouts does not compile; the Python tests check that
// every variant of the catalogue has its layout.
using Layouts = std::vector<std::string>;

// One layout for the single SBE41 success code.
Layouts layoutsSBE41(std::string_view sensor) {
    using S = SBE41Sample;
    return {resultJson<SBE41Result>(
        sensor, XELO_SBE41_DECODED, sizeof(S),
        {XELO_MEMBER(S, kind), XELO_MEMBER(S, time), XELO_MEMBER(S, pressure),
         XELO_MEMBER(S, temperature), XELO_MEMBER(S, salinity), XELO_MEMBER(S, temperatureSd),
         XELO_MEMBER(S, salinitySd), XELO_MEMBER(S, medianPressure),
         XELO_MEMBER(S, medianTemperature), XELO_MEMBER(S, medianSalinity)})};
}

// One layout for the single DO success code, with two readings and a temperature, each with its
// standard deviation and median.
Layouts layoutsDO(std::string_view sensor) {
    using S = DOSample;
    return {resultJson<DOResult>(
        sensor, XELO_DO_DECODED, sizeof(S),
        {XELO_MEMBER(S, kind), XELO_MEMBER(S, time), XELO_MEMBER(S, pressure),
         XELO_MEMBER(S, reading1), XELO_MEMBER(S, reading2), XELO_MEMBER(S, temperature),
         XELO_MEMBER(S, reading1Sd), XELO_MEMBER(S, reading2Sd), XELO_MEMBER(S, temperatureSd),
         XELO_MEMBER(S, medianPressure), XELO_MEMBER(S, medianReading1),
         XELO_MEMBER(S, medianReading2), XELO_MEMBER(S, medianTemperature)})};
}

// One layout per channel count (4, 7 and 14), each under its own success code, since the structs
// differ in size.
Layouts layoutsOCR(std::string_view sensor) {
    return {channelJson<OCRSample<4>>(sensor, XELO_OCR_4CH_DECODED),
            channelJson<OCRSample<7>>(sensor, XELO_OCR_7CH_DECODED),
            channelJson<OCRSample<14>>(sensor, XELO_OCR_14CH_DECODED)};
}

// Three channel counts, 1 to 3, each with its own code.
Layouts layoutsECO(std::string_view sensor) {
    return {channelJson<ECOSample<1>>(sensor, XELO_ECO_1CH_DECODED),
            channelJson<ECOSample<2>>(sensor, XELO_ECO_2CH_DECODED),
            channelJson<ECOSample<3>>(sensor, XELO_ECO_3CH_DECODED)};
}

// Four channel counts, 1 to 4, each with its own code.
Layouts layoutsECOv2(std::string_view sensor) {
    return {channelJson<ECOv2Sample<1>>(sensor, XELO_ECOV2_1CH_DECODED),
            channelJson<ECOv2Sample<2>>(sensor, XELO_ECOV2_2CH_DECODED),
            channelJson<ECOv2Sample<3>>(sensor, XELO_ECOV2_3CH_DECODED),
            channelJson<ECOv2Sample<4>>(sensor, XELO_ECOV2_4CH_DECODED)};
}

// CROVER and SBEPH share the member names of a single reading with its standard deviation and
// median, but each has its own result struct and code.
Layouts layoutsCROVER(std::string_view sensor) {
    using S = CROVERSample;
    return {resultJson<CROVERResult>(sensor, XELO_CROVER_DECODED, sizeof(S),
                                     {XELO_MEMBER(S, kind), XELO_MEMBER(S, time),
                                      XELO_MEMBER(S, pressure), XELO_MEMBER(S, reading),
                                      XELO_MEMBER(S, readingSd), XELO_MEMBER(S, medianPressure),
                                      XELO_MEMBER(S, medianReading)})};
}

Layouts layoutsSBEPH(std::string_view sensor) {
    using S = SBEPHSample;
    return {resultJson<SBEPHResult>(sensor, XELO_SBEPH_DECODED, sizeof(S),
                                    {XELO_MEMBER(S, kind), XELO_MEMBER(S, time),
                                     XELO_MEMBER(S, pressure), XELO_MEMBER(S, reading),
                                     XELO_MEMBER(S, readingSd), XELO_MEMBER(S, medianPressure),
                                     XELO_MEMBER(S, medianReading)})};
}

// Two layouts, one for each SUNA list length, matching the two success codes.
Layouts layoutsSUNA(std::string_view sensor) {
    return {sunaJson<kSUNAShortList>(sensor, XELO_SUNA_45_DECODED),
            sunaJson<kSUNALongList>(sensor, XELO_SUNA_90_DECODED)};
}

// Here `headValue` comes before `pressure`, and the sample has no standard-deviation or median
// members.
Layouts layoutsUVP6Lpm(std::string_view sensor) {
    using S = UVP6LpmSample;
    return {resultJson<UVP6LpmResult>(sensor, XELO_UVP6_LPM_DECODED, sizeof(S),
                                      {XELO_MEMBER(S, kind), XELO_MEMBER(S, time),
                                       XELO_MEMBER(S, headValue), XELO_MEMBER(S, pressure),
                                       XELO_MEMBER(S, temperature), XELO_MEMBER(S, floatValues),
                                       XELO_MEMBER(S, byteValues)})};
}

// A pressure, a temperature and an array of words.
Layouts layoutsUVP6Blk(std::string_view sensor) {
    using S = UVP6BlkSample;
    return {resultJson<UVP6BlkResult>(sensor, XELO_UVP6_BLK_DECODED, sizeof(S),
                                      {XELO_MEMBER(S, kind), XELO_MEMBER(S, time),
                                       XELO_MEMBER(S, pressure), XELO_MEMBER(S, temperature),
                                       XELO_MEMBER(S, wordValues)})};
}

// Only the common head and a pressure.
Layouts layoutsExtTrig(std::string_view sensor) {
    using S = ExtTrigSample;
    return {resultJson<ExtTrigResult>(
        sensor, XELO_EXT_TRIG_DECODED, sizeof(S),
        {XELO_MEMBER(S, kind), XELO_MEMBER(S, time), XELO_MEMBER(S, pressure)})};
}

// The members are listed in declaration order as given; the compiled offsets in the output show
// any padding between them.
Layouts layoutsRAMSES(std::string_view sensor) {
    using S = RAMSESSample;
    return {resultJson<RAMSESResult>(
        sensor, XELO_RAMSES_DECODED, sizeof(S),
        {XELO_MEMBER(S, kind), XELO_MEMBER(S, time), XELO_MEMBER(S, float1), XELO_MEMBER(S, word1),
         XELO_MEMBER(S, float2), XELO_MEMBER(S, float3), XELO_MEMBER(S, float4),
         XELO_MEMBER(S, float5), XELO_MEMBER(S, word2), XELO_MEMBER(S, listCount),
         XELO_MEMBER(S, listValues)})};
}

// Collects every sensor's layouts into one flat JSON array, one result struct per line.
std::string layoutsJson() {
    Layouts results;
    // Appends the layouts of each sensor in turn, so the array follows the order of the registry.
    const auto add = [&results](const Layouts& layouts) {
        results.insert(results.end(), layouts.begin(), layouts.end());
    };
// XELO_SENSORS calls this macro once per sensor with its Name and tag, and token pasting forms
// layoutsName, so a sensor in the registry without a matching function here does not compile. The
// #undef keeps the macro local.
#define XELO_LAYOUTS_OF(Name, tag) add(layouts##Name(tag));
    XELO_SENSORS(XELO_LAYOUTS_OF)
#undef XELO_LAYOUTS_OF
    std::string out = "[\n";
    // The same join as `list`, but with one entry per line and no comma after the last.
    for (std::size_t i = 0; i < results.size(); ++i)
        out += results[i] + (i + 1 < results.size() ? ",\n" : "\n");
    return out + "]\n";
}

} // namespace
} // namespace xelo

// Exits with 2 on wrong usage, 1 if the file cannot be written, and 0 otherwise.
int main(int argc, char** argv) {
    // Accepts exactly two arguments, the first being "catalogue" or "layouts"; a nonzero strcmp
    // result means the strings differ.
    if (argc != 3 || (std::strcmp(argv[1], "catalogue") != 0 && std::strcmp(argv[1], "layouts"))) {
        std::fprintf(stderr, "usage: %s catalogue|layouts FILE\n", argv[0]);
        return 2;
    }
    // The text is built completely before the file is opened, so a failure while building it never
    // leaves a truncated file behind.
    const std::string text =
        std::strcmp(argv[1], "catalogue") == 0 ? xelo::catalogueJson() : xelo::layoutsJson();
    // Binary mode writes "\n" as it is, with no newline translation, and trunc replaces any
    // earlier contents.
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << text;
    // Closing first means that a failure to open, write or flush leaves the stream in a failed
    // state, which the check below reports.
    out.close();
    if (!out) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
        return 1;
    }
    return 0;
}
