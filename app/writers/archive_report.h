// Profile files in the float community's archive format (version 3.1): the
// core file R<WMO>_<CCC>.nc of a cycle's CTD profile (and its descent,
// R<WMO>_<CCC>D.nc), with the flags of our real-time quality control in the
// format's terms. The format's variables, attributes and reference tables
// are the community's own (data/community-format/), read at build time into
// archive_tables.h: docs/archive-files.md maps every field.
#pragma once

#include "writers/archive_metadata.h"
#include "writers/assembled_samples.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace xelo::archive {

enum class Direction : std::uint8_t { Ascent, Descent };

// One parameter of a profile: a value per level (NaN: not measured there)
// and its flag of table RD2 per level ('9' where the value is missing).
struct ProfileParameter {
    std::string_view name; // of table R03
    std::vector<double> values;
    std::vector<char> flags;
    // The print format where table R03 and the real files give none: the
    // decimals our format prints the field with.
    std::string cFormat;
    std::string fortranFormat;
    double resolution = 0;
};

// One profile (N_PROF entry) of a file.
struct Profile {
    std::string sensor; // the tag whose samples it holds: "sbe41"
    std::vector<ProfileParameter> parameters;
    std::size_t levels = 0;
    std::optional<std::uint32_t> endTime; // JULD: the time the profile ended
    char timeQc = '9';                    // JULD_QC
    std::string samplingScheme;           // VERTICAL_SAMPLING_SCHEME
    // The real-time tests performed and failed, as the bits of the
    // quality-control manual's test numbers (HISTORY_QCTEST).
    std::uint64_t testsPerformed = 0;
    std::uint64_t testsFailed = 0;
    // Values beyond the format's valid range, written as fill values.
    std::size_t replacedByFill = 0;
};

// One archive file.
struct ArchiveFile {
    bool bFile = false;
    Direction direction = Direction::Ascent;
    std::int32_t cycle = 0;
    const FloatMetadata* metadata = nullptr;
    std::optional<CyclePosition> position;
    std::uint32_t createdAt = 0;   // seconds since 1970
    std::string softwareRelease;   // HISTORY_SOFTWARE_RELEASE, at most 4 characters
    std::string programVersion;    // "xelo-decode 2.0.0", for the history attribute
    std::vector<Profile> profiles; // at least one
};

// "R6990526_042.nc", "R6990526_042D.nc", "BR6990526_1042.nc".
std::string archiveFileName(std::string_view wmo, std::int32_t cycle, Direction direction,
                            bool bFile);

// The CTD profile of `ctd` (a cycle's CTD dataset) in `direction`: its
// ascent (levels from the surface down, as the format orders them) or its
// descent. None when the dataset holds no sample of that phase. False with
// the reason in `error` where quality control left a value unassessed.
bool ctdProfile(const AssembledDataset& ctd, Direction direction, const FloatMetadata& metadata,
                std::optional<Profile>& profile, std::string& error);

// The profile of another sensor of the cycle (`primary` false): its own
// pressure levels (PRES, with our flags) and each field that has a parameter
// of table R03 (by the metadata's "parameters", or where our format states
// what it measures), flagged 0 (real time tests no raw b parameter). Fields
// left out are added to `leftOut` with the reason. None when the sensor has
// no sample of that phase or no field with a parameter.
bool sensorProfile(const AssembledDataset& data, Direction direction, const FloatMetadata& metadata,
                   bool primary, std::optional<Profile>& profile, std::set<std::string>& leftOut,
                   std::string& error);

// Whether `parameter` of table R03 is written in the b-file (its b and
// intermediate b parameters, and PRES) or in the core file.
bool belongsIn(std::string_view parameter, bool bFile);

// The grade of table RP2 of a profile's flags (' ' where no level counts).
char profileGrade(const std::vector<char>& flags);

// The hexadecimal test mask of HISTORY_QCTEST: 16 digits.
std::string testMask(std::uint64_t tests);

// Writes `file` to `path` (a new file) with the netCDF C library; false with
// the reason in `error`.
bool writeArchiveFile(const ArchiveFile& file, const std::string& path, std::string& error);

} // namespace xelo::archive
