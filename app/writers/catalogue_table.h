// A sensor's field catalogue as a text table, for --describe and the README:
// per variant a title line, then per field its column, unit, long name and
// the modes whose samples carry it.
#pragma once

#include "writers/sensor_report.h"

#include <string>

namespace xelo {

std::string catalogueTable(const SensorReport& report);

} // namespace xelo
