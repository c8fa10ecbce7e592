#include "cli/inputs.h"

#include "cli/advice.h"
#include "core/decode_driver.h"
#include "core/platform_files.h"
#include "core/sensor_branches.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>

namespace xelo {
namespace {

// `relative` is the folder's path from the folder given, for naming the
// files skipped in it.
void collectFolder(const std::string& folder, const std::string& relative,
                   const InputOptions& options, std::vector<Job>& jobs, SkippedFiles& skipped) {
    const auto entries = listFolder(folder);
    if (!entries) {
        jobs.push_back({folder, "Cannot read this folder"});
        return;
    }
    for (const FolderEntry& entry : *entries) {
        if (entry.folder) {
            if (options.recursive)
                collectFolder(joinPath(folder, entry.name), relative + entry.name + "/", options,
                              jobs, skipped);
        } else if (isDataFileName(entry.name, options.sensor)) {
            jobs.push_back({joinPath(folder, entry.name), {}});
        } else if (nameEndsWith(entry.name, ".hex", false)) {
            skipped.names.push_back(relative + entry.name);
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

std::vector<Job> collectJobs(std::vector<std::string> arguments, const InputOptions& options,
                             std::vector<std::string>* notices) {
    std::vector<Job> jobs;
    jobs.reserve(arguments.size());
    for (std::string& argument : arguments) {
        if (!folderExists(argument)) {
            jobs.push_back({std::move(argument), {}});
            continue;
        }
        const std::size_t before = jobs.size();
        SkippedFiles skipped;
        collectFolder(argument, "", options, jobs, skipped);
        const std::string skippedText = skippedFilesText(skipped);
        if (jobs.size() == before) {
            std::string refusal = "No data file (*.hex) in this folder";
            if (!skippedText.empty())
                refusal += options.recursive ? " or below it: " + skippedText : ": " + skippedText;
            else
                refusal += options.recursive ? " or below it" : " (-r looks in its subfolders too)";
            jobs.push_back({argument, refusal});
        } else if (!skippedText.empty() && notices) {
            notices->push_back(argument + ": " + skippedText);
        }
    }
    return jobs;
}

void refuseNameClashes(std::vector<Job>& jobs, const std::string& outputFolder) {
    auto reportOf = [&](std::uint32_t job) {
        return comparable(reportNameFor(jobs[job].path, outputFolder));
    };
    // Sorted (hash of the report's name, job) pairs put equal names side by
    // side, earlier jobs first; a long call keeps no second copy of its names.
    std::vector<std::pair<std::size_t, std::uint32_t>> reports;
    for (std::uint32_t i = 0; i < jobs.size(); ++i)
        if (jobs[i].refusal.empty() && jobs[i].path.find(".hex") != std::string::npos)
            reports.emplace_back(std::hash<std::string>{}(reportOf(i)), i);
    std::sort(reports.begin(), reports.end());
    for (std::size_t k = 1; k < reports.size(); ++k) {
        const std::string name = reportOf(reports[k].second);
        for (std::size_t e = k; e-- > 0 && reports[e].first == reports[k].first;) {
            if (!jobs[reports[e].second].refusal.empty() || reportOf(reports[e].second) != name)
                continue;
            jobs[reports[k].second].refusal =
                "Not decoded: its report \"" +
                reportNameFor(jobs[reports[k].second].path, outputFolder) +
                "\" would replace the report of \"" + jobs[reports[e].second].path +
                "\" (decode it in another call, or with another -o folder)";
            break;
        }
    }
}

} // namespace xelo
