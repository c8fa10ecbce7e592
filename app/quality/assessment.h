// The assessment of a file's samples: real-time quality control
// (quality/realtime_qc.h) and the TEOS-10 seawater properties
// (seawater/teos10.h) derived from them, computed once here for every
// front: the programs' reports and, through the science library's C
// interface (science/xelo_science.h), the Python package. The room knows no
// report format: it answers flags and values that the writers render.
#pragma once

#include "quality/realtime_qc.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace xelo {

// The variables that quality control flags.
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

// One derived value: its name, unit and meaning, the member of
// DerivedValues that holds it, and the values it is derived from. The
// reports write them in the order of kDerivedColumns.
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

namespace quality {

// The flag of `variable` in `flags`.
std::uint8_t flagOf(const SampleFlags& flags, QcVariable variable);

// The flag of derived value `column` of a sample with `flags` and `values`:
// the worst flag of the values it is derived from (on the flag scale a
// larger number is worse; 9, missing, the worst of all), 9 where it could
// not be derived.
std::uint8_t derivedFlag(const DerivedColumn& column, const SampleFlags& flags,
                         const DerivedValues& values);

// The flags of a run of samples and, when derived, their seawater
// properties.
struct Assessment {
    std::vector<SampleFlags> flags; // one per sample
    // The seawater properties were derived (asked for, and the sensor
    // measures pressure, temperature and salinity); depth needs a latitude.
    bool derived = false;
    bool depth = false;
    std::vector<DerivedValues> values; // one per sample when derived

    // Whether the samples have derived value `column`.
    bool hasDerived(const DerivedColumn& column) const {
        return derived && (depth || !(column.inputs & kFromPosition));
    }
};

// Derives the seawater properties of `samples` (when `derive` asks for them
// and `measured` holds pressure, temperature and salinity; depth from the
// latitude of `context`), then runs quality control on them, the density
// test with the same sigma0. `samples` are in report order (see
// checkSamples); their sigma0 is set where values are derived. Room that
// `out.values` holds already is used as it is.
void assess(std::span<Sample> samples, Measured measured, const Context& context, bool derive,
            Assessment& out);

} // namespace quality
} // namespace xelo
