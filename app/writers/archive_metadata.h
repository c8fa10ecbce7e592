// What the archive files need that the data files do not say: the float's
// metadata (FLOAT.json, keys named as the format's variables) and the
// positions of its cycles (POSITIONS.csv). Both are read whole and checked
// against the format's reference tables and the patterns of its CDL before
// anything is written; an error names every bad key or line.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace xelo::archive {

struct FloatMetadata {
    std::string platformNumber; // the WMO number, 7 digits: "6990526"
    std::string projectName;
    std::string piName;
    std::string dataCentre; // 2 letters
    std::string platformType;
    std::string floatSerialNo;
    std::string firmwareVersion;
    std::string wmoInstType;       // 3 digits
    std::string positioningSystem; // a code of table R09
    std::int32_t configMissionNumber = 1;
    std::string institution; // the global attribute; empty: the data centre
    // The vertical sampling scheme of each sensor's profiles ("sbe41" ->
    // "Primary sampling: averaged [...]"), each starting with a label of
    // table R16; a sensor without one gets its sampling as the data say it.
    std::map<std::string, std::string> verticalSamplingScheme;
    // "<sensor>.<field>" -> the R03 parameter the field holds, for fields
    // whose meaning the data files do not state.
    std::map<std::string, std::string> parameters;
    // The chlorophyll fluorometer's dark count and scale factor (mg/m3 per
    // count): with both, CHLA is computed from FLUORESCENCE_CHLA.
    std::optional<double> darkChla;
    std::optional<double> scaleChla;
};

// The metadata keys, as FLOAT.json spells them.
inline constexpr std::string_view kRequiredMetadataKeys[] = {
    "PLATFORM_NUMBER", "PROJECT_NAME",     "PI_NAME",       "DATA_CENTRE",       "PLATFORM_TYPE",
    "FLOAT_SERIAL_NO", "FIRMWARE_VERSION", "WMO_INST_TYPE", "POSITIONING_SYSTEM"};
inline constexpr std::string_view kOptionalMetadataKeys[] = {"CONFIG_MISSION_NUMBER",
                                                             "institution",
                                                             "VERTICAL_SAMPLING_SCHEME",
                                                             "parameters",
                                                             "DARK_CHLA",
                                                             "SCALE_CHLA"};

// Reads FLOAT.json; false with the reason in `error`, which names every key
// that is missing, unknown or invalid ("PI_NAME is missing; WMO_INST_TYPE
// '84' is not 3 digits").
bool parseFloatMetadata(std::string_view json, FloatMetadata& metadata, std::string& error);

// A cycle's position: where and when it was fixed.
struct CyclePosition {
    std::uint32_t time = 0; // seconds since 1970
    double latitude = 0;
    double longitude = 0;
    char qc = '1'; // its flag in table RD2 (position_qc), '1' unless the file says
};

// The positions of a float's cycles, by cycle number.
using PositionTable = std::map<std::int32_t, CyclePosition>;

// Reads POSITIONS.csv: a header "cycle,time,latitude,longitude" (and
// optionally ",position_qc"), then a row per cycle; time in ISO 8601 UTC
// ("2024-05-01T06:12:00Z"). False with the reason in `error`, naming every
// bad line.
bool parsePositions(std::string_view csv, PositionTable& positions, std::string& error);

// Seconds since 1970 of "YYYY-MM-DDTHH:MM:SSZ" (also with a space for the
// T, and without the Z); none for another text or an impossible date.
std::optional<std::int64_t> parseIsoTime(std::string_view text);

} // namespace xelo::archive
