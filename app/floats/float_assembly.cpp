/*
 * Collects decoded report files and joins them into combined datasets per float or per cycle. add
 * copies each file's reported samples and quality into an AssembledFile. keep may then move the
 * sample vectors into a SampleSpool, an unlinked scratch file, leaving only their offset and size.
 * encode and addEncoded turn a file into bytes and back, so that files decoded by a worker can be
 * added. byFloat and byCycle sort file indices into groups and refusals; dataset and
 * AssemblyPieces then fetch each file's samples through samples(), from memory or from the spool.
 */
#include "floats/float_assembly.h"

#include "floats/identity.h"

#include "writers/quoted_name.h"
#include "writers/report_writing.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <stdexcept>
#include <tuple>
#include <type_traits>
#include <utility>

#include <cerrno>
#include <cstdio>

#if !defined(_WIN32)
#include <sys/types.h>
#include <unistd.h>
#endif

namespace xelo {
namespace {

// A missing cycle shows as "?" in refusal messages.
std::string cycleText(const FloatIdentity& identity) {
    return identity.cycle ? std::to_string(*identity.cycle) : std::string("?");
}

// Why a file cannot join a combined dataset, or empty when it can.
std::string missingIdentity(const AssembledFile& file) {
    // A file with both a float and a cycle passes. Otherwise a missing float is reported before a
    // missing cycle, with whyNoIdentity's reason after a colon when it gives one.
    const bool noFloat = !file.identity.hasFloat();
    if (!noFloat && file.identity.cycle) return {};
    std::string why = whyNoIdentity(file.sourceName);
    if (!why.empty()) why = ": " + why;
    if (noFloat)
        return "Not combined: its name gives no float" + why +
               " (the names read <float>_<cycle>_<tag>.hex; --float ID gives one)";
    return "Not combined: its name gives no cycle" + why +
           " (the names read <float>_<cycle>_<tag>.hex; --cycle N gives one)";
}

// Bytes of this process's own making, in its own byte order: the spool and
// the pipe of a forked worker are read by the same program on the same
// machine.
class Writer {
  public:
    // Appends the object's raw bytes; only trivially copyable types are allowed, so those bytes
    // are the whole value.
    template <class T> void value(const T& v) {
        static_assert(std::is_trivially_copyable_v<T>);
        bytes.append(reinterpret_cast<const char*>(&v), sizeof v);
    }
    // A text is its 64-bit length, then its bytes: "ab" takes 8 + 2 bytes.
    void text(std::string_view t) {
        value<std::uint64_t>(t.size());
        bytes.append(t);
    }
    // A list is its element count, then the elements' raw bytes back to back.
    template <class T> void list(const std::vector<T>& v) {
        static_assert(std::is_trivially_copyable_v<T>);
        value<std::uint64_t>(v.size());
        if (!v.empty()) bytes.append(reinterpret_cast<const char*>(v.data()), v.size() * sizeof(T));
    }
    std::string bytes;
};

// Reads what Writer wrote, in the same order. Each read returns false when too few bytes remain,
// and callers stop at the first false.
class Reader {
  public:
    explicit Reader(std::string_view bytes) : rest_(bytes) {}
    template <class T> bool value(T& v) {
        if (rest_.size() < sizeof v) return false;
        std::memcpy(&v, rest_.data(), sizeof v);
        rest_.remove_prefix(sizeof v);
        return true;
    }
    bool text(std::string& t) {
        std::uint64_t size = 0;
        if (!value(size) || rest_.size() < size) return false;
        t.assign(rest_.substr(0, size));
        rest_.remove_prefix(size);
        return true;
    }
    template <class T> bool list(std::vector<T>& v) {
        std::uint64_t size = 0;
        // The check divides rather than multiplies, so a damaged count near 2^64 cannot overflow
        // size * sizeof(T) and slip through.
        if (!value(size) || rest_.size() / sizeof(T) < size) return false;
        v.resize(size);
        if (size != 0) std::memcpy(v.data(), rest_.data(), size * sizeof(T));
        rest_.remove_prefix(size * sizeof(T));
        return true;
    }
    // True only when every byte was read; callers use it to reject trailing bytes.
    bool done() const { return rest_.empty(); }

  private:
    std::string_view rest_;
};

// A sample's flags as bytes: the five flags, then the first bad test + 1
// (0: none).
struct PackedFlags {
    // One byte per field, so the list can be written raw even though SampleFlags holds an optional
    // firstBad.
    std::uint8_t time, position, pressure, temperature, salinity, firstBad;
};

// Writes the five lists in the order readSamples reads them; a change to one needs the same change
// to the other.
void writeSamples(Writer& out, const AssembledFile& file) {
    out.list(file.phases);
    out.list(file.bytes);
    std::vector<PackedFlags> flags;
    flags.reserve(file.quality.flags.size());
    for (const quality::SampleFlags& f : file.quality.flags)
        flags.push_back({f.time, f.position, f.pressure, f.temperature, f.salinity,
                         static_cast<std::uint8_t>(
                             f.firstBad ? static_cast<std::uint8_t>(*f.firstBad) + 1 : 0)});
    out.list(flags);
    out.list(file.quality.phases);
    out.list(file.quality.values);
}

bool readSamples(Reader& in, std::vector<std::uint8_t>& phases, std::vector<std::uint8_t>& bytes,
                 FileQuality& quality) {
    std::vector<PackedFlags> flags;
    if (!in.list(phases) || !in.list(bytes) || !in.list(flags) || !in.list(quality.phases) ||
        !in.list(quality.values))
        return false;
    quality.flags.clear();
    quality.flags.reserve(flags.size());
    for (const PackedFlags& f : flags) {
        quality::SampleFlags sample;
        sample.time = f.time;
        sample.position = f.position;
        sample.pressure = f.pressure;
        sample.temperature = f.temperature;
        sample.salinity = f.salinity;
        // 0 leaves firstBad empty; 5 restores test 4.
        if (f.firstBad != 0) sample.firstBad = static_cast<quality::Test>(f.firstBad - 1);
        quality.flags.push_back(sample);
    }
    return true;
}

} // namespace

// A spool that fails to open keeps its errno in error_, and open() then returns false.
SampleSpool::SampleSpool() {
#if defined(_WIN32)
    file_ = std::tmpfile();
    if (!file_) error_ = errno;
    if (const char* folder = std::getenv("TMP"); folder && *folder) folder_ = folder;
#else
    // In TMPDIR (else /tmp), unlinked at once: nothing stays behind.
    const char* folder = std::getenv("TMPDIR");
    folder_ = folder && *folder ? std::string(folder) : std::string("/tmp");
    std::string name = folder_ + "/xelo-samples-XXXXXX";
    // mkstemp fills in the Xs and creates the file. Unlinking it at once leaves it reachable only
    // through fd_, so it disappears when the descriptor closes or the process ends.
    fd_ = ::mkstemp(name.data());
    if (fd_ < 0) {
        error_ = errno;
        return;
    }
    ::unlink(name.c_str());
#endif
}

SampleSpool::~SampleSpool() {
#if defined(_WIN32)
    if (file_) std::fclose(file_);
#else
    if (fd_ >= 0) ::close(fd_);
#endif
}

bool SampleSpool::open() const {
#if defined(_WIN32)
    return file_ != nullptr;
#else
    return fd_ >= 0;
#endif
}

// Writes the bytes at end_ and reports their offset in `at`. `at` and end_ change only when every
// byte was written, so a failed append leaves the spool as before.
bool SampleSpool::append(std::string_view bytes, std::uint64_t& at) {
    if (!open()) return false;
        // Written at the spool's own end, whatever a failed append left past
        // it: those bytes are overwritten.
#if defined(_WIN32)
    if (_fseeki64(file_, static_cast<long long>(end_), SEEK_SET) != 0 ||
        std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size() ||
        std::fflush(file_) != 0) {
        error_ = errno != 0 ? errno : EIO;
        std::clearerr(file_);
        return false;
    }
#else
    std::size_t done = 0;
    while (done < bytes.size()) {
        // pwrite uses an explicit offset, so the descriptor's own position is never relied on.
        const ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done,
                                   static_cast<off_t>(end_ + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that takes nothing, with no reason given: the disk
            // is full.
            error_ = n < 0 ? errno : ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
#endif
    // Example: appends of 40 and then 24 bytes report offsets 0 and 40 and leave end_ at 64.
    at = end_;
    end_ += bytes.size();
    return true;
}

bool SampleSpool::read(std::uint64_t at, std::uint64_t size, std::string& into) {
    if (!open()) return false;
    // Written as size > end_ - at so that at + size cannot overflow. With end_ 64, at 40 and size
    // 30 is refused, while at 40 and size 24 is read.
    if (at > end_ || size > end_ - at) {
        error_ = EINVAL;
        return false;
    }
    into.resize(size);
#if defined(_WIN32)
    if (_fseeki64(file_, static_cast<long long>(at), SEEK_SET) != 0 ||
        std::fread(into.data(), 1, size, file_) != size) {
        error_ = errno != 0 ? errno : EIO;
        std::clearerr(file_);
        return false;
    }
#else
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n =
            ::pread(fd_, into.data() + done, size - done, static_cast<off_t>(at + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Shorter than written: the file was cut behind the program.
            error_ = n < 0 ? errno : EIO;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
#endif
    return true;
}

// Without a spool, or when it cannot open, every file keeps its samples in memory.
FloatAssembly::FloatAssembly(bool spool) {
    if (spool) {
        spool_ = std::make_unique<SampleSpool>();
        if (!spool_->open()) spool_.reset();
    }
}

FloatAssembly::~FloatAssembly() = default;

// If the append fails, the file stays as it came, with its samples in memory; it is kept either
// way.
void FloatAssembly::keep(AssembledFile file) {
    if (spool_) {
        Writer out;
        writeSamples(out, file);
        std::uint64_t at = 0;
        if (spool_->append(out.bytes, at)) {
            file.spooled = true;
            file.spoolAt = at;
            file.spoolSize = out.bytes.size();
            // Assigned empty vectors (not `{}`, which keeps the capacity).
            file.phases = std::vector<std::uint8_t>();
            file.bytes = std::vector<std::uint8_t>();
            file.quality.flags = std::vector<quality::SampleFlags>();
            file.quality.phases = std::vector<std::uint8_t>();
            file.quality.values = std::vector<DerivedValues>();
        }
    }
    files_.push_back(std::move(file));
}

// The field order here must match addEncoded exactly; the samples follow as writeSamples writes
// them.
std::string FloatAssembly::encode(const AssembledFile& file) {
    Writer out;
    out.value<std::uint64_t>(file.job);
    out.text(file.path);
    out.text(file.sourceName);
    out.text(file.identity.floatId);
    // The optional cycle travels as a presence byte, then a 32-bit value that is 0 when there is
    // no cycle.
    out.value<std::uint8_t>(file.identity.cycle ? 1 : 0);
    out.value<std::int32_t>(file.identity.cycle.value_or(0));
    // The variant travels as its address, which means something only to a process with this memory
    // image, such as a forked worker of the same program.
    out.value(reinterpret_cast<std::uintptr_t>(file.variant));
    out.text(file.sensor);
    out.value(file.formatCode);
    out.text(file.libraryVersion);
    out.value(file.decodedAt);
    out.value(file.quality.field);
    out.value<std::uint8_t>(file.quality.position);
    out.value<std::uint8_t>(file.quality.derived);
    out.value<std::uint8_t>(file.quality.depth);
    out.value<std::int32_t>(file.quality.cutRecordPhase);
    writeSamples(out, file);
    return std::move(out.bytes);
}

bool FloatAssembly::addEncoded(std::string_view record) {
    Reader in(record);
    AssembledFile file;
    std::uint64_t job = 0;
    std::uint8_t hasCycle = 0, position = 0, derived = 0, depth = 0;
    std::int32_t cycle = 0, cutRecordPhase = -1;
    std::uintptr_t variant = 0;
    // The reads stop at the first failure. The record must be used up exactly and name a non-null
    // variant, or nothing is added.
    const bool read =
        in.value(job) && in.text(file.path) && in.text(file.sourceName) &&
        in.text(file.identity.floatId) && in.value(hasCycle) && in.value(cycle) &&
        in.value(variant) && in.text(file.sensor) && in.value(file.formatCode) &&
        in.text(file.libraryVersion) && in.value(file.decodedAt) && in.value(file.quality.field) &&
        in.value(position) && in.value(derived) && in.value(depth) && in.value(cutRecordPhase) &&
        readSamples(in, file.phases, file.bytes, file.quality) && in.done() && variant != 0;
    if (!read) return false;
    file.job = static_cast<std::size_t>(job);
    if (hasCycle) file.identity.cycle = cycle;
    file.variant = reinterpret_cast<const ReportVariant*>(variant);
    file.quality.position = position != 0;
    file.quality.derived = derived != 0;
    file.quality.depth = depth != 0;
    file.quality.cutRecordPhase = cutRecordPhase;
    keep(std::move(file));
    return true;
}

// Stable, so the files of one job keep the order they arrived in.
void FloatAssembly::orderByJob() {
    std::stable_sort(files_.begin(), files_.end(),
                     [](const AssembledFile& a, const AssembledFile& b) { return a.job < b.job; });
}

// Returns a copy of the samples, from memory or, for a spooled file, read back and decoded. A
// failed or short read, or bytes that do not decode to exactly the five lists, throws
// std::runtime_error.
FileSamples FloatAssembly::samples(std::size_t index) const {
    const AssembledFile& file = files_[index];
    FileSamples samples;
    samples.quality.field = file.quality.field;
    samples.quality.position = file.quality.position;
    samples.quality.derived = file.quality.derived;
    samples.quality.depth = file.quality.depth;
    if (!file.spooled) {
        samples.phases = file.phases;
        samples.bytes = file.bytes;
        samples.quality.flags = file.quality.flags;
        samples.quality.phases = file.quality.phases;
        samples.quality.values = file.quality.values;
        return samples;
    }
    std::string bytes;
    if (!spool_ || !spool_->read(file.spoolAt, file.spoolSize, bytes))
        throw std::runtime_error(
            "cannot read back the decoded samples of " + quotedName(file.path) +
            " from a temporary file in " + quotedName(spool_ ? spool_->folder() : std::string()) +
            ": " + std::strerror(spool_ && spool_->lastError() != 0 ? spool_->lastError() : EIO));
    Reader in(bytes);
    if (!readSamples(in, samples.phases, samples.bytes, samples.quality) || !in.done())
        throw std::runtime_error("the decoded samples of " + quotedName(file.path) +
                                 " read back from a temporary file in " +
                                 quotedName(spool_->folder()) + " are damaged");
    return samples;
}

void FloatAssembly::add(std::size_t job, const std::string& path, const DecodedFile& file) {
    AssembledFile kept;
    kept.job = job;
    kept.path = path;
    kept.sourceName = file.sourceName;
    if (file.identity) kept.identity = *file.identity;
    // The stored pointer is dereferenced later by byFloat, head and appendSamples, so the variant
    // it names must outlive this assembly.
    kept.variant = &file.variant;
    kept.sensor = file.sensor;
    kept.formatCode = file.formatCode;
    kept.libraryVersion = file.libraryVersion;
    kept.decodedAt = file.decodedAt;
    const ReportFormat& format = *file.variant.format;
    const std::uint32_t stride = format.layout.stride;
    // Each reported sample adds its phase and stride bytes; example: 3 samples of stride 16 give 3
    // phases and 48 bytes.
    forEachReportedSample(file.area, format,
                          [&](int phase, std::uint32_t, const std::uint8_t* sample) {
                              kept.phases.push_back(static_cast<std::uint8_t>(phase));
                              kept.bytes.insert(kept.bytes.end(), sample, sample + stride);
                          });
    // Each file's flags as its own reports have them: the tests that compare
    // neighbouring samples never reach across two cycles.
    kept.quality = file.quality ? *file.quality : assessFile(file);
    keep(std::move(kept));
}

// Groups by (float, sensor) in first-seen order. A file is refused if it lacks a float or a cycle,
// if its variant differs from the group's first file, or if it repeats a cycle already in the
// group; the first file given wins.
std::vector<FloatGroup> FloatAssembly::byFloat(std::vector<Refusal>& refused) const {
    std::vector<FloatGroup> groups;
    // The group of each (float, sensor), and the variant it holds.
    std::map<std::pair<std::string, std::string>, std::size_t> groupOf;
    for (std::size_t i = 0; i < files_.size(); ++i) {
        const AssembledFile& file = files_[i];
        if (auto why = missingIdentity(file); !why.empty()) {
            refused.push_back({i, std::move(why)});
            continue;
        }
        const auto key = std::make_pair(file.identity.floatId, file.sensor);
        auto found = groupOf.find(key);
        if (found == groupOf.end()) {
            found = groupOf.emplace(key, groups.size()).first;
            groups.push_back({file.identity.floatId, file.sensor, {}});
        }
        FloatGroup& group = groups[found->second];
        if (!group.files.empty()) {
            const AssembledFile& first = files_[group.files.front()];
            // Variants are compared by address, so a group holds files of one variant object only.
            if (first.variant != file.variant) {
                refused.push_back({i, "Not combined: it is another variant of " + file.sensor +
                                          " (" + std::string(file.variant->label) + ") than " +
                                          quotedName(first.path) + " (" +
                                          std::string(first.variant->label) +
                                          "), whose float file it would join"});
                continue;
            }
        }
        const auto same = std::find_if(group.files.begin(), group.files.end(), [&](std::size_t k) {
            return files_[k].identity.cycle == file.identity.cycle;
        });
        if (same != group.files.end()) {
            refused.push_back({i, "Not combined: cycle " + cycleText(file.identity) + " of float " +
                                      file.identity.floatId + " is already given by " +
                                      quotedName(files_[*same].path)});
            continue;
        }
        group.files.push_back(i);
    }
    // Example: accepted cycles 5, 2, 9 end up listed as 2, 5, 9. The dereference holds because
    // files without a cycle were refused above.
    for (FloatGroup& group : groups)
        std::stable_sort(group.files.begin(), group.files.end(), [&](std::size_t a, std::size_t b) {
            return *files_[a].identity.cycle < *files_[b].identity.cycle;
        });
    return groups;
}

// Groups by (float, cycle), with one file per sensor and the first given winning. Groups and their
// files stay in arrival order and are not sorted.
std::vector<CycleGroup> FloatAssembly::byCycle(std::vector<Refusal>& refused) const {
    std::vector<CycleGroup> groups;
    std::map<std::pair<std::string, std::int32_t>, std::size_t> groupOf;
    for (std::size_t i = 0; i < files_.size(); ++i) {
        const AssembledFile& file = files_[i];
        if (auto why = missingIdentity(file); !why.empty()) {
            refused.push_back({i, std::move(why)});
            continue;
        }
        const auto key = std::make_pair(file.identity.floatId, *file.identity.cycle);
        auto found = groupOf.find(key);
        if (found == groupOf.end()) {
            found = groupOf.emplace(key, groups.size()).first;
            groups.push_back({file.identity.floatId, *file.identity.cycle, {}});
        }
        CycleGroup& group = groups[found->second];
        const auto same = std::find_if(group.files.begin(), group.files.end(), [&](std::size_t k) {
            return files_[k].sensor == file.sensor;
        });
        if (same != group.files.end()) {
            refused.push_back({i, "Not combined: the " + file.sensor + " file of cycle " +
                                      cycleText(file.identity) + " of float " +
                                      file.identity.floatId + " is already " +
                                      quotedName(files_[*same].path)});
            continue;
        }
        group.files.push_back(i);
    }
    return groups;
}

// Builds a dataset with no samples yet, taking the first file's variant, sensor, format code,
// library version and decode time. `files` must not be empty.
AssembledDataset FloatAssembly::head(const std::vector<std::size_t>& files,
                                     const std::string& sourceText, const FloatIdentity& identity,
                                     const std::string& programVersion,
                                     const std::optional<Position>& position,
                                     const NetcdfOptions* netcdf, bool derive) const {
    const AssembledFile& first = files_[files.front()];
    AssembledDataset data{DecodedFile{{},
                                      *first.variant,
                                      first.sensor,
                                      sourceText,
                                      first.formatCode,
                                      first.libraryVersion,
                                      programVersion,
                                      position,
                                      netcdf,
                                      derive,
                                      first.decodedAt,
                                      nullptr,
                                      &identity},
                          {},
                          {},
                          {}};
    // The flagged fields, position and derivation are those of the variant
    // and the run, alike in every file.
    data.quality.field = first.quality.field;
    data.quality.position = first.quality.position;
    data.quality.derived = first.quality.derived;
    data.quality.depth = first.quality.depth;
    // Each file whose data end inside a record says so, naming its cycle.
    for (const std::size_t index : files) {
        const AssembledFile& file = files_[index];
        if (const std::string cut = cutRecordText(file.quality); !cut.empty())
            data.cutRecords.push_back("cycle " + cycleText(file.identity) + ": " + cut);
    }
    data.head.cutRecords = data.cutRecords;
    return data;
}

// Appends one file's samples; the file's variant gives the stride, and each sample carries the
// file's cycle. Example: 2 samples after 3 of stride 16 take bytes 48 to 79, and every pointer is
// reset afterwards.
void FloatAssembly::appendSamples(AssembledDataset& data, const AssembledFile& file,
                                  const FileSamples& samples) const {
    const std::uint32_t stride = file.variant->format->layout.stride;
    data.storage.insert(data.storage.end(), samples.bytes.begin(), samples.bytes.end());
    for (std::size_t s = 0; s < samples.phases.size(); ++s)
        data.samples.push_back({samples.phases[s], file.identity.cycle, nullptr});
    const FileQuality& q = samples.quality;
    data.quality.flags.insert(data.quality.flags.end(), q.flags.begin(), q.flags.end());
    data.quality.phases.insert(data.quality.phases.end(), q.phases.begin(), q.phases.end());
    data.quality.values.insert(data.quality.values.end(), q.values.begin(), q.values.end());
    // The files of a dataset share one layout; the storage may have moved,
    // so every sample points into it afresh.
    for (std::size_t s = 0; s < data.samples.size(); ++s)
        data.samples[s].bytes = data.storage.data() + s * stride;
}

// Fetches and appends each file's samples in turn, so a spooled file is read back once; the whole
// result is held in memory.
AssembledDataset FloatAssembly::dataset(const std::vector<std::size_t>& files,
                                        const std::string& sourceText,
                                        const FloatIdentity& identity,
                                        const std::string& programVersion,
                                        const std::optional<Position>& position,
                                        const NetcdfOptions* netcdf, bool derive) const {
    AssembledDataset data =
        head(files, sourceText, identity, programVersion, position, netcdf, derive);
    for (const std::size_t index : files)
        appendSamples(data, files_[index], samples(index));
    return data;
}

// Rebuilds a one-file dataset from the shared head. The previous piece is destroyed first, so a
// reference returned by an earlier call is no longer valid after this one.
const AssembledDataset& AssemblyPieces::piece(std::size_t index) {
    current_.reset();
    // Copies the head's decoded-file header and flagged-field settings, but none of head_'s
    // samples.
    current_.emplace(AssembledDataset{head_.head, {}, {}, {}});
    current_->quality.field = head_.quality.field;
    current_->quality.position = head_.quality.position;
    current_->quality.derived = head_.quality.derived;
    current_->quality.depth = head_.quality.depth;
    // `index` counts within this object's file list, and files_ maps it to the assembly's file.
    const std::size_t file = files_[index];
    assembly_.appendSamples(*current_, assembly_.files_[file], assembly_.samples(file));
    return *current_;
}

// One file gives its source name; more give the first and the last, as in "a.hex to c.hex (3
// files)". `files` must not be empty.
std::string describeFiles(const FloatAssembly& assembly, const std::vector<std::size_t>& files) {
    const auto& all = assembly.files();
    if (files.size() == 1) return all[files.front()].sourceName;
    return all[files.front()].sourceName + " to " + all[files.back()].sourceName + " (" +
           std::to_string(files.size()) + " files)";
}

} // namespace xelo
