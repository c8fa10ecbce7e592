// One decoded data file as the report renderers see it: the result area
// with the variant that filled it, and what the reports say about its source.
#pragma once

#include "writers/float_identity.h"
#include "writers/sensor_report.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace xelo {

// A position given by the user, in decimal degrees.
struct Position {
    double latitude;  // -90 to 90
    double longitude; // -180 to 180
};

struct DecodedFile {
    std::span<const std::uint8_t> area; // the decoder's result area
    const ReportVariant& variant;       // the variant of the decoder's success code
    std::string_view sensor;            // "sbe41"
    std::string_view sourceName;        // the data file's own name, without folders
    std::uint8_t formatCode;            // the data file's first byte
    std::string_view libraryVersion;    // "v2.00"
    std::string_view programVersion;    // "xelo-decode 2.0.0"
    std::optional<Position> position;   // none unless the user gave one
    // The float and cycle of the data file; null: unknown.
    const FloatIdentity* identity = nullptr;
};

} // namespace xelo
