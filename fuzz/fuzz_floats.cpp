// Fuzz target for the assembly of floats and cycles. The input is a list of
// data files: per file a byte that picks its float (one of three, or a name
// of the input's own bytes) and its cycle, a byte that picks the sensor, a
// length and the file's bytes. Each is decoded by DecodeDataFile, through a
// file layer in memory, into one FloatAssembly; then the files are grouped
// by float and by cycle, and each float's dataset is made.
//
// Every file that decodes joins the assembly with its reported samples and
// writes no report of its own; every file of the assembly is in exactly one
// group or refused with a reason, never both; a float's group holds files
// of that float, one sensor and one variant, in strictly increasing cycles;
// a cycle's group holds files of that float and cycle, one per sensor; a
// dataset holds its files' samples in order, each with its file's cycle, and
// one set of flags on the flag scale per sample; the same input gives the
// same groups and datasets.
#include "core/decode_driver.h"
#include "core/memory_file_system.h"
#include "core/sensor_branches.h"
#include "decoder_catalog.h"
#include "floats/float_assembly.h"
#include "floats/identity.h"
#include "framing/module_state.h"
#include "writers/quality_report_columns.h"
#include "writers/report_format.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

void require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "broken promise: %s\n", what);
    std::abort();
}

struct Setup {
    xelo::MemoryFileSystem files;
    std::unique_ptr<xelo::ProgramState> state = std::make_unique<xelo::ProgramState>();
    Setup() {
        static int handle;
        state->library.handle = &handle;
        for (const auto& info : xelo::fuzz::decoderCatalog())
            state->library.entries[info.entry] = reinterpret_cast<void*>(info.decode);
        state->fileSystem = &files;
        state->request.formats = xelo::TidyOutput;
        state->request.programVersion = "fuzz_floats";
    }
};

bool onScale(std::uint8_t flag) {
    return flag <= 4 || flag == 9;
}

// What one run of the input gives, to compare two runs.
struct Summary {
    std::vector<std::string> groups;
    std::vector<std::uint8_t> samples;
    bool operator==(const Summary&) const = default;
};

Summary assemble(Setup& setup, const std::uint8_t* bytes, std::size_t size) {
    const auto branches = xelo::sensorBranches();
    static const char* const kFloats[] = {"F1", "5904123", "lost.float-2"};
    auto& files = setup.files.files;
    files.clear();
    xelo::FloatAssembly assembly;
    xelo::DecodeRequest request;
    request.interactive = 0;
    request.assembly = &assembly;
    setup.state->request.derive = size > 0 && bytes[0] % 2 == 1;
    std::size_t at = size > 0 ? 1 : 0, job = 0, decoded = 0;
    std::vector<std::size_t> sampleCounts;
    while (size - at >= 4 && job < 32) {
        const std::uint8_t pick = bytes[at], sensor = bytes[at + 1];
        std::size_t length = bytes[at + 2] | static_cast<std::size_t>(bytes[at + 3]) << 8;
        at += 4;
        std::string name;
        if (pick % 4 < 3) {
            name = std::string(kFloats[pick % 4]) + "_" + std::to_string(pick / 4 % 8) + "_";
        } else {
            const std::size_t n = std::min<std::size_t>(pick / 4 % 16, size - at);
            name.assign(reinterpret_cast<const char*>(bytes + at), n);
            at += n;
        }
        name += std::string(branches[sensor % branches.size()].tag) + "hex";
        length = std::min(length, size - at);
        const std::string path = "/fuzz/" + std::to_string(job) + "/" + name;
        files[path].assign(reinterpret_cast<const char*>(bytes + at), length);
        at += length;
        request.fileName = path.c_str();
        request.job = job++;
        const xelo::DecodeOutcome outcome = xelo::DecodeDataFile(*setup.state, request);
        decoded += outcome.reportWritten;
        require(outcome.reports.empty(), "an assembled file wrote a report of its own");
    }
    require(files.size() == job, "a file was written beside the data files");
    const std::vector<xelo::AssembledFile>& kept = assembly.files();
    require(kept.size() == decoded, "not every decoded file joined the assembly");
    for (const xelo::AssembledFile& file : kept)
        require(file.bytes.size() == file.phases.size() * file.variant->format->layout.stride &&
                    file.quality.flags.size() == file.phases.size(),
                "an assembled file without one stride and one set of flags per sample");

    Summary summary;
    // Each file in exactly one group or refusal.
    auto checkPartition = [&](const std::vector<std::vector<std::size_t>>& groups,
                              const std::vector<xelo::Refusal>& refused) {
        std::vector<int> seen(kept.size(), 0);
        for (const auto& group : groups) {
            require(!group.empty(), "an empty group");
            for (std::size_t i : group) {
                require(i < kept.size(), "a group names a file that is not there");
                ++seen[i];
            }
        }
        for (const xelo::Refusal& r : refused) {
            require(r.file < kept.size() && !r.reason.empty(),
                    "a refusal without a file or reason");
            ++seen[r.file];
        }
        for (int n : seen)
            require(n == 1, "a file in no group or in two");
    };

    std::vector<xelo::Refusal> refused;
    const std::vector<xelo::FloatGroup> floats = assembly.byFloat(refused);
    std::vector<std::vector<std::size_t>> members;
    for (const xelo::FloatGroup& group : floats) {
        members.push_back(group.files);
        std::string text = "float " + group.floatId + " " + group.sensor + ":";
        const xelo::AssembledFile& first = kept[group.files.front()];
        std::size_t samples = 0;
        for (std::size_t k = 0; k < group.files.size(); ++k) {
            const xelo::AssembledFile& file = kept[group.files[k]];
            require(file.identity.floatId == group.floatId && !group.floatId.empty() &&
                        file.sensor == group.sensor && file.variant == first.variant &&
                        file.identity.cycle.has_value(),
                    "a float's group mixes floats, sensors or variants");
            if (k > 0)
                require(*file.identity.cycle > *kept[group.files[k - 1]].identity.cycle,
                        "a float's group out of cycle order or with a cycle twice");
            samples += file.phases.size();
            text += " " + std::to_string(group.files[k]);
        }
        summary.groups.push_back(text);
        const xelo::FloatIdentity identity{group.floatId, std::nullopt};
        const std::string source = xelo::describeFiles(assembly, group.files);
        const xelo::AssembledDataset data =
            assembly.dataset(group.files, source, identity, "fuzz_floats", std::nullopt, nullptr,
                             setup.state->request.derive);
        require(data.samples.size() == samples && data.quality.flags.size() == samples,
                "a dataset without its files' samples and one set of flags each");
        require(!data.quality.derived || data.quality.values.size() == samples,
                "a derived dataset without one set of properties per sample");
        std::size_t s = 0;
        for (std::size_t index : group.files) {
            const xelo::AssembledFile& file = kept[index];
            const std::size_t stride = file.variant->format->layout.stride;
            for (std::size_t i = 0; i < file.phases.size(); ++i, ++s) {
                const xelo::AssembledSample& sample = data.samples[s];
                require(sample.phase == file.phases[i] && sample.cycle == file.identity.cycle &&
                            std::memcmp(sample.bytes, file.bytes.data() + i * stride, stride) == 0,
                        "a dataset sample that is not its file's");
                const auto& f = data.quality.flags[s];
                require(onScale(f.time) && onScale(f.position) && onScale(f.pressure) &&
                            onScale(f.temperature) && onScale(f.salinity),
                        "a flag outside the flag scale");
                // What the reports render of the sample: its kind, time and
                // the values its analysis line carries (a slot's other bytes
                // may be left from an earlier file's decode).
                summary.samples.insert(summary.samples.end(), sample.bytes, sample.bytes + 5);
                const xelo::ReportFormat& format = *file.variant->format;
                for (const xelo::Field& field :
                     format.analysisFields(sample.phase, sample.bytes[0]))
                    summary.samples.insert(summary.samples.end(), sample.bytes + field.offset,
                                           sample.bytes + field.offset +
                                               field.valueCount(sample.bytes) *
                                                   xelo::fieldWidth(field.type));
                summary.samples.insert(summary.samples.end(),
                                       {f.time, f.position, f.pressure, f.temperature, f.salinity});
            }
        }
    }
    checkPartition(members, refused);

    refused.clear();
    members.clear();
    for (const xelo::CycleGroup& group : assembly.byCycle(refused)) {
        members.push_back(group.files);
        std::string text = "cycle " + group.floatId + " " + std::to_string(group.cycle) + ":";
        for (std::size_t k = 0; k < group.files.size(); ++k) {
            const xelo::AssembledFile& file = kept[group.files[k]];
            require(file.identity.floatId == group.floatId && !group.floatId.empty() &&
                        file.identity.cycle == group.cycle,
                    "a cycle's group mixes floats or cycles");
            for (std::size_t j = 0; j < k; ++j)
                require(kept[group.files[j]].sensor != file.sensor,
                        "a cycle's group with two files of one sensor");
            text += " " + std::to_string(group.files[k]);
        }
        summary.groups.push_back(text);
    }
    checkPartition(members, refused);
    // Nothing stays from one run to the next (libFuzzer takes memory that
    // a run keeps for a leak, and checks at length).
    files.clear();
    return summary;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    static Setup setup;
    const xelo::ModuleState start = xelo::processState();
    const Summary first = assemble(setup, bytes, size);
    xelo::processState() = start;
    require(assemble(setup, bytes, size) == first, "the same files assemble otherwise");
    return 0;
}
