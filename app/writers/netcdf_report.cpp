#include "writers/netcdf_report.h"

namespace xelo {

bool netcdfAvailable() {
    return false;
}

bool writeNetcdfReport(const DecodedFile&, const std::string&, std::string& error) {
    error = "this build of the program cannot write NetCDF files";
    return false;
}

} // namespace xelo
