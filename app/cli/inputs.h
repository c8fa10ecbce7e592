// The files of one call: the arguments with each folder replaced by its data
// files, and what must not be decoded (a report that would replace another
// report of the same call).
#pragma once

#include "core/output_request.h"

#include <cstdint>
#include <string>
#include <vector>

namespace xelo {

struct SensorBranch;

// One file to decode, or (when `refusal` is set) one argument answered with
// an error instead: an empty or unreadable folder, a clashing report name.
struct Job {
    std::string path;
    std::string refusal;
    // The refusal only says that the file is decoded once (it was given
    // twice): not an error.
    bool duplicate = false;
};

struct InputOptions {
    bool recursive = false;
    const SensorBranch* sensor = nullptr; // --sensor: every *.hex file is a data file
};

// Whether a file met in a folder is a data file: its name ends in ".hex"
// and carries a sensor tag (or a sensor is set for every file).
bool isDataFileName(const std::string& name, const SensorBranch* sensor);

// The jobs of `arguments`, in their order. A folder gives its data files in
// name order (with `recursive`, those of its subfolders in their place);
// other files in it are skipped. A folder whose *.hex files were skipped for
// want of a sensor tag adds a line to `notices` ("DIR: 2 *.hex files were
// skipped: ..."), or says so in its refusal when it gave no data file.
std::vector<Job> collectJobs(std::vector<std::string> arguments, const InputOptions& options,
                             std::vector<std::string>* notices = nullptr);

// Marks each job that names the same file as an earlier job (the same file
// however spelled: "a/x.hex", "./a/x.hex", or a folder that holds it): a
// file is decoded once.
void refuseDuplicates(std::vector<Job>& jobs);

// Refuses each job one of whose reports (in any of `formats`) would have
// the same name as a report of an earlier job of the call: the same file
// name in two folders with -o, or "x.tidy.hex" beside "x.hex" with the
// tidy format.
void refuseNameClashes(std::vector<Job>& jobs, const std::string& outputFolder,
                       std::uint8_t formats = ClassicOutput);

} // namespace xelo
