// The quality flags and seawater properties of the NetCDF report: variables
// added to a variant's schema for one file, since whether a position and
// derived values are there is a fact of the run, not of the variant.
#pragma once

#include "writers/netcdf_schema.h"
#include "writers/quality_report_columns.h"

#include <cstdint>

namespace xelo {

// What the `field` of an NcSource::Quality variable names.
enum QcFlagSource : int {
    QcTimeFlag = 0,
    QcPositionFlag = 1,
    QcFirstVariableFlag = 2, // + QcVariable
    QcFirstDerivedFlag = 8,  // + the index in kDerivedColumns
};

// Adds `time_qc`, `position_qc` (9, missing, without a position), a flag variable per
// flagged field and the derived variables, each followed by its flag, and
// links each flag to what it flags by `ancillary_variables`.
void addQualityVariables(NetcdfSchema& schema, const ReportVariant& variant,
                         const FileQuality& quality);

// The flag of sample `index` that an NcSource::Quality variable holds.
std::uint8_t qualityFlagOf(const FileQuality& quality, int source, std::size_t index);

} // namespace xelo
