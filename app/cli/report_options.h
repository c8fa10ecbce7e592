// The options of xelo-decode that choose the reports: --format, --all-variants,
// --position and --describe. The option loop asks takeReportOption() about
// each argument; finishReportOptions() then checks what they ask together.
#pragma once

#include "Decoder/output_request.h"

#include <optional>
#include <string>
#include <string_view>

namespace xelo::cli {

struct ReportOptions {
    OutputRequest request;
    std::optional<std::string> describe; // the sensor whose columns to print
};

enum class Taken { No, Yes, Error };

// Takes argv[i] (and its value, as "--format LIST" or "--format=LIST") when
// it is a report option; Error with the reason in `error` for a bad value.
Taken takeReportOption(int argc, char** argv, int& i, ReportOptions& options, std::string& error);

// The formats this build can write; false with the reason in `error`.
bool finishReportOptions(const ReportOptions& options, std::string& error);

// Prints the columns of options.describe; false with the reason in `error`
// when no sensor has that name.
bool describeSensor(const ReportOptions& options, std::string& error);

} // namespace xelo::cli
