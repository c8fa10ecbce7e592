#include "cli/report_options.h"

#include "Decoder/sensor_branches.h"
#include "writers/catalogue_table.h"
#include "writers/netcdf_report.h"

#include <cstdio>

namespace xelo::cli {
namespace {

struct ReportOption {
    std::string_view name;
    bool takesValue;
    bool (*apply)(ReportOptions& options, std::string_view value, std::string& error);
};

constexpr ReportOption kReportOptions[] = {
    {"--format", true,
     [](ReportOptions& o, std::string_view value, std::string& error) {
         return parseFormatList(value, o.request.formats, error);
     }},
    {"--all-variants", false,
     [](ReportOptions& o, std::string_view, std::string&) {
         o.request.allVariants = true;
         return true;
     }},
    {"--position", true,
     [](ReportOptions& o, std::string_view value, std::string& error) {
         Position position{};
         if (!parsePosition(value, position, error)) return false;
         o.request.position = position;
         return true;
     }},
    {"--describe", true,
     [](ReportOptions& o, std::string_view value, std::string&) {
         o.describe = std::string(value);
         return true;
     }},
};

std::string sensorNames() {
    std::string names;
    for (const SensorBranch& branch : sensorBranches())
        names += (names.empty() ? "" : ", ") + std::string(branch.report->sensor);
    return names;
}

} // namespace

Taken takeReportOption(int argc, char** argv, int& i, ReportOptions& options, std::string& error) {
    const std::string_view arg = argv[i];
    const std::size_t equals = arg.find('=');
    const std::string_view name = arg.substr(0, equals);
    for (const ReportOption& option : kReportOptions) {
        if (option.name != name) continue;
        std::string_view value;
        if (equals != std::string_view::npos) {
            if (!option.takesValue) {
                error = std::string(name) + " takes no value";
                return Taken::Error;
            }
            value = arg.substr(equals + 1);
        } else if (option.takesValue) {
            if (i + 1 >= argc) {
                error = std::string(name) + " needs a value";
                return Taken::Error;
            }
            value = argv[++i];
        }
        return option.apply(options, value, error) ? Taken::Yes : Taken::Error;
    }
    return Taken::No;
}

bool finishReportOptions(const ReportOptions& options, std::string& error) {
    if ((options.request.formats & NetcdfOutput) != 0 && !netcdfAvailable()) {
        error = "this build of xelo-decode cannot write NetCDF files (--format netcdf); "
                "the classic and tidy formats work";
        return false;
    }
    return true;
}

bool describeSensor(const ReportOptions& options, std::string& error) {
    const std::string& sensor = options.describe.value_or("");
    const SensorReport* report = reportForSensor(sensor);
    if (!report) {
        error = "unknown sensor \"" + sensor + "\" (the sensors are " + sensorNames() + ")";
        return false;
    }
    const std::string table = catalogueTable(*report);
    std::fwrite(table.data(), 1, table.size(), stdout);
    return true;
}

} // namespace xelo::cli
