/*
 * Reads the pressure, temperature and salinity of each reported sample, optionally derives TEOS-10
 * seawater properties from them, runs the quality tests and renders their outcome as text.
 * assessFile drives this: flaggedFieldsOf picks the catalogue fields, forEachReportedSample fills
 * the samples and phases, the derived values fill values and lend their sigma0 to the density
 * test, and quality::checkSamples yields the flags. The flags, phases and values vectors are
 * filled in sample order, so index i names the same sample in each. FileQuality's flag and
 * derivedFlag read them by that index, and qualityMessage and cutRecordText summarise them.
 */
#include "writers/quality_columns.h"

#include "framing/bytes.h"
#include "seawater/teos10.h"
#include "writers/memory_pages.h"
#include "writers/report_writing.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>

namespace xelo {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

constexpr std::string_view kPhaseText[6] = {"descent",    "park",   "deep profile",
                                            "short park", "ascent", "surface"};

// Gives NaN when the sample's line, chosen by its phase and kind byte sample[0], does not carry
// the field, or when the field has no value. Otherwise it reads the value at the field's offset,
// widening F32 and reading any other type as F64; assessFile passes only fields that
// flaggedFieldsOf limited to F32 or F64.
double valueOf(const ReportFormat& format, const CatalogueField& entry, int phase,
               const std::uint8_t* sample) {
    const Field& field = entry.field;
    if (!lineCarries(format.sampleFields(phase, sample[0]), field)) return kNaN;
    if (field.valueCount(sample) == 0) return kNaN;
    const std::uint8_t* at = sample + field.offset;
    return field.type == FieldType::F32 ? static_cast<double>(loadF32(at)) : loadF64(at);
}

} // namespace

const std::array<std::string_view, kQcVariableCount> kQcVariableNames = {"pressure", "temperature",
                                                                         "salinity"};
// The fields quality control tests, known by their CF standard name and
// unit, so that a field in raw counts is never mistaken for one.
const std::array<FlaggedField, kQcVariableCount> kFlaggedFields = {{
    {"sea_water_pressure", "dbar"},
    {"sea_water_temperature", "degree_Celsius"},
    {"sea_water_practical_salinity", "1"},
}};

// For each QC variable, takes the first catalogue field that is real, holds a single value (repeat
// 1) and matches both the standard name and the unit, or -1 when none does; the found[v] < 0 test
// keeps the earliest of several matches.
std::array<int, kQcVariableCount> flaggedFieldsOf(FieldCatalogue catalogue) {
    std::array<int, kQcVariableCount> found{-1, -1, -1};
    for (std::size_t v = 0; v < kQcVariableCount; ++v)
        for (std::size_t c = 0; c < catalogue.size(); ++c) {
            const CatalogueField& entry = catalogue[c];
            const bool real =
                entry.field.type == FieldType::F32 || entry.field.type == FieldType::F64;
            if (found[v] < 0 && real && entry.field.repeat == 1 &&
                entry.standardName == kFlaggedFields[v].standardName &&
                entry.unit == kFlaggedFields[v].unit)
                found[v] = static_cast<int>(c);
        }
    return found;
}

// Bits 0 to 2 of each column's inputs follow the QcVariable order, since derivedFlag shifts by the
// variable's number, and kFromPosition is tested apart. Depth must stay last: derivedColumnCount
// drops it by counting one fewer column.
const std::array<DerivedColumn, 5> kDerivedColumns = {{
    {"reference_salinity", "g/kg",
     "Reference Salinity (TEOS-10, from practical salinity; no absolute-salinity anomaly)",
     "sea_water_reference_salinity", 4, &DerivedValues::referenceSalinity, kFromSalinity},
    {"conservative_temperature", "degree_Celsius", "Conservative Temperature (TEOS-10)",
     "sea_water_conservative_temperature", 4, &DerivedValues::conservativeTemperature, kFromCtd},
    {"potential_temperature", "degree_Celsius",
     "potential temperature referenced to 0 dbar (TEOS-10)", "sea_water_potential_temperature", 4,
     &DerivedValues::potentialTemperature, kFromCtd},
    {"sigma0", "kg m-3",
     "potential density anomaly referenced to 0 dbar (TEOS-10, from Reference Salinity)",
     "sea_water_sigma_theta", 4, &DerivedValues::sigma0, kFromCtd},
    {"depth", "m", "depth below the sea surface (TEOS-10, from pressure and latitude)", "depth", 2,
     &DerivedValues::depth, kFromPressure | kFromPosition},
}};

std::string qcName(std::string_view fieldName) {
    return std::string(fieldName) + "_qc";
}

// Any variable other than pressure or temperature reads the salinity flag.
std::uint8_t FileQuality::flag(QcVariable variable, std::size_t index) const {
    const quality::SampleFlags& f = flags[index];
    return variable == QcPressure      ? f.pressure
           : variable == QcTemperature ? f.temperature
                                       : f.salinity;
}

// The reverse of `field`: which QC variable a catalogue index was chosen for, or -1 when quality
// control does not test it.
int FileQuality::variableOfField(std::size_t catalogueIndex) const {
    for (int v = 0; v < kQcVariableCount; ++v)
        if (field[static_cast<std::size_t>(v)] == static_cast<int>(catalogueIndex)) return v;
    return -1;
}

// Needs `values` filled, which happens only when `derived` is set. A non-finite value is Missing
// whatever its inputs. Otherwise the worst input flag wins: for sigma0 (kFromCtd), a Good
// temperature and a Bad salinity give Bad.
std::uint8_t FileQuality::derivedFlag(std::size_t column, std::size_t index) const {
    const DerivedColumn& derived = kDerivedColumns[column];
    if (!std::isfinite(values[index].*derived.value)) return quality::Missing;
    // On the flag scale a larger number is a worse flag.
    std::uint8_t worst = quality::Good;
    for (int v = 0; v < kQcVariableCount; ++v)
        if (derived.inputs >> v & 1u)
            worst = std::max(worst, flag(static_cast<QcVariable>(v), index));
    if (derived.inputs & kFromPosition) worst = std::max(worst, flags[index].position);
    return worst;
}

// Without a position the depth column is left out, giving 4 columns instead of 5.
std::size_t derivedColumnCount(const FileQuality& quality) {
    if (!quality.derived) return 0;
    return quality.depth ? kDerivedColumns.size() : kDerivedColumns.size() - 1;
}

FileQuality assessFile(const DecodedFile& file) {
    const ReportFormat& format = *file.variant.format;
    const FieldCatalogue catalogue = file.variant.fields;
    FileQuality result;
    result.field = flaggedFieldsOf(catalogue);
    result.position = file.position.has_value();
    // Derived values need all three fields and the user's request; depth also needs a position.
    const bool ctd = result.field[QcPressure] >= 0 && result.field[QcTemperature] >= 0 &&
                     result.field[QcSalinity] >= 0;
    result.derived = file.derive && ctd;
    result.depth = result.derived && result.position;

    // Sized once: grown by doubling, a large file's arrays would be copied
    // into fresh memory, page fault by page fault, several times over.
    const std::size_t total = reportedSampleCount(file.area, format);
    std::vector<quality::Sample> samples;
    reserveMapped(samples, total);
    reserveMapped(result.phases, total);
    // Byte 0 of a sample is its kind byte and bytes 1 to 4 hold its time, so the time is read from
    // s + 1.
    forEachReportedSample(file.area, format, [&](int phase, std::uint32_t, const std::uint8_t* s) {
        auto value = [&](QcVariable v) {
            const int c = result.field[v];
            return c < 0 ? kNaN : valueOf(format, catalogue[static_cast<std::size_t>(c)], phase, s);
        };
        samples.push_back({loadU32(s + 1), static_cast<std::uint8_t>(phase), value(QcPressure),
                           value(QcTemperature), value(QcSalinity)});
        result.phases.push_back(static_cast<std::uint8_t>(phase));
    });

    if (result.derived) {
        reserveMapped(result.values, samples.size());
        // One gravity for the file's latitude serves every sample's depth.
        const double gravity =
            result.depth ? teos10::surfaceGravity(file.position->latitude) : kNaN;
        for (const quality::Sample& s : samples) {
            const double sr = teos10::referenceSalinity(s.salinity);
            const teos10::Temperatures t = teos10::temperatures(sr, s.temperature, s.pressure);
            result.values.push_back(
                {sr, t.conservative, t.potential, teos10::sigma0(sr, t.conservative),
                 result.depth ? -teos10::heightFromPressureAtGravity(s.pressure, gravity) : kNaN});
        }
        // The density test uses the same sigma0.
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i].sigma0 = result.values[i].sigma0;
    }

    quality::Context context;
    // A decodedAt of 0 falls back to the current clock.
    context.now = file.decodedAt ? file.decodedAt : static_cast<std::uint32_t>(std::time(nullptr));
    if (file.position) {
        context.latitude = file.position->latitude;
        context.longitude = file.position->longitude;
    }
    // Tells the tests which variables the file has a field for, so a missing field is not judged.
    const quality::Measured measured{result.field[QcPressure] >= 0,
                                     result.field[QcTemperature] >= 0,
                                     result.field[QcSalinity] >= 0};
    result.flags = quality::checkSamples(samples, measured, context);

    return result;
}

std::string cutRecordText(const FileQuality& quality) {
    // A negative or out-of-range phase gives empty text.
    if (quality.cutRecordPhase < 0 || quality.cutRecordPhase >= 6) return {};
    constexpr std::string_view kPhase = "{phase}";
    std::string text(kCutRecordSentence);
    return text.replace(text.find(kPhase), kPhase.size(), kPhaseText[quality.cutRecordPhase]);
}

// Only samples flagged bad count, each against the test that first flagged it. A phase number of 6
// or above counts as phase 0. With 3 bad samples, all in ascent, among 10 ascent samples, the line
// reads "QC: 3 of 10 ascent samples flagged bad (...)"; bad samples in two or more phases report
// the file's total sample count instead.
std::string qualityMessage(const FileQuality& quality) {
    std::array<std::uint32_t, quality::kTestCount> byTest{};
    std::array<std::uint32_t, 6> flaggedIn{}, samplesIn{};
    std::uint32_t flagged = 0;
    for (std::size_t i = 0; i < quality.flags.size(); ++i) {
        const std::size_t phase = quality.phases[i] < 6 ? quality.phases[i] : 0;
        ++samplesIn[phase];
        if (!quality.flags[i].flaggedBad()) continue;
        ++flagged;
        ++flaggedIn[phase];
        ++byTest[static_cast<std::size_t>(*quality.flags[i].firstBad)];
    }
    if (flagged == 0) return {};
    std::string line = "QC: " + std::to_string(flagged) + " of ";
    int onlyPhase = -1;
    for (std::size_t p = 0; p < 6; ++p)
        if (flaggedIn[p] > 0) onlyPhase = onlyPhase == -1 ? static_cast<int>(p) : -2;
    if (onlyPhase >= 0) {
        line += std::to_string(samplesIn[static_cast<std::size_t>(onlyPhase)]) + " ";
        line += kPhaseText[onlyPhase];
        line += " samples";
    } else {
        line += std::to_string(quality.flags.size()) + " samples";
    }
    line += " flagged bad (";
    // The tests by the samples they flagged first, most first; ties in the
    // order the tests run.
    std::array<std::size_t, quality::kTestCount> order{};
    for (std::size_t t = 0; t < order.size(); ++t)
        order[t] = t;
    // stable_sort keeps the run order among ties, and tests that flagged nothing are skipped;
    // byTest {0, 2, 2, 5} lists test 3, then 1, then 2.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return byTest[a] > byTest[b]; });
    bool first = true;
    for (std::size_t t : order) {
        if (byTest[t] == 0) continue;
        if (!first) line += ", ";
        first = false;
        line += quality::testName(static_cast<quality::Test>(t));
        line += ' ';
        line += std::to_string(byTest[t]);
    }
    return line + ")";
}

} // namespace xelo
