/*
 * Holds the tables of flagged variables and derived TEOS-10 columns, and the assessment that fills
 * them. `assess` derives each sample's seawater properties only when asked and when pressure,
 * temperature and salinity are all measured. It writes each sample's sigma0 back before
 * `checkSamples` runs, so the density test sees it. `derivedFlag` later combines a derived
 * column's input flags as selected by that column's `inputs` bits.
 */
#include "quality/assessment.h"

#include "seawater/teos10.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace xelo {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

} // namespace

// These are indexed by `QcVariable`, so their order must follow the enum: pressure, temperature,
// salinity.
const std::array<std::string_view, kQcVariableCount> kQcVariableNames = {"pressure", "temperature",
                                                                         "salinity"};
// The fields quality control tests, known by their CF standard name and
// unit, so that a field in raw counts is never mistaken for one.
const std::array<FlaggedField, kQcVariableCount> kFlaggedFields = {{
    {"sea_water_pressure", "dbar"},
    {"sea_water_temperature", "degree_Celsius"},
    {"sea_water_practical_salinity", "1"},
}};

// The `inputs` bits choose which flags a column inherits. Reference salinity takes only salinity's
// flag, while depth takes pressure's and the position's.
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

namespace quality {

std::uint8_t flagOf(const SampleFlags& flags, QcVariable variable) {
    // Any variable other than pressure or temperature falls through to salinity.
    return variable == QcPressure      ? flags.pressure
           : variable == QcTemperature ? flags.temperature
                                       : flags.salinity;
}

std::uint8_t derivedFlag(const DerivedColumn& column, const SampleFlags& flags,
                         const DerivedValues& values) {
    // A NaN or infinite value is Missing whatever its inputs' flags are, so a depth computed
    // without a latitude is flagged 9.
    if (!std::isfinite(values.*column.value)) return Missing;
    std::uint8_t worst = Good;
    // Only bits 0 to 2 are tested here. Conservative temperature with flags 1, 3 and 1 gives 3.
    // The position bit (bit 3) is handled just below.
    for (int v = 0; v < kQcVariableCount; ++v)
        if (column.inputs >> v & 1u)
            worst = std::max(worst, flagOf(flags, static_cast<QcVariable>(v)));
    if (column.inputs & kFromPosition) worst = std::max(worst, flags.position);
    return worst;
}

void assess(std::span<Sample> samples, Measured measured, const Context& context, bool derive,
            Assessment& out) {
    out.derived = derive && measured.pressure && measured.temperature && measured.salinity;
    out.depth = out.derived && context.latitude.has_value();
    // Cleared even when nothing is derived, so a reused Assessment never carries the previous
    // run's values. Its capacity is kept.
    out.values.clear();
    if (out.derived) {
        out.values.reserve(samples.size());
        // One gravity for the latitude serves every sample's depth.
        const double gravity = out.depth ? teos10::surfaceGravity(*context.latitude) : kNaN;
        for (Sample& s : samples) {
            const double sr = teos10::referenceSalinity(s.salinity);
            const teos10::Temperatures t = teos10::temperatures(sr, s.temperature, s.pressure);
            const DerivedValues values{
                .referenceSalinity = sr,
                .conservativeTemperature = t.conservative,
                .potentialTemperature = t.potential,
                .sigma0 = teos10::sigma0(sr, t.conservative),
                .depth =
                    out.depth ? -teos10::heightFromPressureAtGravity(s.pressure, gravity) : kNaN,
            };
            out.values.push_back(values);
            // The density test uses the same sigma0.
            s.sigma0 = values.sigma0;
        }
    }
    // Flags are computed whether or not values were derived. Without derivation, each sample's
    // sigma0 stays as it came.
    out.flags = checkSamples(samples, measured, context);
}

} // namespace quality
} // namespace xelo
