// SUNA report: Descent, Park and Ascent only; mode lines for RW and DW in the
// profile sections; every line the ten values and the whole list, for either
// list length.
#include "framing/module_state.h"
#include "layouts/suna.h"
#include "writers/sensor_report.h"

#include <cstddef>

namespace xelo {
namespace {

template <std::size_t K> struct SunaLine {
    using S = SUNASample<K>;
    static constexpr Field kFields[] = {
        f32(offsetof(S, pressure), 2),
        f32(offsetof(S, valueA), 3),
        f32(offsetof(S, valueB), 3),
        f32(offsetof(S, valueC), 2),
        f32(offsetof(S, valueD), 2),
        f32(offsetof(S, valueE), 1),
        f32(offsetof(S, valueF), 1),
        f32(offsetof(S, valueG), 2),
        f32(offsetof(S, valueH), 2),
        f32(offsetof(S, valueI), 4),
        integer(offsetof(S, listValues), FieldType::U16, K),
    };
    // The values are scaled as the sensor's format says; their units are not stated.
    static constexpr CatalogueField kCatalogue[] = {
        {"pressure", "dbar", "sea water pressure", "sea_water_pressure", kFields[0]},
        {"value_a", "1", "value A", "", kFields[1]},
        {"value_b", "1", "value B", "", kFields[2]},
        {"value_c", "1", "value C", "", kFields[3]},
        {"value_d", "1", "value D", "", kFields[4]},
        {"value_e", "1", "value E", "", kFields[5]},
        {"value_f", "1", "value F", "", kFields[6]},
        {"value_g", "1", "value G", "", kFields[7]},
        {"value_h", "1", "value H, as sent by the sensor", "", kFields[8]},
        {"value_i", "1", "value I, as sent by the sensor", "", kFields[9]},
        {"spectrum", "1", "spectrum value, as sent by the sensor", "", kFields[10]},
    };
    static constexpr std::uint8_t kModeLines = modeMask({RW, DW});
    static constexpr ReportFormat kFormat{
        kSUNALayout<K>,
        {true, true, false, false, true, false},
        {kModeLines, 0, 0, 0, kModeLines, 0},
        {LineFields{}, kFields},
        kFields,
    };
};

constexpr ReportVariant kVariants[] = {
    {XELO_SUNA_45_DECODED, "45 list values", &SunaLine<kSUNAShortList>::kFormat,
     SunaLine<kSUNAShortList>::kCatalogue},
    {XELO_SUNA_90_DECODED, "90 list values", &SunaLine<kSUNALongList>::kFormat,
     SunaLine<kSUNALongList>::kCatalogue},
};

} // namespace

const SensorReport kSUNAReport{"suna", kVariants};

} // namespace xelo
