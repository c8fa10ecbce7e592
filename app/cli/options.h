// The options of xelo-decode, in one table: parsing and --help read it.
#pragma once

#include "core/combined_reports.h"
#include "core/output_request.h"

#include <optional>
#include <string>
#include <vector>

namespace xelo {

struct SensorBranch;

struct CommandLine {
    bool quiet = false;
    bool showVersion = false;
    bool listSensors = false;
    bool recursive = false;
    unsigned jobs = 0; // 0: one per core
    std::string libraryFile;
    std::string outputFolder;
    const SensorBranch* sensor = nullptr;    // --sensor; null: the tag in each name
    std::vector<std::string> inputs;         // data files and folders, in order
    OutputRequest request;                   // --format, --all-variants, --position
    std::optional<std::string> describe;     // --describe: the sensor whose columns to print
    CombineMode combine = CombineMode::None; // --combine
};

struct ParsedCommandLine {
    CommandLine line;
    std::string error;         // a usage error, empty when the line is good
    bool help = false;         // --help: print usage() and stop
    bool formatsGiven = false; // a --format was given: later ones add to it
};

ParsedCommandLine parseCommandLine(int argc, const char* const* argv);
std::string usage();

} // namespace xelo
