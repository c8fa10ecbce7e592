// UVP6 BLK report: Descent, Park and Ascent only; each profile section opens
// with "(RW)"; every line pressure, temperature and the five word values.
#include "framing/module_state.h"
#include "layouts/uvp6_blk.h"
#include "writers/sensor_report.h"

#include <cstddef>

namespace xelo {
namespace {

constexpr Field kLine[] = {
    f32(offsetof(UVP6BlkSample, pressure), 2),
    f32(offsetof(UVP6BlkSample, temperature), 2),
    integer(offsetof(UVP6BlkSample, wordValues), FieldType::U16, kUVP6BlkWords),
};

constexpr std::uint8_t kModeLines = modeMask({RW});

constexpr ReportFormat kFormat{
    kUVP6BlkLayout,
    {true, true, false, false, true, false},
    {kModeLines, 0, 0, 0, kModeLines, 0},
    {LineFields{}, kLine},
    kLine,
};

constexpr CatalogueField kCatalogue[] = {
    {"pressure", "dbar", "sea water pressure", "sea_water_pressure", kLine[0]},
    {"temperature", "degree_Celsius", "temperature of the particle counter", "", kLine[1]},
    {"blk_value", "1", "value of the BLK record, as sent by the sensor", "", kLine[2]},
};

constexpr ReportVariant kVariants[] = {{XELO_UVP6_BLK_DECODED, "", &kFormat, kCatalogue}};

} // namespace

const SensorReport kUVP6BlkReport{"uvp6_blk", kVariants};

} // namespace xelo
