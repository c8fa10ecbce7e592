// The reports of several data files together: one per float and sensor
// (the float's life), or one per cycle (its sensors as NetCDF groups). The
// files are decoded into a FloatAssembly first (DecodeRequest::assembly);
// this writes what the assembly gathered, all-or-nothing per dataset and
// durable together, as the reports of single files are.
#pragma once

#include "core/program_state.h"
#include "floats/float_assembly.h"
#include "writers/netcdf_options.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace xelo {

// Archive: the community's profile files of each cycle (--format archive).
enum class CombineMode : std::uint8_t { None, Float, Cycle, Archive };

// Parses "float" or "cycle"; false with the reason.
bool parseCombineMode(std::string_view text, CombineMode& mode, std::string& error);

// Why `formats` cannot be combined by `mode`, or empty when they can.
std::string combineFormatProblem(CombineMode mode, std::uint8_t formats);

// Why the user's global attributes (--metadata, --attribute) cannot go into
// the reports of `mode`, or empty when they can: a cycle's file sets
// `cycle_number` and `sensors` itself, and the user's attributes go into
// each of its groups, where they would contradict them.
std::string combineAttributeProblem(CombineMode mode, const NetcdfOptions& netcdf);

// One combined report and what became of it.
struct CombinedReport {
    std::string path;
    std::string error;             // empty: written and on disk
    std::vector<std::size_t> jobs; // the jobs of the files it holds
};

struct CombinedOutcome {
    std::vector<std::pair<std::size_t, std::string>> refused; // (job, reason)
    std::vector<CombinedReport> reports;
    // What the reports leave out of the files and why, for the run's
    // closing lines.
    std::vector<std::string> leftOut;
};

// The file name of a combined report, before its ending: "F1234_sbe41"
// (per float and sensor) or "F1234_042" (per cycle, as the data files
// write the cycle, at least three digits).
std::string combinedBaseName(std::string_view floatId, std::string_view sensor);
std::string cycleBaseName(std::string_view floatId, std::int32_t cycle);

// Writes the combined reports of `assembly` in the formats of
// state.request, into state.outputFolder or else beside the first file of
// each dataset.
CombinedOutcome writeCombinedReports(ProgramState& state, const FloatAssembly& assembly,
                                     CombineMode mode);

} // namespace xelo
