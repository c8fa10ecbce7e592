// pH report: profile lines by kind, park-like lines with pressure and
// reading; the readings are doubles printed with six decimals. The decoder
// stores no surface samples, so that section never appears.
#include "layouts/sbeph.h"
#include "writers/sensor_report.h"

#include <cstddef>

namespace xelo {
namespace {

constexpr Field kPressure = f32(offsetof(SBEPHSample, pressure), 2);
constexpr Field kReading = f64(offsetof(SBEPHSample, reading), 6);
constexpr Field kReadingSd = f64(offsetof(SBEPHSample, readingSd), 6);
constexpr Field kMedianPressure = f32(offsetof(SBEPHSample, medianPressure), 2);
constexpr Field kMedianReading = f64(offsetof(SBEPHSample, medianReading), 6);

constexpr Field kPlain[] = {kPressure, kReading};
constexpr Field kWithSd[] = {kPressure, kReading, kReadingSd};
constexpr Field kWithMd[] = {kPressure, kReading, kMedianPressure, kMedianReading};
constexpr Field kWithSdMd[] = {kPressure, kReading, kReadingSd, kMedianPressure, kMedianReading};

constexpr ReportFormat kFormat{
    kSBEPHLayout,
    kAllSections,
    {kKindsRwToDw, 0, kKindsRwToDw, 0, kKindsRwToDw, 0},
    {kPlain, kPlain, kPlain, kWithSd, kWithMd, kWithSdMd, kPlain},
    kPlain,
};

// The sensor sends its reading in millionths; the unit is not stated.
constexpr CatalogueField kCatalogue[] = {
    {"pressure", "dbar", "sea water pressure", "sea_water_pressure", kPressure},
    {"reading", "1", "reading", "", kReading},
    {"reading_sd", "1", "deviation of the reading", "", kReadingSd},
    {"median_pressure", "dbar", "median sea water pressure", "", kMedianPressure},
    {"median_reading", "1", "median reading", "", kMedianReading},
};

constexpr ReportVariant kVariants[] = {{XELO_SBEPH_DECODED, "", &kFormat, kCatalogue}};

} // namespace

const SensorReport kSBEPHReport{"sbeph", kVariants};

} // namespace xelo
