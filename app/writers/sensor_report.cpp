/*
 * Works out the mask of modes whose lines print one field, from the format's written sections and
 * lines.
 */
#include "writers/sensor_report.h"

namespace xelo {

std::uint8_t modesWriting(const ReportFormat& format, const Field& field) {
    auto carries = [&](LineFields line) { return lineCarries(line, field); };
    std::uint8_t profileKinds = 0;
    // Only kinds with mode lines in a written profile-phase section count, and then only when the
    // kind's analysis line, not its classic line, carries the field.
    for (std::size_t phase = 0; phase < format.modeLineKinds.size(); ++phase)
        if (format.sectionWritten[phase] && isProfilePhase(static_cast<std::uint8_t>(phase)))
            profileKinds |= format.modeLineKinds[phase];
    std::uint8_t modes = 0;
    for (std::uint8_t kind = 0; kind < kModeCount; ++kind)
        if (inModeMask(profileKinds, kind) && carries(format.analysisProfileFields(kind)))
            modes = static_cast<std::uint8_t>(modes | 1u << kind);
    if (carries(format.parkLine)) modes = static_cast<std::uint8_t>(modes | 1u << RW);
    return modes;
}

} // namespace xelo
