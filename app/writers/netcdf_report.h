// The NetCDF report: a CF discrete-sampling-geometry trajectory file of one
// decoded cycle, written with the netCDF C library.
#pragma once

#include "writers/assembled_samples.h"
#include "writers/decoded_file.h"

#include <cstdint>
#include <span>
#include <string>

namespace xelo {

// True when this build can write NetCDF files.
bool netcdfAvailable();

// Writes the NetCDF report of `file` to `path` (a new file). False with the
// reason in `error` when the file cannot be written or this build has no
// netCDF library.
// The file's model and its user attributes come from `file.netcdf`. A file
// system without room for the file (or a file size limit below it) is found
// before anything is written: the write then fails with the reason and no
// file stays behind.
bool writeNetcdfReport(const DecodedFile& file, const std::string& path, std::string& error);

// Writes the same report in memory, with the netCDF library's in-memory
// mode, into `bytes`; no file is made. False with the reason in `error`.
bool writeNetcdfReportToMemory(const DecodedFile& file, std::string& bytes, std::string& error);

// An upper bound of the size of the NetCDF report of `file`, computed from
// its schema and its samples; the write asks the disk for this plus a margin.
std::uint64_t netcdfFileSizeBound(const DecodedFile& file);

// Writes several files of one sensor variant as one NetCDF file: the
// single file's schema, one trajectory (the float), `cycle_number` per
// sample.
bool writeCombinedNetcdfReport(const AssembledDataset& data, const std::string& path,
                               std::string& error);
// The same, read piece by piece (never all samples in memory at once):
// `head` describes the dataset (its samples are not read), `pieces` hold
// its samples in order.
bool writeCombinedNetcdfReport(const AssembledDataset& head, DatasetPieces& pieces,
                               const std::string& path, std::string& error);

// Writes the files of one cycle as one NetCDF-4 file: a group per sensor
// (named by its tag), each in its single file's schema, and the identity
// (`platform_id`, `cycle_number`) at the root.
bool writeCycleNetcdfReport(std::span<const AssembledDataset> sensors,
                            const FloatIdentity& identity, const std::string& path,
                            std::string& error);

} // namespace xelo
