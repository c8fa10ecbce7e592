/*
 * Checks that the report options of an OutputRequest fit together and that this build can write
 * the formats asked for, and prints one sensor's column catalogue for --describe.
 * checkReportRequest checks in a fixed order and stops at the first problem, leaving its message
 * in `error`. describeSensor looks the name up among the sensor reports and writes that report's
 * catalogue table to standard output.
 */
#include "cli/report_options.h"

#include "core/sensor_branches.h"
#include "writers/catalogue_table.h"
#include "writers/netcdf_report.h"

#include <cstdio>

namespace xelo::cli {
bool checkReportRequest(const OutputRequest& request, std::string& error) {
    // The archive check comes first, so a request for both archive and netcdf in a build without
    // NetCDF gets the archive message.
    if ((request.formats & ArchiveOutput) != 0 && !netcdfAvailable()) {
        error = "this build of xelo-decode cannot write NetCDF files, which the archive format "
                "is (--format archive)";
        return false;
    }
    if ((request.formats & NetcdfOutput) != 0 && !netcdfAvailable()) {
        error = "this build of xelo-decode cannot write NetCDF files (--format netcdf); "
                "the classic and tidy formats work";
        return false;
    }
    // Only the NetcdfOutput bit counts here: asking for the archive format alone does not allow
    // the NetCDF shaping options.
    if ((request.formats & NetcdfOutput) == 0 && request.netcdf.asksAnything()) {
        error = "--netcdf-model, --metadata and --attribute shape the NetCDF report: add "
                "--format netcdf";
        return false;
    }
    // Options that only the tidy and NetCDF reports carry, refused rather
    // than ignored when the classic report is all a call writes.
    if ((request.formats & (TidyOutput | NetcdfOutput)) == 0) {
        if (request.derive) {
            error = "--derive adds columns to the tidy and NetCDF reports: add --format tidy or "
                    "--format netcdf";
            return false;
        }
        if (request.position) {
            error = "--position goes into the tidy and NetCDF reports: add --format tidy or "
                    "--format netcdf";
            return false;
        }
    }
    return true;
}

bool describeSensor(const std::string& sensor, std::string& error) {
    const SensorReport* report = reportForSensor(sensor);
    if (!report) {
        error = "unknown sensor \"" + sensor + "\" (the sensors are " + sensorNameList() + ")";
        return false;
    }
    const std::string table = catalogueTable(*report);
    // The table's bytes go out as they are, with nothing added by this function.
    std::fwrite(table.data(), 1, table.size(), stdout);
    return true;
}

} // namespace xelo::cli
