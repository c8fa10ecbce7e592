// One decoded data file as the report renderers see it: the result area
// with the variant that filled it, and what the reports say about its source.
#pragma once

#include "writers/float_identity.h"
#include "writers/sensor_report.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace xelo {

struct NetcdfOptions;

// A position given by the user, in decimal degrees.
struct Position {
    double latitude;  // -90 to 90
    double longitude; // -180 to 180
};

struct FileQuality;

struct DecodedFile {
    std::span<const std::uint8_t> area; // the decoder's result area
    const ReportVariant& variant;       // the variant of the decoder's success code
    std::string_view sensor;            // "sbe41"
    std::string_view sourceName;        // the data file's own name, without folders
    std::uint8_t formatCode;            // the data file's first byte
    std::string_view libraryVersion;    // "v2.00"
    std::string_view programVersion;    // "xelo-decode 2.0.0"
    std::optional<Position> position;   // none unless the user gave one
    // The NetCDF report's model and the user's attributes; null: netCDF-4 and
    // none.
    const NetcdfOptions* netcdf = nullptr;
    // The run asks for the seawater properties (--derive).
    bool derive = false;
    // The time of decoding (seconds since 1970), the latest possible date of
    // a sample; 0: now.
    std::uint32_t decodedAt = 0;
    // The quality flags and seawater properties of the samples, when the
    // caller assessed them already (else each renderer assesses the file).
    const FileQuality* quality = nullptr;
    // The float and cycle of the data file; null: unknown.
    const FloatIdentity* identity = nullptr;
    // Of a dataset of several files: a line for each file whose data end
    // inside a record, naming its cycle ("cycle 5: the data end inside a
    // record of the ascent, ..."). A single file's quality says it instead.
    std::span<const std::string> cutRecords = {};
};

} // namespace xelo
