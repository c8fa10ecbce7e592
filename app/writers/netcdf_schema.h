// What the NetCDF report holds for a sensor variant, as data: its dimensions,
// its variables with their netCDF types and attributes, and its global
// attributes. The NetCDF writer writes from it and the catalogue that the
// Python package ships carries it, so both make the same file. It needs no
// netCDF library.
#pragma once

#include "writers/sensor_report.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace xelo {

// The netCDF-4 types the report uses.
enum class NcType : std::uint8_t {
    Byte,
    UByte,
    Short,
    UShort,
    Int,
    UInt,
    Int64,
    Float,
    Double,
    Char
};

// The CDL name of a type: "byte", "ubyte", ..., "char".
std::string_view ncTypeName(NcType type);

// The data model of a NetCDF file: netCDF-4 (HDF5), whose types hold every
// field as it is, or the classic model (CDF-1), which has no unsigned and no
// 64-bit integer types and which every netCDF reader opens.
enum class NetcdfModel : std::uint8_t { Netcdf4, Classic };

// The type a variable of `type` has in the classic model: the type itself,
// or the next signed type that holds every value of it (ubyte in short,
// ushort in int, uint and int64 in double: every integer the report stores
// in those is below 2^53 in magnitude, so double holds it exactly).
constexpr NcType classicType(NcType type) {
    switch (type) {
    case NcType::UByte:
        return NcType::Short;
    case NcType::UShort:
        return NcType::Int;
    case NcType::UInt:
    case NcType::Int64:
        return NcType::Double;
    default:
        return type;
    }
}

// The bytes of one value of `type` in a file.
constexpr unsigned ncTypeSize(NcType type) {
    switch (type) {
    case NcType::Byte:
    case NcType::UByte:
    case NcType::Char:
        return 1;
    case NcType::Short:
    case NcType::UShort:
        return 2;
    case NcType::Int:
    case NcType::UInt:
    case NcType::Float:
        return 4;
    case NcType::Int64:
    case NcType::Double:
        return 8;
    }
    return 8;
}

// netCDF's default fill of an integer or a real type (the writer checks them
// against the library's).
constexpr long long ncIntegerFill(NcType type) {
    switch (type) {
    case NcType::Byte:
        return -127;
    case NcType::UByte:
        return 255;
    case NcType::Short:
        return -32767;
    case NcType::UShort:
        return 65535;
    case NcType::Int:
        return -2147483647;
    case NcType::UInt:
        return 4294967295;
    case NcType::Int64:
        return -9223372036854775806LL;
    case NcType::Float:
    case NcType::Double:
    case NcType::Char:
        break;
    }
    return 0;
}
constexpr double ncRealFill(NcType type) {
    return type == NcType::Float ? static_cast<double>(9.9692099683868690e+36f)
                                 : 9.9692099683868690e+36;
}

// An attribute: text for Char, else its values in `type`.
struct NcAttribute {
    std::string name;
    NcType type = NcType::Char;
    // Char: the text; in global attributes it may name facts of the file (see
    // renderNcText). A global number with no values is its rendered `text`.
    std::string text;
    std::vector<long long> integers; // integer types
    std::vector<double> reals;       // Float and Double
};

// What a variable's values are.
enum class NcSource : std::uint8_t {
    Trajectory, // the float id, else the data file's own name, NUL-padded to `name_strlen`
    Time,       // the sample's time, seconds since 1970
    Latitude,   // the position the user gave, else the fill
    Longitude,
    Phase,       // the sample's phase
    Mode,        // the sample's kind byte
    CycleNumber, // the sample's cycle, the fill when unknown
    Field,       // catalogue field `field`, the fill where the sample lacks a value
    Axis,        // the numbers 1 to N of a per-value axis (channels, size classes)
    // A quality flag: `field` is a QcFlagSource (netcdf_quality.h).
    Quality,
    // A seawater property: `field` indexes kDerivedColumns; NaN is the fill.
    Derived,
};

struct NcVariable {
    std::string name;
    NcType type;
    std::vector<std::string> dimensions;
    std::vector<NcAttribute> attributes;
    NcSource source;
    int field = -1;      // the catalogue index of an NcSource::Field
    bool filled = false; // has a _FillValue (netCDF's default fill of `type`)
};

// A dimension; length 0 is one the file sets: `obs` (the samples) and
// `name_strlen` (the trajectory's name, at least 1).
struct NcDimension {
    std::string name;
    unsigned length;
};

struct NetcdfSchema {
    std::vector<NcDimension> dimensions;
    std::vector<NcVariable> variables;
    std::vector<NcAttribute> globals;
    // The texts of {position_comment}: the data carry no position, and the
    // user gave one.
    std::string unknownPositionComment;
    std::string givenPositionComment;
};

NetcdfSchema netcdfSchema(const ReportVariant& variant);

// What names a quantity, measured or derived, in the order the report
// writes it: long_name, standard_name (where CF has one), units and, for a
// temperature, CF-1.11's units_metadata. The catalogue fields and the
// derived values both take theirs from here.
std::vector<NcAttribute> quantityAttributes(std::string_view longName,
                                            std::string_view standardName, std::string_view unit);
// ACDD-1.3's coverage_content_type of a value that was measured, or
// derived from measured values.
inline constexpr std::string_view kMeasuredContent = "physicalMeasurement";

// The facts of one file that global attributes name as {sensor}, {file},
// {program}, {library}, {now}, {format_code} and {position_comment}, and the
// extent of its data. An extent the file does not have (no samples, no
// position, no finite pressure) is empty, and a global attribute that names
// it is left out.
struct NcFacts {
    std::string_view sensor;
    std::string_view file;
    std::string_view program;
    std::string_view library;
    std::string_view now;
    long long formatCode;
    std::string_view positionComment;
    // {time_coverage_start} and {time_coverage_end}: "2020-05-15T06:03:20Z";
    // {time_coverage_duration}: ISO 8601, "PT3600S".
    std::string timeStart, timeEnd, timeDuration;
    std::string timeResolution; // empty: fewer than two different times
    // {latitude} and {longitude}: the position the user gave; {pressure_min}
    // and {pressure_max}: the extent of the finite pressures. Each the
    // shortest text that reads back as the same double.
    std::string latitude, longitude, pressureMin, pressureMax;
};

// `text` with every {fact} replaced by its value.
std::string renderNcText(std::string_view text, const NcFacts& facts);

// True when `text` names a fact of the data's extent that this file lacks.
bool namesMissingFact(std::string_view text, const NcFacts& facts);

// The shortest text that reads back as `value` ("%.17g" at most).
std::string exactRealText(double value);

} // namespace xelo
