// The NetCDF report of a variant, as data (see the top of netcdf_report.cpp
// for why values are stored as they are).
#include "writers/netcdf_schema.h"

#include "framing/module_state.h"
#include "writers/tag_words.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace xelo {
namespace {

// The netCDF type of a field's values: reals as they are, integers in the
// next signed type of the classic model whose default fill lies outside
// every value the field can hold: u8 and i8 in short, u16 and i16 in int,
// u32 and i32 in double, which holds each of them exactly. (Readers treat a
// type's default fill as missing even where no _FillValue is declared, so an
// integer kept in its own type would lose the values equal to that fill: 255
// of a byte, 65535 of a word.) The file then uses only the classic model's
// types, and converts to it (nccopy -k classic) as it is.
NcType storedType(FieldType type) {
    switch (type) {
    case FieldType::F32:
        return NcType::Float;
    case FieldType::F64:
        return NcType::Double;
    case FieldType::U8:
    case FieldType::I8:
        return NcType::Short;
    case FieldType::U16:
    case FieldType::I16:
        return NcType::Int;
    case FieldType::U32:
    case FieldType::I32:
        return NcType::Double;
    }
    return NcType::Double;
}

bool isReal(NcType type) {
    return type == NcType::Float || type == NcType::Double;
}

NcAttribute text(std::string name, std::string value) {
    return {std::move(name), NcType::Char, std::move(value), {}, {}};
}
NcAttribute real(std::string name, double value) {
    return {std::move(name), NcType::Double, {}, {}, {value}};
}
NcAttribute fill(NcType type) {
    if (isReal(type)) return {"_FillValue", type, {}, {}, {ncRealFill(type)}};
    return {"_FillValue", type, {}, {ncIntegerFill(type)}, {}};
}

// flag_values 0 to count - 1 and their flag_meanings.
void flags(NcVariable& variable, TagWord (*word)(std::uint8_t), int count) {
    NcAttribute values{"flag_values", NcType::Byte, {}, {}, {}};
    std::string meanings;
    for (int value = 0; value < count; ++value) {
        values.integers.push_back(value);
        if (value > 0) meanings += ' ';
        meanings += word(static_cast<std::uint8_t>(value)).view();
    }
    variable.attributes.push_back(std::move(values));
    variable.attributes.push_back(text("flag_meanings", meanings));
}

// The identity of the float: the cycle of each sample, so that the files of a
// float (which share their trajectory, the float) concatenate into the
// float's life.
void addIdentityVariables(NetcdfSchema& schema) {
    schema.variables.push_back({"cycle_number",
                                NcType::Int,
                                {"obs"},
                                {text("long_name", "cycle number of the float"), text("units", "1"),
                                 fill(NcType::Int), text("coverage_content_type", "coordinate")},
                                NcSource::CycleNumber,
                                -1,
                                true});
}

// The catalogue field that is the vertical coordinate.
constexpr std::string_view kPressureName = "pressure";

} // namespace

std::string_view ncTypeName(NcType type) {
    constexpr std::string_view kNames[] = {"byte", "ubyte", "short", "ushort", "int",
                                           "uint", "int64", "float", "double", "char"};
    return kNames[static_cast<std::size_t>(type)];
}

namespace {

// What a field is to a statistic: the field whose deviation ("<base>_sd")
// or median ("median_<base>") it holds, and its cell method.
struct Statistic {
    std::string_view base;
    const char* cellMethods;
};
Statistic statisticOf(std::string_view name) {
    const FieldStatistic statistic = fieldStatistic(name);
    switch (statistic.role) {
    case FieldRole::Median:
        return {statistic.of, "time: median"};
    case FieldRole::StandardDeviation:
        return {statistic.of, "time: standard_deviation"};
    case FieldRole::Value:
        break;
    }
    return {{}, nullptr};
}

const CatalogueField* fieldNamed(const ReportVariant& variant, std::string_view name) {
    for (const CatalogueField& entry : variant.fields)
        if (entry.name == name) return &entry;
    return nullptr;
}

// The axis of a field of several values: the dimension and coordinate
// variable shared by the field, its deviation and its median.
struct ValueAxis {
    std::string_view base; // the field's name without "median_" and "_sd"
    const char* name;
    const char* longName;
};
constexpr ValueAxis kAxes[] = {
    {"channel", "channel_number", "number of the channel, in the order the sensor sends them"},
    {"particle_count", "size_class",
     "number of the size class, in the order the sensor sends them"},
    {"grey_level", "size_class", "number of the size class, in the order the sensor sends them"},
    {"blk_value", "blk_value_number", "number of the value in the BLK record"},
    {"spectrum", "spectrum_index", "position of the value in the spectrum list"},
};

// The dimension of a field of several values and the long name of its
// coordinate; an unknown field gets "<name>_index".
ValueAxis axisOf(std::string_view name) {
    const Statistic statistic = statisticOf(name);
    const std::string_view base = statistic.cellMethods ? statistic.base : name;
    for (const ValueAxis& axis : kAxes)
        if (axis.base == base) return axis;
    return {base, nullptr, nullptr};
}

// CF-1.11 units_metadata of a temperature: a point on the scale, or a
// difference of two (the deviations, in K).
const char* temperatureKind(std::string_view unit) {
    if (unit == "degree_Celsius") return "temperature: on_scale";
    if (unit == "K") return "temperature: difference";
    return nullptr;
}

NcAttribute realFact(std::string name, std::string fact) {
    return {std::move(name), NcType::Double, std::move(fact), {}, {}};
}

// The global attributes: CF and the discovery metadata of ACDD-1.3 that the
// data give. {if_samples}, {if_position} and {if_pressure} print nothing and
// leave their attribute out when the file has no samples, no position or no
// finite pressure. What only the user knows (institution, creator, project,
// platform, instrument, license, ...) comes from the user's attributes.
std::vector<NcAttribute> discoveryGlobals(const ReportVariant& variant) {
    std::string measured, keywords = "profiling float, float cycle, {sensor}";
    for (const CatalogueField& entry : variant.fields) {
        if (statisticOf(entry.name).cellMethods) continue;
        measured += (measured.empty() ? "" : "; ") + std::string(entry.longName);
        if (!entry.standardName.empty() && keywords.find(entry.standardName) == std::string::npos)
            keywords += ", " + std::string(entry.standardName);
    }
    return {
        text("Conventions", "CF-1.11, ACDD-1.3"),
        text("featureType", "trajectory"),
        text("cdm_data_type", "Trajectory"),
        text("title", "{sensor} samples of one float cycle, from {file}"),
        text("summary", "The samples that the " + std::string("{sensor}") +
                            " sensor of a profiling float recorded during one cycle (" + measured +
                            "), decoded from the data file {file}: one observation per sample, "
                            "in the order of the cycle's phases, each with its phase and "
                            "acquisition mode."),
        text("keywords", keywords),
        text("id", "{file}"),
        text("source", "{program} with XELOLibrary {library}"),
        text("history", "{now} created by {program} from {file}"),
        text("date_created", "{now}"),
        text("processing_level",
             "decoded: values in physical units where the sensor's data format gives a "
             "conversion, else as the sensor sent them; no quality control"),
        text("standard_name_vocabulary", "CF Standard Name Table v84"),
        text("sensor", "{sensor}"),
        {"format_code", NcType::Int, "{format_code}", {}, {}},
        text("comment", "{position_comment}"),
        text("time_coverage_start", "{time_coverage_start}"),
        text("time_coverage_end", "{time_coverage_end}"),
        text("time_coverage_duration", "{time_coverage_duration}"),
        // The smallest step between two different sample times.
        text("time_coverage_resolution", "{time_coverage_resolution}"),
        realFact("geospatial_lat_min", "{latitude}"),
        realFact("geospatial_lat_max", "{latitude}"),
        text("geospatial_lat_units", "{if_position}degrees_north"),
        realFact("geospatial_lon_min", "{longitude}"),
        realFact("geospatial_lon_max", "{longitude}"),
        text("geospatial_lon_units", "{if_position}degrees_east"),
        text("geospatial_bounds", "{if_position}POINT ({latitude} {longitude})"),
        text("geospatial_bounds_crs", "{if_position}EPSG:4326"),
        // Depth below the sea surface, of which the pressure in dbar is
        // the measure (geospatial_vertical_units).
        text("geospatial_bounds_vertical_crs", "{if_position}{if_pressure}EPSG:5831"),
        realFact("geospatial_vertical_min", "{pressure_min}"),
        realFact("geospatial_vertical_max", "{pressure_max}"),
        text("geospatial_vertical_units", "{if_pressure}dbar"),
        text("geospatial_vertical_positive", "{if_pressure}down"),
    };
}

} // namespace

NetcdfSchema netcdfSchema(const ReportVariant& variant) {
    NetcdfSchema schema;
    schema.dimensions = {{"obs", 0}, {"name_strlen", 0}};

    std::string coordinates = "time latitude longitude cycle_number";
    for (const CatalogueField& entry : variant.fields)
        if (entry.name == kPressureName) coordinates += " pressure";
    coordinates += " trajectory";

    // The trajectory: the float, or the data file when its float is unknown.
    schema.variables.push_back({"trajectory",
                                NcType::Char,
                                {"name_strlen"},
                                {text("cf_role", "trajectory_id"),
                                 text("long_name", "float id, else the data file of the cycle"),
                                 text("coverage_content_type", "referenceInformation")},
                                NcSource::Trajectory});
    schema.variables.push_back(
        {"time",
         NcType::Double,
         {"obs"},
         {text("standard_name", "time"),
          text("long_name", "time of the sample, as recorded by the instrument"),
          text("units", "seconds since 1970-01-01 00:00:00 UTC"), text("calendar", "standard"),
          // Seconds since 1970 as the instrument counts them: no leap seconds.
          text("units_metadata", "leap_seconds: none"), text("axis", "T"),
          text("coverage_content_type", "coordinate")},
         NcSource::Time});
    struct Axis {
        const char* name;
        const char* longName;
        const char* units;
        const char* axis;
        double limit;
        NcSource source;
    };
    const Axis axes[] = {
        {"latitude", "latitude of the cycle", "degrees_north", "Y", 90, NcSource::Latitude},
        {"longitude", "longitude of the cycle", "degrees_east", "X", 180, NcSource::Longitude}};
    for (const Axis& a : axes)
        schema.variables.push_back(
            {a.name,
             NcType::Double,
             {"obs"},
             {text("standard_name", a.name), text("long_name", a.longName), text("units", a.units),
              text("axis", a.axis), real("valid_min", -a.limit), real("valid_max", a.limit),
              fill(NcType::Double), text("coverage_content_type", "coordinate")},
             a.source,
             -1,
             true});

    addIdentityVariables(schema);

    NcVariable phase{
        "phase", NcType::Byte, {"obs"}, {text("long_name", "phase of the cycle")}, NcSource::Phase};
    flags(phase, phaseWord, kPhaseCount);
    phase.attributes.push_back(text("coordinates", coordinates));
    phase.attributes.push_back(text("coverage_content_type", "auxiliaryInformation"));
    schema.variables.push_back(std::move(phase));
    NcVariable mode{"mode",
                    NcType::Byte,
                    {"obs"},
                    {text("long_name", "acquisition mode of the sample")},
                    NcSource::Mode};
    flags(mode, modeWord, kModeCount);
    mode.attributes.push_back(text("coordinates", coordinates));
    mode.attributes.push_back(text("coverage_content_type", "auxiliaryInformation"));
    schema.variables.push_back(std::move(mode));

    for (std::size_t index = 0; index < variant.fields.size(); ++index) {
        const CatalogueField& entry = variant.fields[index];
        const Field& field = entry.field;
        NcVariable var{std::string(entry.name), storedType(field.type),  {"obs"}, {},
                       NcSource::Field,         static_cast<int>(index), true};
        if (field.repeat > 1 || field.countFrom >= 0) {
            const ValueAxis axis = axisOf(entry.name);
            const std::string dimension =
                axis.name ? std::string(axis.name) : std::string(entry.name) + "_index";
            var.dimensions.push_back(dimension);
            bool known = false;
            for (const NcDimension& d : schema.dimensions)
                known = known || d.name == dimension;
            if (!known) {
                schema.dimensions.push_back({dimension, field.repeat});
                schema.variables.push_back(
                    {dimension,
                     NcType::Int,
                     {dimension},
                     {text("long_name",
                           axis.longName ? axis.longName : "position of the value in the list"),
                      text("units", "1"), text("coverage_content_type", "coordinate")},
                     NcSource::Axis});
            }
        }
        const Statistic statistic = statisticOf(entry.name);
        const CatalogueField* base =
            statistic.cellMethods ? fieldNamed(variant, statistic.base) : nullptr;
        // A median or a deviation is of the quantity its field measures.
        const std::string_view standardName = !entry.standardName.empty() ? entry.standardName
                                              : base                      ? base->standardName
                                                                          : std::string_view{};
        var.attributes = quantityAttributes(entry.longName, standardName, entry.unit);
        var.attributes.push_back(fill(var.type));
        // How the classic report prints the values (ncdump follows it too).
        if (field.type == FieldType::F32 || field.type == FieldType::F64)
            var.attributes.push_back(text("C_format", "%." + std::to_string(field.decimals) + "f"));
        if (base) var.attributes.push_back(text("cell_methods", statistic.cellMethods));
        std::string ancillary;
        for (const std::string& name :
             {std::string(entry.name) + "_sd", "median_" + std::string(entry.name)})
            if (!statistic.cellMethods && fieldNamed(variant, name))
                ancillary += (ancillary.empty() ? "" : " ") + name;
        if (!ancillary.empty()) var.attributes.push_back(text("ancillary_variables", ancillary));
        if (entry.name == kPressureName) {
            var.attributes.push_back(text("positive", "down"));
            var.attributes.push_back(text("axis", "Z"));
            var.attributes.push_back(text("coverage_content_type", "coordinate"));
        } else {
            var.attributes.push_back(text("coordinates", coordinates));
            var.attributes.push_back(text("coverage_content_type", std::string(kMeasuredContent)));
        }
        schema.variables.push_back(std::move(var));
    }

    schema.globals = discoveryGlobals(variant);
    schema.unknownPositionComment = "the position is unknown: the data carry none, so latitude "
                                    "and longitude hold _FillValue";
    schema.givenPositionComment =
        "latitude and longitude are the position the user gave for this cycle, not one the data "
        "carry";
    return schema;
}

std::vector<NcAttribute> quantityAttributes(std::string_view longName,
                                            std::string_view standardName, std::string_view unit) {
    std::vector<NcAttribute> attributes{text("long_name", std::string(longName))};
    if (!standardName.empty())
        attributes.push_back(text("standard_name", std::string(standardName)));
    attributes.push_back(text("units", std::string(unit)));
    if (const char* kind = temperatureKind(unit))
        attributes.push_back(text("units_metadata", kind));
    return attributes;
}

namespace {

struct FactText {
    std::string_view name;
    std::string_view value;
    bool missing; // an extent the file lacks
};

template <class Visit>
void eachFact(const NcFacts& facts, const std::string& formatCode, Visit&& visit) {
    const bool samples = !facts.timeStart.empty();
    const bool position = !facts.latitude.empty();
    const bool pressure = !facts.pressureMin.empty();
    const FactText kFacts[] = {
        {"{sensor}", facts.sensor, false},
        {"{file}", facts.file, false},
        {"{program}", facts.program, false},
        {"{library}", facts.library, false},
        {"{now}", facts.now, false},
        {"{format_code}", formatCode, false},
        {"{position_comment}", facts.positionComment, false},
        {"{time_coverage_start}", facts.timeStart, !samples},
        {"{time_coverage_end}", facts.timeEnd, !samples},
        {"{time_coverage_duration}", facts.timeDuration, !samples},
        {"{time_coverage_resolution}", facts.timeResolution, facts.timeResolution.empty()},
        {"{latitude}", facts.latitude, !position},
        {"{longitude}", facts.longitude, !position},
        {"{pressure_min}", facts.pressureMin, !pressure},
        {"{pressure_max}", facts.pressureMax, !pressure},
        {"{if_samples}", {}, !samples},
        {"{if_position}", {}, !position},
        {"{if_pressure}", {}, !pressure},
    };
    for (const FactText& fact : kFacts)
        if (visit(fact)) return;
}

} // namespace

std::string renderNcText(std::string_view text, const NcFacts& facts) {
    const std::string formatCode = std::to_string(facts.formatCode);
    std::string out;
    while (!text.empty()) {
        bool replaced = false;
        eachFact(facts, formatCode, [&](const FactText& fact) {
            if (!text.starts_with(fact.name)) return false;
            out += fact.value;
            text.remove_prefix(fact.name.size());
            replaced = true;
            return true;
        });
        if (!replaced) {
            out += text.front();
            text.remove_prefix(1);
        }
    }
    return out;
}

bool namesMissingFact(std::string_view text, const NcFacts& facts) {
    bool missing = false;
    eachFact(facts, {}, [&](const FactText& fact) {
        missing = fact.missing && text.find(fact.name) != std::string_view::npos;
        return missing;
    });
    return missing;
}

std::string exactRealText(double value) {
    char text[32];
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, value);
        if (std::strtod(text, nullptr) == value) break;
    }
    return text;
}

} // namespace xelo
