// What a run asks of each decode beyond the window's classic report: the
// formats to write, whether the variants that the classic report refuses
// are written, and a position that the user knows.
#pragma once

#include "floats/identity.h"
#include "writers/archive_metadata.h"
#include "writers/decoded_file.h"
#include "writers/netcdf_options.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace xelo {

enum OutputFormat : std::uint8_t {
    ClassicOutput = 1, // the window's report: "<name>.csv"
    TidyOutput = 2,    // "<name>.tidy.csv"
    NetcdfOutput = 4,  // "<name>.nc"
    // The community's archive files of each cycle (R<WMO>_<CCC>.nc ...):
    // written per cycle, never per file, so not in kOutputFormats.
    ArchiveOutput = 8,
};
inline constexpr std::string_view kArchiveFormatWord = "archive";

struct OutputFormatName {
    OutputFormat format;
    std::string_view word;   // as --format names it: "tidy"
    std::string_view ending; // replaces the classic report's final "csv": "tidy.csv"
};

// In the order the formats are written.
inline constexpr OutputFormatName kOutputFormats[] = {
    {ClassicOutput, "classic", "csv"},
    {TidyOutput, "tidy", "tidy.csv"},
    {NetcdfOutput, "netcdf", "nc"},
};

struct OutputRequest {
    std::uint8_t formats = ClassicOutput; // a set of OutputFormat bits
    bool allVariants = false;
    std::optional<Position> position;
    bool derive = false;        // --derive: the seawater properties of CTD samples
    std::string programVersion; // "xelo-decode 2.0.0", as the analysis formats name it
    NetcdfOptions netcdf;       // --netcdf-model, --metadata, --attribute
    IdentityOverride identity;  // --float, --cycle: in place of what the names give
    // --float-metadata and --positions, for --format archive.
    std::optional<archive::FloatMetadata> floatMetadata;
    std::optional<archive::PositionTable> positions;
};

// Parses a comma-separated list of format words ("classic,tidy") into a set
// of formats; false with the reason in `error` for an empty list, an empty
// item or an unknown word.
bool parseFormatList(std::string_view text, std::uint8_t& formats, std::string& error);

// Parses "LAT,LON" in decimal degrees (latitude -90 to 90, longitude -180
// to 180); false with the reason in `error`.
bool parsePosition(std::string_view text, Position& position, std::string& error);

} // namespace xelo
