// What a sensor's writer makes of a decoder's result code: the codes written
// as a report, with the format of each, the codes answered "Unknown sensor
// type", and the message for every other code.
#pragma once

#include "writers/report_format.h"
#include "writers/text.h"
#include "xelo_result_codes.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace xelo {

// A code written as a report with `format`. Checked when compiled: every
// field lies inside the sample, and no line can outgrow the line builder.
struct AcceptedCode {
    consteval AcceptedCode(std::int32_t code_, const ReportFormat* format_)
        : code(code_), format(format_) {
        if (!fieldsInsideSample(*format)) throw "a field of this format lies outside its sample";
        if (longestLine(*format) > LineBuilder::kCapacity)
            throw "a line of this format can outgrow LineBuilder::kCapacity";
    }
    std::int32_t code;
    const ReportFormat* format;
};

struct SensorReport {
    std::span<const AcceptedCode> accepted;
    std::span<const std::int32_t> unknownSensorCodes; // answered "Unknown sensor type"
    // The error for any other code.
    std::string_view (*failureMessage)(std::int32_t code);

    // The format written for `code`; null when the code gives no report.
    const ReportFormat* formatFor(std::int32_t code) const {
        for (const AcceptedCode& a : accepted)
            if (a.code == code) return a.format;
        return nullptr;
    }
};

// The common failure answer of the writers.
std::string_view fileCorrupted(std::int32_t code);

extern const SensorReport kSBE41Report;
extern const SensorReport kDOReport;
extern const SensorReport kCROVERReport;
extern const SensorReport kSBEPHReport;
extern const SensorReport kSUNAReport;
extern const SensorReport kUVP6LpmReport;
extern const SensorReport kUVP6BlkReport;
extern const SensorReport kExtTrigReport;
extern const SensorReport kRAMSESReport;
extern const SensorReport kOCRReport;
extern const SensorReport kECOReport;
extern const SensorReport kECOv2Report;

} // namespace xelo
