// The NetCDF report of a variant, as data (see the top of netcdf_report.cpp
// for why values are stored as they are).
#include "writers/netcdf_schema.h"

#include "framing/module_state.h"
#include "writers/tag_words.h"

#include <string>

namespace xelo {
namespace {

// True when a sample of some written section can lack a value of `field`: the
// line of its mode leaves the field out, or a count ends the list early.
bool mayLackValues(const ReportFormat& format, const Field& field) {
    if (field.countFrom >= 0) return true;
    for (int phase = 0; phase < kPhaseCount; ++phase) {
        if (!format.sectionWritten[static_cast<std::size_t>(phase)]) continue;
        for (std::uint8_t kind = 0; kind < kModeCount; ++kind)
            if (!lineCarries(format.sampleFields(phase, kind), field)) return true;
    }
    return false;
}

// The netCDF type of a field's values: its own, or the next signed integer
// type when it needs a fill.
NcType storedType(FieldType type, bool withFill) {
    switch (type) {
    case FieldType::F32:
        return NcType::Float;
    case FieldType::F64:
        return NcType::Double;
    case FieldType::U8:
        return withFill ? NcType::Short : NcType::UByte;
    case FieldType::I8:
        return withFill ? NcType::Short : NcType::Byte;
    case FieldType::U16:
        return withFill ? NcType::Int : NcType::UShort;
    case FieldType::I16:
        return withFill ? NcType::Int : NcType::Short;
    case FieldType::U32:
        return withFill ? NcType::Int64 : NcType::UInt;
    case FieldType::I32:
        return withFill ? NcType::Int64 : NcType::Int;
    }
    return NcType::Int64;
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
    schema.variables.push_back(
        {"cycle_number",
         NcType::Int,
         {"obs"},
         {text("long_name", "cycle number of the float"), text("units", "1"), fill(NcType::Int)},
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

NetcdfSchema netcdfSchema(const ReportVariant& variant) {
    const ReportFormat& format = *variant.format;
    NetcdfSchema schema;
    schema.dimensions = {{"obs", 0}, {"name_strlen", 0}};

    std::string coordinates = "time latitude longitude cycle_number";
    for (const CatalogueField& entry : variant.fields)
        if (entry.name == kPressureName) coordinates += " pressure";

    // The trajectory: the float, or the data file when its float is unknown.
    schema.variables.push_back({"trajectory",
                                NcType::Char,
                                {"name_strlen"},
                                {text("cf_role", "trajectory_id"),
                                 text("long_name", "float id, else the data file of the cycle")},
                                NcSource::Trajectory});
    schema.variables.push_back(
        {"time",
         NcType::Double,
         {"obs"},
         {text("standard_name", "time"),
          text("long_name", "time of the sample, as recorded by the instrument"),
          text("units", "seconds since 1970-01-01 00:00:00 UTC"), text("calendar", "standard"),
          text("axis", "T")},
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
              fill(NcType::Double)},
             a.source,
             -1,
             true});

    addIdentityVariables(schema);

    NcVariable phase{
        "phase", NcType::Byte, {"obs"}, {text("long_name", "phase of the cycle")}, NcSource::Phase};
    flags(phase, phaseWord, kPhaseCount);
    phase.attributes.push_back(text("coordinates", coordinates));
    schema.variables.push_back(std::move(phase));
    NcVariable mode{"mode",
                    NcType::Byte,
                    {"obs"},
                    {text("long_name", "acquisition mode of the sample")},
                    NcSource::Mode};
    flags(mode, modeWord, kModeCount);
    mode.attributes.push_back(text("coordinates", coordinates));
    schema.variables.push_back(std::move(mode));

    for (std::size_t index = 0; index < variant.fields.size(); ++index) {
        const CatalogueField& entry = variant.fields[index];
        const Field& field = entry.field;
        const bool withFill = mayLackValues(format, field);
        NcVariable var{std::string(entry.name), storedType(field.type, withFill), {"obs"}, {},
                       NcSource::Field,         static_cast<int>(index),          withFill};
        if (field.repeat > 1 || field.countFrom >= 0) {
            var.dimensions.push_back(var.name + "_index");
            schema.dimensions.push_back({var.dimensions.back(), field.repeat});
        }
        var.attributes.push_back(text("long_name", std::string(entry.longName)));
        if (!entry.standardName.empty())
            var.attributes.push_back(text("standard_name", std::string(entry.standardName)));
        var.attributes.push_back(text("units", std::string(entry.unit)));
        if (withFill) var.attributes.push_back(fill(var.type));
        // How the classic report prints the values (ncdump follows it too).
        if (isReal(var.type))
            var.attributes.push_back(text("C_format", "%." + std::to_string(field.decimals) + "f"));
        if (entry.name == kPressureName) {
            var.attributes.push_back(text("positive", "down"));
            var.attributes.push_back(text("axis", "Z"));
        } else {
            var.attributes.push_back(text("coordinates", coordinates));
        }
        schema.variables.push_back(std::move(var));
    }

    schema.globals = {
        text("Conventions", "CF-1.10"),
        text("featureType", "trajectory"),
        text("title", "{sensor} samples of one float cycle, from {file}"),
        text("source", "{program} with XELOLibrary {library}"),
        text("history", "{now} created by {program} from {file}"),
        text("sensor", "{sensor}"),
        {"format_code", NcType::Int, "{format_code}", {}, {}},
        text("comment", "{position_comment}"),
    };
    schema.unknownPositionComment = "the position is unknown: the data carry none, so latitude "
                                    "and longitude hold _FillValue";
    schema.givenPositionComment =
        "latitude and longitude are the position the user gave for this cycle, not one the data "
        "carry";
    return schema;
}

std::string renderNcText(std::string_view text, const NcFacts& facts) {
    const std::string formatCode = std::to_string(facts.formatCode);
    const struct {
        std::string_view name;
        std::string_view value;
    } kFacts[] = {{"{sensor}", facts.sensor},
                  {"{file}", facts.file},
                  {"{program}", facts.program},
                  {"{library}", facts.library},
                  {"{now}", facts.now},
                  {"{format_code}", formatCode},
                  {"{position_comment}", facts.positionComment}};
    std::string out;
    while (!text.empty()) {
        bool replaced = false;
        for (const auto& fact : kFacts)
            if (text.starts_with(fact.name)) {
                out += fact.value;
                text.remove_prefix(fact.name.size());
                replaced = true;
                break;
            }
        if (!replaced) {
            out += text.front();
            text.remove_prefix(1);
        }
    }
    return out;
}

} // namespace xelo
