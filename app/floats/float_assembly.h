// Gathering decoded files into datasets: the cycles of one float and sensor
// variant (one combined dataset per float and sensor), or the sensors of
// one cycle. Each decoded file's reported samples are copied as they come
// (the result area is reused for the next file); grouping then sorts them
// and refuses, with a reason, any file that cannot join a dataset: never
// are files of another float, sensor or variant mixed into one.
#pragma once

#include "writers/assembled_samples.h"
#include "writers/float_identity.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace xelo {

// One decoded file, kept for a combined report.
struct AssembledFile {
    std::size_t job = 0;    // the caller's index of the file
    std::string path;       // the data file as given
    std::string sourceName; // its own name
    FloatIdentity identity;
    const ReportVariant* variant = nullptr;
    std::string sensor; // "sbe41"
    std::uint8_t formatCode = 0;
    std::string libraryVersion;
    std::uint32_t decodedAt = 0;      // the time of decoding, as the file's reports had it
    std::vector<std::uint8_t> phases; // per reported sample
    std::vector<std::uint8_t> bytes;  // the reported samples, one stride each
    FileQuality quality;              // their flags and seawater properties
};

// What becomes of the files: the datasets, and the files refused.
struct Refusal {
    std::size_t file; // index into the assembly's files
    std::string reason;
};

// A float's dataset for one sensor variant: its files in cycle order.
struct FloatGroup {
    std::string floatId;
    std::string sensor;
    std::vector<std::size_t> files; // indices into the assembly's files
};

// A cycle's files, one per sensor, in the order they came.
struct CycleGroup {
    std::string floatId;
    std::int32_t cycle = 0;
    std::vector<std::size_t> files;
};

class FloatAssembly {
  public:
    // Copies the reported samples of `file` (a decode of `path`, the
    // caller's job number `job`).
    void add(std::size_t job, const std::string& path, const DecodedFile& file);
    const std::vector<AssembledFile>& files() const { return files_; }

    // One group per float and sensor, in the order of the first file of
    // each; files without a float or a cycle, of a second variant of a
    // float's sensor, or repeating a cycle, are refused.
    std::vector<FloatGroup> byFloat(std::vector<Refusal>& refused) const;
    // One group per float and cycle, its files in the order they came;
    // files without a float or a cycle, or a second file of a cycle's
    // sensor, are refused.
    std::vector<CycleGroup> byCycle(std::vector<Refusal>& refused) const;

    // The dataset of `files` (of one sensor variant) to render, valid while
    // the assembly, `sourceText`, `identity` and `netcdf` live: `sourceText`
    // becomes its source name and `identity` its identity; `netcdf` (the
    // NetCDF model and the user's attributes) and `derive` are the run's.
    AssembledDataset dataset(const std::vector<std::size_t>& files, const std::string& sourceText,
                             const FloatIdentity& identity, const std::string& programVersion,
                             const std::optional<Position>& position,
                             const NetcdfOptions* netcdf = nullptr, bool derive = false) const;

  private:
    std::vector<AssembledFile> files_;
};

// "F1234_001_sbe41.hex to F1234_010_sbe41.hex (10 files)": the files of a
// group as its reports name them.
std::string describeFiles(const FloatAssembly& assembly, const std::vector<std::size_t>& files);

} // namespace xelo
