// CROVER report: profile lines by kind, park-like lines with pressure and
// reading; the 16-bit readings print as signed numbers. The decoder stores no
// surface samples, so that section never appears.
#include "layouts/crover.h"
#include "writers/sensor_report.h"

#include <cstddef>

namespace xelo {
namespace {

// Each field names its member by offset into CROVERSample, so the line text follows the struct's
// layout without hand-kept positions.
constexpr Field kPressure = f32(offsetof(CROVERSample, pressure), 2);
constexpr Field kReading = integer(offsetof(CROVERSample, reading), FieldType::I16);
constexpr Field kReadingSd = integer(offsetof(CROVERSample, readingSd), FieldType::I16);
constexpr Field kMedianPressure = f32(offsetof(CROVERSample, medianPressure), 2);
constexpr Field kMedianReading = integer(offsetof(CROVERSample, medianReading), FieldType::I16);

// The field lists kFormat chooses from by kind: plain, with the deviation, with the medians, with
// both. Pressure and reading stay first in all four, so lines of every kind begin with the same
// columns.
constexpr Field kPlain[] = {kPressure, kReading};
constexpr Field kWithSd[] = {kPressure, kReading, kReadingSd};
constexpr Field kWithMd[] = {kPressure, kReading, kMedianPressure, kMedianReading};
constexpr Field kWithSdMd[] = {kPressure, kReading, kReadingSd, kMedianPressure, kMedianReading};

// Sections 0, 2 and 4 write mode lines for the kinds in kKindsRwToDw, and the others write none.
// Kinds 3, 4 and 5 take the deviation, median and combined lists, while the other kinds and the
// park-like lines print pressure and reading only.
constexpr ReportFormat kFormat{
    kCROVERLayout,
    kAllSections,
    {kKindsRwToDw, 0, kKindsRwToDw, 0, kKindsRwToDw, 0},
    {kPlain, kPlain, kPlain, kWithSd, kWithMd, kWithSdMd, kPlain},
    kPlain,
};

// One entry per field above, for the analysis formats. Only pressure has a standard name; the
// others leave it empty.
constexpr CatalogueField kCatalogue[] = {
    {"pressure", "dbar", "sea water pressure", "sea_water_pressure", kPressure},
    {"reading", "1", "reading, as sent by the sensor", "", kReading},
    {"reading_sd", "1", "deviation of the reading, as sent by the sensor", "", kReadingSd},
    {"median_pressure", "dbar", "median sea water pressure", "", kMedianPressure},
    {"median_reading", "1", "median reading, as sent by the sensor", "", kMedianReading},
};

// The single variant has an empty label and is tied to the decoder's XELO_CROVER_DECODED code.
constexpr ReportVariant kVariants[] = {{XELO_CROVER_DECODED, "", &kFormat, kCatalogue}};

} // namespace

const SensorReport kCROVERReport{"crover", kVariants};

} // namespace xelo
