#include "writers/sensor_report.h"

namespace xelo {

std::string_view fileCorrupted(std::int32_t) {
    return "The file is corrupted";
}

} // namespace xelo
