// The NetCDF report: a CF discrete-sampling-geometry trajectory file of one
// decoded cycle, written with the netCDF C library.
#pragma once

#include "writers/decoded_file.h"

#include <string>

namespace xelo {

// True when this build can write NetCDF files.
bool netcdfAvailable();

// Writes the NetCDF report of `file` to `path` (a new file). False with the
// reason in `error` when the file cannot be written or this build has no
// netCDF library.
bool writeNetcdfReport(const DecodedFile& file, const std::string& path, std::string& error);

} // namespace xelo
