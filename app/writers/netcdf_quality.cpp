/*
 * Adds to a variant's NetCDF schema the variables of one file's quality assessment, and maps each
 * flag variable back to a per-sample value when rows are written. addQualityVariables collects the
 * new variables in a local list and appends them after every existing variable. Each flag variable
 * has NcSource::Quality, with its `field` numbered by the QcFlagSource ranges, and is tied to what
 * it flags through `ancillary_variables`. qualityFlagOf decodes that number to read the time,
 * position, field or derived flag from the same FileQuality.
 */
#include "writers/netcdf_quality.h"

#include <string>

namespace xelo {
namespace {

// A text attribute: type Char, value in `text`, with no integers or reals.
NcAttribute text(std::string name, std::string value) {
    return {std::move(name), NcType::Char, std::move(value), {}, {}};
}

// The first variable of that name, or null. The pointer is valid only until `schema.variables`
// grows.
NcVariable* variableNamed(NetcdfSchema& schema, std::string_view name) {
    for (NcVariable& v : schema.variables)
        if (v.name == name) return &v;
    return nullptr;
}

// Adds `flag` to the `ancillary_variables` of `variable`.
void linkFlag(NcVariable* variable, const std::string& flag) {
    // A variable the schema lacks, such as `latitude`, leaves its flag unlinked.
    if (!variable) return;
    for (NcAttribute& a : variable->attributes)
        if (a.name == "ancillary_variables") {
            // Flags are space-separated; a second flag on `time` gives "time_qc x_qc".
            a.text += ' ' + flag;
            return;
        }
    variable->attributes.push_back(text("ancillary_variables", flag));
}

constexpr std::string_view kTestsComment =
    "real-time quality control tests of the Argo Quality Control Manual for CTD and Trajectory "
    "Data; docs/quality-control.md gives their order";

// A byte flag along `obs` whose `field` is `source`. A standard name "time" becomes "time
// status_flag"; an empty one leaves `standard_name` out.
NcVariable flagVariable(const std::string& name, const std::string& longName,
                        std::string_view standardName, int source, const std::string& coordinates,
                        std::string_view comment = kTestsComment) {
    NcVariable v{name, NcType::Byte, {"obs"}, {}, NcSource::Quality, source, false};
    v.attributes.push_back(text("long_name", longName));
    if (!standardName.empty())
        v.attributes.push_back(text("standard_name", std::string(standardName) + " status_flag"));
    NcAttribute values{"flag_values", NcType::Byte, {}, {}, {}};
    for (std::uint8_t value : quality::kFlagValues)
        values.integers.push_back(value);
    v.attributes.push_back(std::move(values));
    v.attributes.push_back(text("flag_meanings", std::string(quality::kFlagMeanings)));
    v.attributes.push_back(text("comment", std::string(comment)));
    v.attributes.push_back(text("coordinates", coordinates));
    v.attributes.push_back(text("coverage_content_type", "qualityInformation"));
    return v;
}

// Flags share the coordinates of the `phase` variable. Without that variable or its attribute,
// they fall back to the three CF coordinates.
std::string coordinatesOf(const NetcdfSchema& schema) {
    for (const NcVariable& v : schema.variables)
        if (v.name == "phase")
            for (const NcAttribute& a : v.attributes)
                if (a.name == "coordinates") return a.text;
    return "time latitude longitude";
}

} // namespace

void addQualityVariables(NetcdfSchema& schema, const ReportVariant& variant,
                         const FileQuality& quality) {
    const std::string coordinates = coordinatesOf(schema);
    std::vector<NcVariable> added;
    added.push_back(
        flagVariable("time_qc", "quality flag of the time", "time", QcTimeFlag, coordinates));
    linkFlag(variableNamed(schema, "time"), "time_qc");
    // Every file has the position's flag, so that files with and without a
    // position concatenate: without one, latitude and longitude are
    // missing (9).
    added.push_back(flagVariable("position_qc", "quality flag of the position", "", QcPositionFlag,
                                 coordinates));
    linkFlag(variableNamed(schema, "latitude"), "position_qc");
    linkFlag(variableNamed(schema, "longitude"), "position_qc");
    // `v` runs over QcVariable. A negative `quality.field[v]` means the variant has no catalogue
    // field for it, so it gets no flag. Otherwise the source is QcFirstVariableFlag + v, so v = 3
    // gives 5.
    for (int v = 0; v < kQcVariableCount; ++v) {
        const int c = quality.field[static_cast<std::size_t>(v)];
        if (c < 0) continue;
        const CatalogueField& entry = variant.fields[static_cast<std::size_t>(c)];
        const std::string name = qcName(entry.name);
        added.push_back(flagVariable(name, "quality flag of the " + std::string(entry.longName),
                                     entry.standardName, QcFirstVariableFlag + v, coordinates));
        linkFlag(variableNamed(schema, entry.name), name);
    }
    // Only the derived columns this file has. Each is added as a double with source Derived and
    // field `d`, followed by its flag with source QcFirstDerivedFlag + d, so d = 1 gives 9.
    for (std::size_t d = 0; d < kDerivedColumns.size(); ++d) {
        if (!quality.hasDerivedColumn(d)) continue;
        const DerivedColumn& column = kDerivedColumns[d];
        NcVariable v{std::string(column.name), NcType::Double,      {"obs"}, {},
                     NcSource::Derived,        static_cast<int>(d), true};
        v.attributes = quantityAttributes(column.longName, column.standardName, column.unit);
        v.attributes.push_back(
            {"_FillValue", NcType::Double, {}, {}, {ncRealFill(NcType::Double)}});
        if (column.name == "depth") v.attributes.push_back(text("positive", "down"));
        if (column.name == "reference_salinity")
            v.attributes.push_back(text(
                "comment", "Reference Salinity SR = 35.16504/35 g/kg times practical salinity: "
                           "no absolute-salinity anomaly atlas is applied, so this is not "
                           "Absolute Salinity where the anomaly is not zero"));
        else if (column.name == "depth")
            v.attributes.push_back(
                text("comment", "TEOS-10 (IOC, SCOR and IAPWS, 2010), from the pressure and the "
                                "latitude the user gave"));
        else
            v.attributes.push_back(
                text("comment", "TEOS-10 (IOC, SCOR and IAPWS, 2010), from Reference Salinity"));
        v.attributes.push_back(text("coordinates", coordinates));
        v.attributes.push_back(text("coverage_content_type", std::string(kMeasuredContent)));
        const std::string flag = qcName(column.name);
        // The link is set on the local `v` before it is moved into `added`.
        linkFlag(&v, flag);
        added.push_back(std::move(v));
        added.push_back(flagVariable(flag, "quality flag of the " + std::string(column.longName),
                                     column.standardName, QcFirstDerivedFlag + static_cast<int>(d),
                                     coordinates,
                                     "the worst quality flag of the values it is derived from"));
    }
    for (NcVariable& v : added)
        schema.variables.push_back(std::move(v));
}

// The derived range is tested before the variable range because every source from 8 up would also
// pass as a QcVariable offset. Without a position, every sample's position flag is Missing,
// whatever `flags` holds. Source 9 reads derivedFlag(1, index); source 5 reads flag(QcVariable 3,
// index).
std::uint8_t qualityFlagOf(const FileQuality& quality, int source, std::size_t index) {
    if (source == QcTimeFlag) return quality.flags[index].time;
    if (source == QcPositionFlag)
        return quality.position ? quality.flags[index].position : std::uint8_t{quality::Missing};
    if (source >= QcFirstDerivedFlag)
        return quality.derivedFlag(static_cast<std::size_t>(source - QcFirstDerivedFlag), index);
    return quality.flag(static_cast<QcVariable>(source - QcFirstVariableFlag), index);
}

} // namespace xelo
