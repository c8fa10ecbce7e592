// xelo-decode --combine: the files of a call decoded into one dataset per
// float and sensor, or one NetCDF file per cycle.
#pragma once

#include "cli/batch.h"
#include "core/combined_reports.h"

#include <vector>

namespace xelo {

// Decodes every job into an assembly, prints each file's lines in job
// order (with the reason of each file that joins no dataset), writes the
// combined reports and prints their paths. The exit status: 0 when every
// file joined a dataset and every combined report is on disk, else 1.
// With settings.jobs > 1 (where processes can be forked) worker processes
// decode the files and send each file's samples back to this process,
// where the datasets meet; the reports are the same for every -j.
int runCombined(ProgramState& state, const std::vector<Job>& jobs, const BatchSettings& settings,
                CombineMode mode);

} // namespace xelo
