// SBE41 report: every section; profile lines by kind, park-like lines with
// pressure, temperature and salinity.
#include "layouts/sbe41.h"
#include "writers/sensor_report.h"

#include <cstddef>

namespace xelo {
namespace {

// Each field is found by its offset in SBE41Sample, and the second number is the decimals it
// prints with, so pressure shows 2, temperature 4 and salinity 3.
constexpr Field kPressure = f32(offsetof(SBE41Sample, pressure), 2);
constexpr Field kTemperature = f32(offsetof(SBE41Sample, temperature), 4);
constexpr Field kSalinity = f32(offsetof(SBE41Sample, salinity), 3);
constexpr Field kTemperatureSd = f32(offsetof(SBE41Sample, temperatureSd), 4);
constexpr Field kSalinitySd = f32(offsetof(SBE41Sample, salinitySd), 4);
constexpr Field kMedianPressure = f32(offsetof(SBE41Sample, medianPressure), 2);
constexpr Field kMedianTemperature = f32(offsetof(SBE41Sample, medianTemperature), 4);
constexpr Field kMedianSalinity = f32(offsetof(SBE41Sample, medianSalinity), 3);

// Each line keeps catalogue order, with standard deviations before medians, so kWithSdMd is
// kWithSd followed by the three medians.
constexpr Field kPlain[] = {kPressure, kTemperature, kSalinity};
constexpr Field kWithSd[] = {kPressure, kTemperature, kSalinity, kTemperatureSd, kSalinitySd};
constexpr Field kWithMd[] = {kPressure,       kTemperature,       kSalinity,
                             kMedianPressure, kMedianTemperature, kMedianSalinity};
constexpr Field kWithSdMd[] = {kPressure,   kTemperature,    kSalinity,          kTemperatureSd,
                               kSalinitySd, kMedianPressure, kMedianTemperature, kMedianSalinity};

// Mode lines go in sections 0 and 2 for kKindsRwToDw and in section 4 for every kind; the seven
// profile kinds take the plain, SD, median or combined line in this list's order, and park-like
// lines are plain.
constexpr ReportFormat kFormat{
    kSBE41Layout,
    kAllSections,
    {kKindsRwToDw, 0, kKindsRwToDw, 0, kAllKinds, 0},
    {kPlain, kPlain, kPlain, kWithSd, kWithMd, kWithSdMd, kPlain},
    kPlain,
};

// The catalogue must name exactly the fields of the lines, in their order and with unique names,
// or ReportVariant's consteval constructor throws and the build fails; the _sd and median_ names
// tie each statistic to its field.
constexpr CatalogueField kCatalogue[] = {
    {"pressure", "dbar", "sea water pressure", "sea_water_pressure", kPressure},
    {"temperature", "degree_Celsius", "sea water temperature", "sea_water_temperature",
     kTemperature},
    {"salinity", "1", "practical salinity (PSS-78)", "sea_water_practical_salinity", kSalinity},
    {"temperature_sd", "K", "standard deviation of the temperature", "", kTemperatureSd},
    {"salinity_sd", "1", "standard deviation of the practical salinity", "", kSalinitySd},
    {"median_pressure", "dbar", "median sea water pressure", "", kMedianPressure},
    {"median_temperature", "degree_Celsius", "median sea water temperature", "",
     kMedianTemperature},
    {"median_salinity", "1", "median practical salinity (PSS-78)", "", kMedianSalinity},
};

constexpr ReportVariant kVariants[] = {{XELO_SBE41_DECODED, "", &kFormat, kCatalogue}};

} // namespace

// The tag's data pointer goes to xelo_result_text, so it relies on the literal's terminating NUL.
const SensorReport kSBE41Report{"sbe41", kVariants};

} // namespace xelo
