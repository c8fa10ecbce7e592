/*
 * Turns the call's arguments into jobs, then marks the jobs that must not be decoded. collectJobs
 * keeps each argument that is not a folder as it stands and replaces each folder with the data
 * files found by walking it (by descriptor outside Windows), noting *.hex files skipped for want
 * of a sensor tag. refuseDuplicates then refuses each later job naming a file already seen, and
 * refuseNameClashes refuses each job whose report name equals one claimed by an earlier accepted
 * job. Refusals are written into the Job itself, so job order is kept; both passes skip jobs
 * already refused, so running refuseDuplicates first keeps a duplicate from also counting as a
 * clash.
 */
#include "cli/inputs.h"

#include "cli/advice.h"
#include "core/decode_driver.h"
#include "core/file_system.h"
#include "core/platform_files.h"
#include "core/sensor_branches.h"
#include "writers/quoted_name.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <unordered_map>
#include <utility>

#if !defined(_WIN32)
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace xelo {
namespace {

// `relative` is the folder's path from the folder given, for naming the
// files skipped in it.
#if defined(_WIN32)
void collectFolder(const std::string& folder, const std::string& relative,
                   const InputOptions& options, std::vector<Job>& jobs, SkippedFiles& skipped) {
    // A folder that cannot be listed becomes a refused job carrying the system's reason, and the
    // walk of its parent goes on.
    int error = 0;
    const auto entries = listFolder(folder, error);
    if (!entries) {
        jobs.push_back({folder, "Cannot read this folder: " + FileError{error}.reason()});
        return;
    }
    for (const FolderEntry& entry : *entries) {
        // Subfolders are entered only with -r; `relative` grows by the subfolder's name so that a
        // skipped file is named from the folder given.
        if (entry.folder) {
            if (options.recursive)
                collectFolder(joinPath(folder, entry.name), relative + entry.name + "/", options,
                              jobs, skipped);
        } else if (isDataFileName(entry.name, options.sensor)) {
            // A data file becomes a job with an empty refusal, that is, one to decode.
            jobs.push_back({joinPath(folder, entry.name), {}});
        } else if (nameEndsWith(entry.name, ".hex", false)) {
            // A *.hex file without a sensor tag is only noted for the skipped-files text; other
            // names are passed over with no trace.
            skipped.names.push_back(relative + entry.name);
        }
    }
}
#else
// The walk goes down from each folder's descriptor, never by its path, so
// that no depth is too deep to be walked: a file whose path grows too long
// for the system is found, and its own line says so.
void collectFolderAt(int fd, const std::string& folder, const std::string& relative,
                     const InputOptions& options, std::vector<Job>& jobs, SkippedFiles& skipped) {
    int error = 0;
    const auto entries = listFolderAt(fd, error);
    if (!entries) {
        jobs.push_back({folder, "Cannot read this folder: " + FileError{error}.reason()});
        return;
    }
    for (const FolderEntry& entry : *entries) {
        if (entry.folder) {
            if (!options.recursive) continue;
            const std::string path = joinPath(folder, entry.name);
            // The child is opened relative to the parent's descriptor, so the length of its full
            // path never matters; a failure becomes a refused job for that subfolder alone.
            const int child = openFolderAt(fd, entry.name, error);
            if (child < 0) {
                jobs.push_back({path, "Cannot read this folder: " + FileError{error}.reason()});
                continue;
            }
            // The child's descriptor is closed once its walk returns, so one descriptor is open
            // per level of depth.
            collectFolderAt(child, path, relative + entry.name + "/", options, jobs, skipped);
            ::close(child);
        } else if (isDataFileName(entry.name, options.sensor)) {
            jobs.push_back({joinPath(folder, entry.name), {}});
        } else if (nameEndsWith(entry.name, ".hex", false)) {
            skipped.names.push_back(relative + entry.name);
        }
    }
}

// An empty folder path opens the current folder.
void collectFolder(const std::string& folder, const std::string& relative,
                   const InputOptions& options, std::vector<Job>& jobs, SkippedFiles& skipped) {
    // The folder given may be a link to a folder; those met below may not.
    const int fd = ::open(folder.empty() ? "." : folder.c_str(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // errno is read straight after the failed open, before any other call can change it.
        jobs.push_back({folder, "Cannot read this folder: " + FileError{errno}.reason()});
        return;
    }
    collectFolderAt(fd, folder, relative, options, jobs, skipped);
    ::close(fd);
}
#endif

// Report names compared as the file system compares them.
std::string comparable(std::string name) {
    // Only ASCII A to Z are lowered, so "X.CSV" and "x.csv" count as one report name where the
    // system ignores case; other bytes compare as they are.
    if (kFileNamesIgnoreCase)
        for (char& c : name)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return name;
}

} // namespace

bool isDataFileName(const std::string& name, const SensorBranch* sensor) {
    // With --sensor every *.hex name is a data file; without it the name must also carry a tag
    // that branchForName recognises.
    return nameEndsWith(name, ".hex", false) && (sensor || branchForName(name));
}

std::vector<Job> collectJobs(std::vector<std::string> arguments, const InputOptions& options,
                             std::vector<std::string>* notices) {
    std::vector<Job> jobs;
    // One job per argument at least; a folder may add many more, or a single refusal.
    jobs.reserve(arguments.size());
    for (std::string& argument : arguments) {
        // An argument that is not a folder is passed on unchecked, even when nothing exists at
        // that path.
        if (!folderExists(argument)) {
            jobs.push_back({std::move(argument), {}});
            continue;
        }
        // `before` marks where this folder's jobs start. An unreadable subfolder still adds a
        // refused job, so only a folder that gave nothing at all is refused as a whole.
        const std::size_t before = jobs.size();
        SkippedFiles skipped;
        collectFolder(argument, "", options, jobs, skipped);
        const std::string skippedText = skippedFilesText(skipped);
        if (jobs.size() == before) {
            // Without -r and with skipped files, the refusal reads "No data file (*.hex) in this
            // folder: " followed by the skipped-files text.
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

void refuseDuplicates(std::vector<Job>& jobs) {
    // Each file's identity maps to the index of the first job naming it.
    std::map<FileIdentity, std::size_t> seen;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        if (!jobs[i].refusal.empty()) continue;
        const std::optional<FileIdentity> identity = regularFileIdentity(jobs[i].path);
        // A path with no regular-file identity is left alone here.
        if (!identity) continue;
        // emplace keeps the first index; for "a/x.hex" then "./a/x.hex", the second finds the
        // first's entry and is refused, naming "a/x.hex".
        const auto [first, added] = seen.emplace(*identity, i);
        if (added) continue;
        jobs[i].refusal = "Decoded once: the same file as " + quotedName(jobs[first->second].path);
        jobs[i].duplicate = true;
    }
}

void refuseNameClashes(std::vector<Job>& jobs, const std::string& outputFolder,
                       std::uint8_t formats) {
    // The format bits are turned into a list in the order of kOutputFormats.
    std::vector<OutputFormat> written;
    for (const OutputFormatName& format : kOutputFormats)
        if ((formats & format.format) != 0) written.push_back(format.format);
    // The reports of the jobs accepted so far, by the hash of their names
    // (a long call keeps no second copy of its names): (job, format).
    std::unordered_multimap<std::size_t, std::pair<std::uint32_t, OutputFormat>> claimed;
    // Names are rebuilt from the job's path on demand rather than stored, so `claimed` holds only
    // hashes and indices.
    auto reportOf = [&](std::uint32_t job, OutputFormat format) {
        return comparable(reportNameFor(jobs[job].path, outputFolder, format));
    };
    for (std::uint32_t i = 0; i < jobs.size(); ++i) {
        // Refused jobs and paths without ".hex" anywhere claim no names.
        if (!jobs[i].refusal.empty() || jobs[i].path.find(".hex") == std::string::npos) continue;
        std::vector<std::size_t> hashes;
        for (const OutputFormat format : written) {
            const std::string name = reportOf(i, format);
            const std::size_t hash = std::hash<std::string>{}(name);
            hashes.push_back(hash);
            // Jobs sharing a hash are compared by their full rebuilt names, so a mere hash
            // collision refuses nothing.
            const auto [from, to] = claimed.equal_range(hash);
            for (auto it = from; it != to; ++it) {
                if (reportOf(it->second.first, it->second.second) != name) continue;
                jobs[i].refusal = "Not decoded: its report " +
                                  quotedName(reportNameFor(jobs[i].path, outputFolder, format)) +
                                  " would replace the report of " +
                                  quotedName(jobs[it->second.first].path) +
                                  " (decode it in another call, or with another -o folder)";
                break;
            }
            // The first clashing format ends the checks for this job.
            if (!jobs[i].refusal.empty()) break;
        }
        // Only an accepted job claims its names: a refused job's names cannot make a later job
        // clash.
        if (!jobs[i].refusal.empty()) continue;
        // `hashes[k]` was computed for `written[k]` in the loop above, so the two vectors line up
        // by index.
        for (std::size_t k = 0; k < written.size(); ++k)
            claimed.emplace(hashes[k], std::make_pair(i, written[k]));
    }
}

} // namespace xelo
