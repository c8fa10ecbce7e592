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
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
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
    // Where the assembly keeps the samples, phases, flags and values above
    // once it has moved them out of memory (then those vectors are empty;
    // the quality's fields, position and derivation stay).
    bool spooled = false;
    std::uint64_t spoolAt = 0;
    std::uint64_t spoolSize = 0;
};

// The samples of one assembled file, as add() took them.
struct FileSamples {
    std::vector<std::uint8_t> phases;
    std::vector<std::uint8_t> bytes;
    FileQuality quality;
};

// A file of its own that holds the samples of the assembled files, so that
// the memory of an assembly does not grow with the samples it gathers: an
// unnamed temporary file (removed by the system however the process ends).
// Every append is written through and checked at once: one that fails
// (a full disk, a size limit) leaves the spool as it was, and the next one
// writes where the spool's own data end.
class SampleSpool {
  public:
    SampleSpool();
    ~SampleSpool();
    SampleSpool(const SampleSpool&) = delete;
    SampleSpool& operator=(const SampleSpool&) = delete;
    bool open() const;
    // Appends `bytes`; false when they could not be written (then the
    // caller keeps them).
    bool append(std::string_view bytes, std::uint64_t& at);
    // Reads back `size` bytes from `at`; false when that fails.
    bool read(std::uint64_t at, std::uint64_t size, std::string& into);
    // The folder the file is in, and the system's reason of the last
    // failure (0: none).
    const std::string& folder() const { return folder_; }
    int lastError() const { return error_; }

  private:
#if defined(_WIN32)
    std::FILE* file_ = nullptr;
#else
    int fd_ = -1;
#endif
    std::string folder_;
    std::uint64_t end_ = 0; // where the spool's own data end
    int error_ = 0;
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
    // `spool`: the samples move to a temporary file as they come (when the
    // system gives one), else they stay in memory.
    explicit FloatAssembly(bool spool = false);
    ~FloatAssembly();
    FloatAssembly(const FloatAssembly&) = delete;
    FloatAssembly& operator=(const FloatAssembly&) = delete;

    // Copies the reported samples of `file` (a decode of `path`, the
    // caller's job number `job`).
    void add(std::size_t job, const std::string& path, const DecodedFile& file);
    const std::vector<AssembledFile>& files() const { return files_; }

    // One assembled file (with its samples) as bytes, for another process
    // of this same program (a worker forked from it: the variant is sent as
    // its address, which the fork keeps), and taken back; false when
    // `record` is not one.
    static std::string encode(const AssembledFile& file);
    bool addEncoded(std::string_view record);
    // Drops every file.
    void clear() { files_.clear(); }
    // Puts the files in the order of their jobs, as one process adding them
    // one after another would have them.
    void orderByJob();

    // The samples of file `index`; throws std::runtime_error when they
    // cannot be read back from the spool.
    FileSamples samples(std::size_t index) const;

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

    // The same dataset without its samples (its head and the flagged fields,
    // position and derivation of its quality), and its samples file by file:
    // `pieces` reads each file's back when a writer asks for it.
    AssembledDataset head(const std::vector<std::size_t>& files, const std::string& sourceText,
                          const FloatIdentity& identity, const std::string& programVersion,
                          const std::optional<Position>& position,
                          const NetcdfOptions* netcdf = nullptr, bool derive = false) const;

  private:
    void keep(AssembledFile file);
    // Adds `file`'s samples to `data` (whose storage holds them).
    void appendSamples(AssembledDataset& data, const AssembledFile& file,
                       const FileSamples& samples) const;

    std::vector<AssembledFile> files_;
    std::unique_ptr<SampleSpool> spool_;
    friend class AssemblyPieces;
};

// The pieces of a dataset of an assembly: one per file, in the given order.
class AssemblyPieces final : public DatasetPieces {
  public:
    AssemblyPieces(const FloatAssembly& assembly, const AssembledDataset& head,
                   std::vector<std::size_t> files)
        : assembly_(assembly), head_(head), files_(std::move(files)) {}
    std::size_t count() const override { return files_.size(); }
    const AssembledDataset& piece(std::size_t index) override;

  private:
    const FloatAssembly& assembly_;
    const AssembledDataset& head_;
    std::vector<std::size_t> files_;
    std::optional<AssembledDataset> current_;
};

// "F1234_001_sbe41.hex to F1234_010_sbe41.hex (10 files)": the files of a
// group as its reports name them.
std::string describeFiles(const FloatAssembly& assembly, const std::vector<std::size_t>& files);

} // namespace xelo
