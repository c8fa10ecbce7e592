// What the report options of xelo-decode ask together, and --describe.
#pragma once

#include "core/output_request.h"

#include <string>

namespace xelo::cli {

// False with the reason in `error` when this build cannot write a format
// that `request` asks for.
bool checkReportRequest(const OutputRequest& request, std::string& error);

// Prints the columns of `sensor`'s reports; false with the reason in
// `error` when no sensor has that name.
bool describeSensor(const std::string& sensor, std::string& error);

} // namespace xelo::cli
