// The NetCDF report: a CF discrete-sampling-geometry trajectory file of one
// decoded cycle, written with the netCDF C library.
#pragma once

#include "writers/assembled_samples.h"
#include "writers/decoded_file.h"

#include <span>

#include <string>

namespace xelo {

// True when this build can write NetCDF files.
bool netcdfAvailable();

// Writes the NetCDF report of `file` to `path` (a new file). False with the
// reason in `error` when the file cannot be written or this build has no
// netCDF library.
bool writeNetcdfReport(const DecodedFile& file, const std::string& path, std::string& error);

// Writes several files of one sensor variant as one NetCDF file: the
// single file's schema, one trajectory (the float), `cycle_number` per
// sample.
bool writeCombinedNetcdfReport(const AssembledDataset& data, const std::string& path,
                               std::string& error);

// Writes the files of one cycle as one NetCDF-4 file: a group per sensor
// (named by its tag), each in its single file's schema, and the identity
// (`platform_id`, `cycle_number`) at the root.
bool writeCycleNetcdfReport(std::span<const AssembledDataset> sensors,
                            const FloatIdentity& identity, const std::string& path,
                            std::string& error);

} // namespace xelo
