#include "cli/inputs.h"

#include "Decoder/decode_driver.h"
#include "Decoder/platform_files.h"
#include "Decoder/sensor_branches.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace xelo {
namespace {

void collectFolder(const std::string& folder, const InputOptions& options, std::vector<Job>& jobs) {
    const auto entries = listFolder(folder);
    if (!entries) {
        jobs.push_back({folder, "Cannot read this folder"});
        return;
    }
    for (const FolderEntry& entry : *entries) {
        if (entry.folder) {
            if (options.recursive) collectFolder(joinPath(folder, entry.name), options, jobs);
        } else if (isDataFileName(entry.name, options.sensor)) {
            jobs.push_back({joinPath(folder, entry.name), {}});
        }
    }
}

// Report names compared as the file system compares them.
std::string comparable(std::string name) {
    if (kFileNamesIgnoreCase)
        for (char& c : name)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return name;
}

} // namespace

bool isDataFileName(const std::string& name, const SensorBranch* sensor) {
    return nameEndsWith(name, ".hex", false) && (sensor || branchForName(name));
}

std::vector<Job> collectJobs(const std::vector<std::string>& arguments,
                             const InputOptions& options) {
    std::vector<Job> jobs;
    for (const std::string& argument : arguments) {
        if (!folderExists(argument)) {
            jobs.push_back({argument, {}});
            continue;
        }
        const std::size_t before = jobs.size();
        collectFolder(argument, options, jobs);
        if (jobs.size() == before)
            jobs.push_back({argument, options.recursive
                                          ? "No data file (*.hex) in this folder or below it"
                                          : "No data file (*.hex) in this folder (-r looks "
                                            "in its subfolders too)"});
    }
    return jobs;
}

void refuseNameClashes(std::vector<Job>& jobs, const std::string& outputFolder) {
    // Sorted (name, job) pairs put equal names side by side, the earliest
    // job first.
    std::vector<std::pair<std::string, std::uint32_t>> reports;
    for (std::uint32_t i = 0; i < jobs.size(); ++i)
        if (jobs[i].refusal.empty() && jobs[i].path.find(".hex") != std::string::npos)
            reports.emplace_back(comparable(reportNameFor(jobs[i].path, outputFolder)), i);
    std::sort(reports.begin(), reports.end());
    for (std::size_t k = 1; k < reports.size(); ++k) {
        if (reports[k].first != reports[k - 1].first) continue;
        std::size_t first = k - 1;
        while (first > 0 && reports[first - 1].first == reports[k].first)
            --first;
        const Job& kept = jobs[reports[first].second];
        jobs[reports[k].second].refusal =
            "Not decoded: its report \"" +
            reportNameFor(jobs[reports[k].second].path, outputFolder) +
            "\" would replace the report of \"" + kept.path +
            "\" (decode it in another call, or with another -o folder)";
    }
}

} // namespace xelo
