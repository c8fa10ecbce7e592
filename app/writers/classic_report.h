// The classic report: per phase a section header, mode lines where the record
// kind changes, and per sample the timestamp prefix and the data text of the
// sensor's format. CR LF line ends, no header line.
#pragma once

#include "writers/report_writing.h"

#include <span>

namespace xelo {

// Writes the classic report of the result area `area`; `line` is scratch.
SectionCounts writeClassicReport(std::span<const std::uint8_t> area, const ReportFormat& format,
                                 LineBuilder& line, BlockWriter& out);

} // namespace xelo
