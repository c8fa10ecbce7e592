// UVP6 LPM report: every section; mode lines for RW, AM and DW in the
// profile sections; every line the head value, pressure, temperature, and per
// size class (18) its particle count (a float) and its grey level (a byte).
#include "framing/module_state.h"
#include "layouts/uvp6_lpm.h"
#include "writers/sensor_report.h"

#include <array>
#include <cstddef>

namespace xelo {
namespace {

constexpr Field kLine[] = {
    integer(offsetof(UVP6LpmSample, headValue), FieldType::U16),
    f32(offsetof(UVP6LpmSample, pressure), 2),
    f32(offsetof(UVP6LpmSample, temperature), 2),
    f32(offsetof(UVP6LpmSample, floatValues), 4, kUVP6LpmClasses),
    integer(offsetof(UVP6LpmSample, byteValues), FieldType::U8, kUVP6LpmClasses),
};

// Profile RW and DW records carry no head value: the decoder stores 0,
// which the classic line prints and the analysis formats leave missing.
constexpr LineFields kLineWithoutHead = LineFields(kLine).subspan(1);
constexpr std::array<LineFields, 7> kAnalysisLines = {
    LineFields{}, kLineWithoutHead, kLine, kLine, kLine, kLine, kLineWithoutHead};

constexpr std::uint8_t kModeLines = modeMask({RW, AM, DW});

constexpr ReportFormat kFormat{
    kUVP6LpmLayout,        kAllSections, {kModeLines, 0, kModeLines, 0, kModeLines, 0},
    {LineFields{}, kLine}, kLine,        kUVP6LpmLayout.capacity,
    &kAnalysisLines,
};

constexpr CatalogueField kCatalogue[] = {
    {"head_value", "1", "head value, as sent by the sensor", "", kLine[0]},
    {"pressure", "dbar", "sea water pressure", "sea_water_pressure", kLine[1]},
    {"temperature", "degree_Celsius", "temperature of the particle counter", "", kLine[2]},
    {"particle_count", "1", "particle count of the size class, as sent by the sensor", "",
     kLine[3]},
    {"grey_level", "1", "grey level of the size class, as sent by the sensor", "", kLine[4]},
};

constexpr ReportVariant kVariants[] = {{XELO_UVP6_LPM_DECODED, "", &kFormat, kCatalogue}};

} // namespace

const SensorReport kUVP6LpmReport{"uvp6_lpm", kVariants};

} // namespace xelo
