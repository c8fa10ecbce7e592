// Dissolved-oxygen report: every section; profile lines by kind, park-like
// lines with pressure, the two readings and temperature.
#include "layouts/do.h"
#include "writers/sensor_report.h"

#include <cstddef>

namespace xelo {
namespace {

// Each field reads a 32-bit float at its member's offset in DOSample, so a change to the struct's
// layout needs no change here.
constexpr Field kPressure = f32(offsetof(DOSample, pressure), 2);
constexpr Field kReading1 = f32(offsetof(DOSample, reading1), 3);
constexpr Field kReading2 = f32(offsetof(DOSample, reading2), 3);
constexpr Field kTemperature = f32(offsetof(DOSample, temperature), 2);
// The deviation and median members are read only for the kinds whose lists below include them;
// lines of other kinds never touch those offsets.
constexpr Field kReading1Sd = f32(offsetof(DOSample, reading1Sd), 3);
constexpr Field kReading2Sd = f32(offsetof(DOSample, reading2Sd), 3);
constexpr Field kTemperatureSd = f32(offsetof(DOSample, temperatureSd), 3);
constexpr Field kMedianPressure = f32(offsetof(DOSample, medianPressure), 2);
constexpr Field kMedianReading1 = f32(offsetof(DOSample, medianReading1), 3);
constexpr Field kMedianReading2 = f32(offsetof(DOSample, medianReading2), 3);
constexpr Field kMedianTemperature = f32(offsetof(DOSample, medianTemperature), 2);

// All four lists keep pressure, the two readings and temperature in front, so every kind prints
// the same first columns. Where a kind has both extras, the deviations come before the medians.
constexpr Field kPlain[] = {kPressure, kReading1, kReading2, kTemperature};
constexpr Field kWithSd[] = {kPressure,   kReading1,   kReading2,     kTemperature,
                             kReading1Sd, kReading2Sd, kTemperatureSd};
constexpr Field kWithMd[] = {kPressure,       kReading1,       kReading2,       kTemperature,
                             kMedianPressure, kMedianReading1, kMedianReading2, kMedianTemperature};
constexpr Field kWithSdMd[] = {kPressure,       kReading1,       kReading2,         kTemperature,
                               kReading1Sd,     kReading2Sd,     kTemperatureSd,    kMedianPressure,
                               kMedianReading1, kMedianReading2, kMedianTemperature};

// Kinds 3, 4 and 5 add deviations, medians or both, while every other kind and the park-like lines
// print the plain four. Mode lines for the kinds in kKindsRwToDw appear only in sections 0, 2 and
// 4.
constexpr ReportFormat kFormat{
    kDOLayout,
    kAllSections,
    {kKindsRwToDw, 0, kKindsRwToDw, 0, kKindsRwToDw, 0},
    {kPlain, kPlain, kPlain, kWithSd, kWithMd, kWithSdMd, kPlain},
    kPlain,
};

// The readings are carried as the sensor sent them; their scaled deviations
// keep the readings' unstated unit.
constexpr CatalogueField kCatalogue[] = {
    {"pressure", "dbar", "sea water pressure", "sea_water_pressure", kPressure},
    {"reading1", "1", "reading 1, as sent by the sensor", "", kReading1},
    {"reading2", "1", "reading 2, as sent by the sensor", "", kReading2},
    {"temperature", "degree_Celsius", "temperature of the oxygen sensor",
     "temperature_of_sensor_for_oxygen_in_sea_water", kTemperature},
    {"reading1_sd", "1", "deviation of reading 1", "", kReading1Sd},
    {"reading2_sd", "1", "deviation of reading 2", "", kReading2Sd},
    {"temperature_sd", "K", "standard deviation of the temperature", "", kTemperatureSd},
    {"median_pressure", "dbar", "median sea water pressure", "", kMedianPressure},
    {"median_reading1", "1", "median of reading 1", "", kMedianReading1},
    {"median_reading2", "1", "median of reading 2", "", kMedianReading2},
    {"median_temperature", "degree_Celsius", "median temperature of the oxygen sensor", "",
     kMedianTemperature},
};

// The one variant has an empty label and is tied to XELO_DO_DECODED. Its catalogue lists the
// eleven fields in the same order as kWithSdMd, so a kind with both extras prints its columns in
// catalogue order.
constexpr ReportVariant kVariants[] = {{XELO_DO_DECODED, "", &kFormat, kCatalogue}};

} // namespace

// kDOReport publishes the single variant under the sensor name "do".
const SensorReport kDOReport{"do", kVariants};

} // namespace xelo
