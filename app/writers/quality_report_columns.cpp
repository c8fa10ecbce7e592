/*
 * Builds the quality side of a file's reports. It finds which catalogue fields are pressure,
 * temperature and salinity, reads those values from every reported sample into quality::Sample
 * records, and hands them with the file's position and time to quality::assess, which fills the
 * FileQuality. The FileQuality accessors then index its flags and values by report order, and the
 * message functions sum up the flags, or the cut record, in one line each. flaggedFieldsOf must
 * run before the samples are read, because its field indices choose which bytes are loaded.
 */
#include "writers/quality_report_columns.h"

#include "framing/bytes.h"
#include "writers/memory_pages.h"
#include "writers/report_writing.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>

namespace xelo {
namespace {

// Marks a value that a sample or its sensor does not carry.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Phase words indexed by phase number 0 to 5, shared by both message lines.
constexpr std::string_view kPhaseText[6] = {"descent",    "park",   "deep profile",
                                            "short park", "ascent", "surface"};

// Reads one flagged field from a sample. It gives NaN when the line for this phase and kind (byte
// 0 of the sample) does not print the field, or when a counted field holds no value. Otherwise it
// gives the first value, widened to double.
double valueOf(const ReportFormat& format, const CatalogueField& entry, int phase,
               const std::uint8_t* sample) {
    const Field& field = entry.field;
    if (!lineCarries(format.sampleFields(phase, sample[0]), field)) return kNaN;
    if (field.valueCount(sample) == 0) return kNaN;
    const std::uint8_t* at = sample + field.offset;
    return field.type == FieldType::F32 ? static_cast<double>(loadF32(at)) : loadF64(at);
}

} // namespace

// Scans the whole catalogue once per variable. The first entry that is a single F32 or F64 value
// with the variable's standard name and unit wins, so a later matching entry is ignored and
// integer fields never match.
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

// For example, "temperature" becomes "temperature_qc".
std::string qcName(std::string_view fieldName) {
    return std::string(fieldName) + "_qc";
}

std::uint8_t FileQuality::flag(QcVariable variable, std::size_t index) const {
    return quality::flagOf(flags[index], variable);
}

// Returns -1 when the catalogue field is none of the flagged fields.
int FileQuality::variableOfField(std::size_t catalogueIndex) const {
    for (int v = 0; v < kQcVariableCount; ++v)
        if (field[static_cast<std::size_t>(v)] == static_cast<int>(catalogueIndex)) return v;
    return -1;
}

std::uint8_t FileQuality::derivedFlag(std::size_t column, std::size_t index) const {
    // The flag is computed on each call from the sample's flags and derived values; nothing is
    // cached.
    return quality::derivedFlag(kDerivedColumns[column], flags[index], values[index]);
}

// Walks the samples in the order the reports hold them. Each record takes the u32 at byte 1 of the
// sample, the phase and the three values, with NaN for a variable whose field index is -1.
std::vector<quality::Sample>
reportedQualitySamples(const DecodedFile& file, const std::array<int, kQcVariableCount>& field) {
    const ReportFormat& format = *file.variant.format;
    const FieldCatalogue catalogue = file.variant.fields;
    // Sized once: grown by doubling, a large file's arrays would be copied
    // into fresh memory, page fault by page fault, several times over.
    std::vector<quality::Sample> samples;
    // The size comes from the same per-section counts the walk uses, so push_back never has to
    // grow the vector.
    reserveMapped(samples, reportedSampleCount(file.area, format));
    forEachReportedSample(file.area, format, [&](int phase, std::uint32_t, const std::uint8_t* s) {
        auto value = [&](QcVariable v) {
            const int c = field[v];
            return c < 0 ? kNaN : valueOf(format, catalogue[static_cast<std::size_t>(c)], phase, s);
        };
        samples.push_back({loadU32(s + 1), static_cast<std::uint8_t>(phase), value(QcPressure),
                           value(QcTemperature), value(QcSalinity)});
    });
    return samples;
}

FileQuality assessFile(const DecodedFile& file) {
    FileQuality result;
    result.field = flaggedFieldsOf(file.variant.fields);
    result.position = file.position.has_value();
    std::vector<quality::Sample> samples = reportedQualitySamples(file, result.field);
    // The phases are copied out before assess runs, so that FileQuality keeps one phase per sample
    // for the message lines.
    reserveMapped(result.phases, samples.size());
    for (const quality::Sample& s : samples)
        result.phases.push_back(s.phase);

    quality::Context context;
    // A zero decode time falls back to the current clock.
    context.now = file.decodedAt ? file.decodedAt : static_cast<std::uint32_t>(std::time(nullptr));
    if (file.position) {
        context.latitude = file.position->latitude;
        context.longitude = file.position->longitude;
    }
    // A variable counts as measured only when its field was found.
    const quality::Measured measured{result.field[QcPressure] >= 0,
                                     result.field[QcTemperature] >= 0,
                                     result.field[QcSalinity] >= 0};
    // The derived values' pages mapped first, as the samples'.
    if (file.derive && measured.pressure && measured.temperature && measured.salinity)
        reserveMapped(result.values, samples.size());
    // assess writes the flags, and the derived values when derive is set, into result itself.
    quality::assess(samples, measured, context, file.derive, result);

    return result;
}

std::string cutRecordText(const FileQuality& quality) {
    // -1, or any phase outside 0 to 5, gives no line.
    if (quality.cutRecordPhase < 0 || quality.cutRecordPhase >= 6) return {};
    constexpr std::string_view kPhase = "{phase}";
    std::string text(kCutRecordSentence);
    // The sentence always holds "{phase}", so find locates it.
    return text.replace(text.find(kPhase), kPhase.size(), kPhaseText[quality.cutRecordPhase]);
}

std::string qualityMessage(const FileQuality& quality) {
    std::array<std::uint32_t, quality::kTestCount> byTest{};
    std::array<std::uint32_t, 6> flaggedIn{}, samplesIn{};
    std::uint32_t flagged = 0;
    // Counts the samples and the flagged ones per phase, and a phase number outside 0 to 5 is
    // counted with the descent. Each flagged sample is charged to the first test that flagged it.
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
    // Stays -1 while no phase has flagged samples, takes the phase once one has, and becomes -2
    // once a second one has. With a single phase the total is that phase's samples ("3 of 882
    // ascent samples"); otherwise it is every sample of the file.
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
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return byTest[a] > byTest[b]; });
    bool first = true;
    for (std::size_t t : order) {
        // Tests that flagged nothing are left out, and a comma goes only before the second and
        // later tests.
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
