// The tidy CSV report: "#" comment lines that say where the data come from,
// one header row of column names with their units, and one row per sample
// in the order of the classic report, with the classic report's digits.
// Fields that a sample's mode does not write are empty cells. LF line ends.
#pragma once

#include "writers/assembled_samples.h"
#include "writers/decoded_file.h"
#include "writers/report_writing.h"
#include "writers/text.h"

namespace xelo {

// Writes the tidy report of `file`; `line` is scratch. The counts are those
// of the classic report.
SectionCounts writeTidyReport(const DecodedFile& file, LineBuilder& line, BlockWriter& out);

// Writes the tidy report of several files of one sensor variant: the
// comments of `data.head`, then the single file's columns after a first
// column `cycle`, one row per sample in the dataset's order.
SectionCounts writeCombinedTidyReport(const AssembledDataset& data, LineBuilder& line,
                                      BlockWriter& out);
// The same, read piece by piece: `head` gives the comments and columns (its
// samples are not read), `pieces` the rows.
SectionCounts writeCombinedTidyReport(const AssembledDataset& head, DatasetPieces& pieces,
                                      LineBuilder& line, BlockWriter& out);

} // namespace xelo
