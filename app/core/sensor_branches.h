// The sensor branches of the decode driver, in the order their name tags are
// tested: which bound entry decodes the file and which writer reports it.
#pragma once

#include "core/library_binding.h"
#include "writers/sensor_report.h"

#include <span>
#include <string>
#include <string_view>

namespace xelo {

struct SensorBranch {
    std::string_view tag;       // "sbe41."
    int entry;                  // the bound decoder (a BoundEntry)
    const SensorReport* report; // its writer
};

// The branch of every sensor of a list, in its order.
#define XELO_BRANCH(Name, tag) {tag ".", k##Name##Entry, &k##Name##Report},
#define XELO_BRANCHES(LIST) LIST(XELO_BRANCH)

std::span<const SensorBranch> sensorBranches();

// The first branch whose tag is in `fileName` (the file's own name); null
// when none is.
const SensorBranch* branchForName(std::string_view fileName);

// The writer of the sensor named `sensor` ("sbe41"); null for no sensor.
const SensorReport* reportForSensor(std::string_view sensor);
// The sensor's name as a user gives it: its tag without the final dot
// ("sbe41").
std::string_view sensorName(const SensorBranch& branch);
// The branch of a sensor name, with or without the tag's dot ("sbe41",
// "sbe41."); null when no branch has it.
const SensorBranch* branchNamed(std::string_view name);
// The sensors' names in branch order, comma-separated: "sbe41, do, ...".
std::string sensorNameList();

} // namespace xelo
