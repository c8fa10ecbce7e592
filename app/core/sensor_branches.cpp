#include "core/sensor_branches.h"

#include <iterator>

namespace xelo {
namespace {

constexpr bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// A name holding a later tag must not also hold an earlier one, or the later
// branch could never be chosen.
constexpr bool everyTagReachable() {
    constexpr std::string_view kTags[] = {
#define XELO_TAG(Name, tag) tag ".",
        XELO_SENSORS(XELO_TAG)
#undef XELO_TAG
    };
    for (std::size_t later = 0; later < std::size(kTags); ++later)
        for (std::size_t earlier = 0; earlier < later; ++earlier)
            if (contains(kTags[later], kTags[earlier])) return false;
    return true;
}
static_assert(everyTagReachable(), "a tag that holds another must come before it");

} // namespace

std::span<const SensorBranch> sensorBranches() {
    // In the registry's order, in which a tag that holds another comes first.
    static constexpr SensorBranch kBranches[] = {XELO_BRANCHES(XELO_SENSORS)};
    return kBranches;
}

const SensorBranch* branchForName(std::string_view fileName) {
    for (const SensorBranch& branch : sensorBranches())
        if (fileName.find(branch.tag) != std::string_view::npos) return &branch;
    return nullptr;
}

const SensorReport* reportForSensor(std::string_view sensor) {
    const SensorBranch* branch = branchNamed(sensor);
    return branch ? branch->report : nullptr;
}

std::string_view sensorName(const SensorBranch& branch) {
    return branch.report->sensor;
}

std::string sensorNameList() {
    std::string names;
    for (const SensorBranch& branch : sensorBranches())
        names.append(names.empty() ? "" : ", ").append(sensorName(branch));
    return names;
}

const SensorBranch* branchNamed(std::string_view name) {
    for (const SensorBranch& branch : sensorBranches())
        if (name == branch.tag || name == sensorName(branch)) return &branch;
    return nullptr;
}

} // namespace xelo
