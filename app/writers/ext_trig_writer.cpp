// External-trigger report: every section but ShortPark; each profile section
// opens with "(RW)"; every line the event's pressure.
#include "framing/module_state.h"
#include "layouts/ext_trig.h"
#include "writers/sensor_report.h"

#include <cstddef>

namespace xelo {
namespace {

constexpr Field kLine[] = {f32(offsetof(ExtTrigSample, pressure), 2)};

constexpr std::uint8_t kModeLines = modeMask({RW});

constexpr ReportFormat kFormat{
    kExtTrigLayout,
    {true, true, true, false, true, false},
    {kModeLines, 0, kModeLines, 0, kModeLines, 0},
    {LineFields{}, kLine},
    kLine,
};

constexpr CatalogueField kCatalogue[] = {
    {"pressure", "dbar", "sea water pressure at the trigger", "sea_water_pressure", kLine[0]},
};

constexpr ReportVariant kVariants[] = {{XELO_EXT_TRIG_DECODED, "", &kFormat, kCatalogue}};

} // namespace

const SensorReport kExtTrigReport{"ext_trig", kVariants};

} // namespace xelo
