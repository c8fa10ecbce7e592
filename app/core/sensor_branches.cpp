#include "core/sensor_branches.h"

namespace xelo {

std::span<const SensorBranch> sensorBranches() {
    // "ecov2." is tested before "eco.", which is one of its substrings.
    static constexpr SensorBranch kBranches[] = {
        {"sbe41.", kSBE41Entry, &kSBE41Report},
        {"do.", kDOEntry, &kDOReport},
        {"ocr.", kOCREntry, &kOCRReport},
        {"ecov2.", kECOv2Entry, &kECOv2Report},
        {"eco.", kECOEntry, &kECOReport},
        {"crover.", kCROVEREntry, &kCROVERReport},
        {"sbeph.", kSBEPHEntry, &kSBEPHReport},
        {"suna.", kSUNAEntry, &kSUNAReport},
        {"uvp6_lpm.", kUVP6LpmEntry, &kUVP6LpmReport},
        {"uvp6_blk.", kUVP6BlkEntry, &kUVP6BlkReport},
        {"ext_trig.", kExtTrigEntry, &kExtTrigReport},
        {"ramses.", kRAMSESEntry, &kRAMSESReport},
    };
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
