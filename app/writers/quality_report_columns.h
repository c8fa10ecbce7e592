// The quality columns of a file's reports, as the tidy and NetCDF reports
// render them: which catalogue fields carry a flag column, the flags and
// derived values of every reported sample (gathered from the reports'
// samples and assessed by app/quality), and the run's message lines about
// them. The writers compute nothing of the science: quality/assessment.h
// does.
#pragma once

#include "quality/assessment.h"
#include "writers/decoded_file.h"
#include "writers/text.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace xelo {

// The catalogue index of each flagged variable's field in `catalogue`, -1
// where the sensor does not measure it in physical units.
std::array<int, kQcVariableCount> flaggedFieldsOf(FieldCatalogue catalogue);

// The name of a variable's flag column or variable: "pressure_qc".
std::string qcName(std::string_view fieldName);

// The assessment of the samples a file's reports hold.
struct FileQuality : quality::Assessment {
    // The catalogue index of each flagged variable's field, -1 where the
    // sensor does not measure it in physical units.
    std::array<int, kQcVariableCount> field{-1, -1, -1};
    bool position = false; // a position was given: `position_qc`
    // The phase of each reported sample, in report order (flags and
    // values are in the same order).
    std::vector<std::uint8_t> phases;
    // The data end inside a record of this phase, which no report holds (the
    // file was probably cut short); -1 when they end with a whole record.
    int cutRecordPhase = -1;

    // The flag of `variable` in sample `index`.
    std::uint8_t flag(QcVariable variable, std::size_t index) const;
    // The flagged variable whose field is catalogue field `catalogueIndex`.
    int variableOfField(std::size_t catalogueIndex) const;
    // The flag of derived value `column` (kDerivedColumns) in sample
    // `index` (quality::derivedFlag).
    std::uint8_t derivedFlag(std::size_t column, std::size_t index) const;
    // Whether the reports hold derived value `column` (kDerivedColumns).
    bool hasDerivedColumn(std::size_t column) const { return hasDerived(kDerivedColumns[column]); }
};

// The samples that the reports of `file` hold, in report order, as quality
// control sees them: the values of the fields `field` (flaggedFieldsOf),
// NaN where a sample or the sensor lacks one.
std::vector<quality::Sample> reportedQualitySamples(const DecodedFile& file,
                                                    const std::array<int, kQcVariableCount>& field);

// Gathers every sample that the reports of `file` hold and assesses them
// (quality::assess): flags, and the seawater properties when `file` asks
// for them.
FileQuality assessFile(const DecodedFile& file);

// The run's line about samples flagged 3 or 4, or empty when there is none:
// "QC: 3 of 882 ascent samples flagged bad (spike 2, global range 1)".
std::string qualityMessage(const FileQuality& quality);

// The line about a record the data end inside, or empty when there is
// none: "the data end inside a record of the ascent, which is left out (the
// file may be cut short)".
std::string cutRecordText(const FileQuality& quality);
// That sentence, with "{phase}" for the phase's word (the Python package
// reads it from the catalogue).
inline constexpr std::string_view kCutRecordSentence =
    "the data end inside a record of the {phase}, which is left out (the file may be cut short)";

} // namespace xelo
