// The quality-control flags and the seawater properties of a file's
// samples, as the tidy and NetCDF reports render them: which catalogue
// fields carry a flag, the flags and derived values of every reported
// sample, and the run's message line about flagged samples. Quality control
// (app/quality) and the seawater properties (app/seawater) compute; this is
// where the writers meet them.
#pragma once

#include "quality/realtime_qc.h"
#include "writers/decoded_file.h"
#include "writers/text.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace xelo {

// The variables that carry a flag column after their field.
enum QcVariable : std::uint8_t { QcPressure, QcTemperature, QcSalinity, kQcVariableCount };

// The flagged variables' names: "pressure", "temperature", "salinity".
extern const std::array<std::string_view, kQcVariableCount> kQcVariableNames;
// The CF standard name and unit of the field each flagged variable is (a
// field in raw counts is never one).
struct FlaggedField {
    std::string_view standardName;
    std::string_view unit;
};
extern const std::array<FlaggedField, kQcVariableCount> kFlaggedFields;
// The catalogue index of each flagged variable's field in `catalogue`, -1
// where the sensor does not measure it in physical units.
std::array<int, kQcVariableCount> flaggedFieldsOf(FieldCatalogue catalogue);

// The name of a variable's flag column or variable: "pressure_qc".
std::string qcName(std::string_view fieldName);

// The seawater properties of one sample; NaN where they cannot be derived.
struct DerivedValues {
    double referenceSalinity;
    double conservativeTemperature;
    double potentialTemperature;
    double sigma0;
    double depth; // positive down; NaN without a latitude
};

// The flags a derived value takes the worst of: QcVariable bits, and the
// position's.
inline constexpr std::uint8_t kFromPressure = 1u << QcPressure;
inline constexpr std::uint8_t kFromTemperature = 1u << QcTemperature;
inline constexpr std::uint8_t kFromSalinity = 1u << QcSalinity;
inline constexpr std::uint8_t kFromPosition = 1u << kQcVariableCount;
inline constexpr std::uint8_t kFromCtd = kFromPressure | kFromTemperature | kFromSalinity;

// One derived column or variable, in the order they are written.
struct DerivedColumn {
    std::string_view name;
    std::string_view unit; // UDUNITS
    std::string_view longName;
    std::string_view standardName; // CF, empty where none applies
    int decimals;                  // in the tidy report
    double DerivedValues::*value;
    std::uint8_t inputs; // kFrom... bits
};
extern const std::array<DerivedColumn, 5> kDerivedColumns;

struct FileQuality {
    // The catalogue index of each flagged variable's field, -1 where the
    // sensor does not measure it in physical units.
    std::array<int, kQcVariableCount> field{-1, -1, -1};
    bool position = false; // a position was given: `position_qc`
    // Per reported sample, in report order.
    std::vector<quality::SampleFlags> flags;
    std::vector<std::uint8_t> phases;
    // With derivation asked for a file with a CTD; depth needs a latitude.
    bool derived = false;
    bool depth = false;
    std::vector<DerivedValues> values;
    // The data end inside a record of this phase, which no report holds (the
    // file was probably cut short); -1 when they end with a whole record.
    int cutRecordPhase = -1;

    // The flag of `variable` in sample `index`.
    std::uint8_t flag(QcVariable variable, std::size_t index) const;
    // The flagged variable whose field is catalogue field `catalogueIndex`.
    int variableOfField(std::size_t catalogueIndex) const;
    // The flag of derived value `column` (kDerivedColumns) in sample
    // `index`: the worst flag of the values it is derived from (9, missing,
    // the worst of all), 9 where it could not be derived.
    std::uint8_t derivedFlag(std::size_t column, std::size_t index) const;
};

// Runs quality control (and derives the seawater properties when `file`
// asks for them) on every sample that the reports of `file` hold.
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

// The number of derived columns a file's reports hold.
std::size_t derivedColumnCount(const FileQuality& quality);

} // namespace xelo
