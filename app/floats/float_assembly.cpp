#include "floats/float_assembly.h"

#include "writers/report_writing.h"

#include <algorithm>
#include <map>
#include <tuple>
#include <utility>

namespace xelo {
namespace {

std::string cycleText(const FloatIdentity& identity) {
    return identity.cycle ? std::to_string(*identity.cycle) : std::string("?");
}

// Why a file cannot join a combined dataset, or empty when it can.
std::string missingIdentity(const AssembledFile& file) {
    if (!file.identity.hasFloat())
        return "Not combined: its name gives no float (the names read <float>_<cycle>_<tag>.hex; "
               "--float ID gives one)";
    if (!file.identity.cycle)
        return "Not combined: its name gives no cycle (the names read <float>_<cycle>_<tag>.hex; "
               "--cycle N gives one)";
    return {};
}

} // namespace

void FloatAssembly::add(std::size_t job, const std::string& path, const DecodedFile& file) {
    AssembledFile kept;
    kept.job = job;
    kept.path = path;
    kept.sourceName = file.sourceName;
    if (file.identity) kept.identity = *file.identity;
    kept.variant = &file.variant;
    kept.sensor = file.sensor;
    kept.formatCode = file.formatCode;
    kept.libraryVersion = file.libraryVersion;
    kept.decodedAt = file.decodedAt;
    const ReportFormat& format = *file.variant.format;
    const std::uint32_t stride = format.layout.stride;
    forEachReportedSample(file.area, format,
                          [&](int phase, std::uint32_t, const std::uint8_t* sample) {
                              kept.phases.push_back(static_cast<std::uint8_t>(phase));
                              kept.bytes.insert(kept.bytes.end(), sample, sample + stride);
                          });
    // Each file's flags as its own reports have them: the tests that compare
    // neighbouring samples never reach across two cycles.
    kept.quality = file.quality ? *file.quality : assessFile(file);
    files_.push_back(std::move(kept));
}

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
            if (first.variant != file.variant) {
                refused.push_back({i, "Not combined: it is another variant of " + file.sensor +
                                          " (" + std::string(file.variant->label) + ") than \"" +
                                          first.path + "\" (" + std::string(first.variant->label) +
                                          "), whose float file it would join"});
                continue;
            }
        }
        const auto same = std::find_if(group.files.begin(), group.files.end(), [&](std::size_t k) {
            return files_[k].identity.cycle == file.identity.cycle;
        });
        if (same != group.files.end()) {
            refused.push_back({i, "Not combined: cycle " + cycleText(file.identity) + " of float " +
                                      file.identity.floatId + " is already given by \"" +
                                      files_[*same].path + "\""});
            continue;
        }
        group.files.push_back(i);
    }
    for (FloatGroup& group : groups)
        std::stable_sort(group.files.begin(), group.files.end(), [&](std::size_t a, std::size_t b) {
            return *files_[a].identity.cycle < *files_[b].identity.cycle;
        });
    return groups;
}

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
                                      file.identity.floatId + " is already \"" +
                                      files_[*same].path + "\""});
            continue;
        }
        group.files.push_back(i);
    }
    return groups;
}

AssembledDataset FloatAssembly::dataset(const std::vector<std::size_t>& files,
                                        const std::string& sourceText,
                                        const FloatIdentity& identity,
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
                          {}};
    // The flagged fields, position and derivation are those of the variant
    // and the run, alike in every file.
    data.quality.field = first.quality.field;
    data.quality.position = first.quality.position;
    data.quality.derived = first.quality.derived;
    data.quality.depth = first.quality.depth;
    const std::uint32_t stride = first.variant->format->layout.stride;
    for (const std::size_t index : files) {
        const AssembledFile& file = files_[index];
        for (std::size_t s = 0; s < file.phases.size(); ++s)
            data.samples.push_back(
                {file.phases[s], file.identity.cycle, file.bytes.data() + s * stride});
        const FileQuality& q = file.quality;
        data.quality.flags.insert(data.quality.flags.end(), q.flags.begin(), q.flags.end());
        data.quality.phases.insert(data.quality.phases.end(), q.phases.begin(), q.phases.end());
        data.quality.values.insert(data.quality.values.end(), q.values.begin(), q.values.end());
    }
    return data;
}

std::string describeFiles(const FloatAssembly& assembly, const std::vector<std::size_t>& files) {
    const auto& all = assembly.files();
    if (files.size() == 1) return all[files.front()].sourceName;
    return all[files.front()].sourceName + " to " + all[files.back()].sourceName + " (" +
           std::to_string(files.size()) + " files)";
}

} // namespace xelo
