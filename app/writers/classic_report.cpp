/*
 * For each phase the format writes that has samples, writes a section tag line and then one line
 * per sample. A sample's line holds a mode line where a profile sample's kind differs from the one
 * before and the phase's mask names it, then the timestamp prefix, then the fields of that phase
 * and kind. The returned counts are the samples written per phase, zero where a section was
 * skipped.
 */
#include "writers/classic_report.h"

#include "framing/bytes.h"
#include "framing/tags.h"

#include <string_view>

namespace xelo {
namespace {

void appendLine(LineBuilder& line, std::string_view text) {
    line.append(text);
    line.append("\r\n");
}

} // namespace

SectionCounts writeClassicReport(std::span<const std::uint8_t> area, const ReportFormat& format,
                                 LineBuilder& line, BlockWriter& out) {
    SectionCounts written{};
    TimestampWriter timestamps;
    for (int phase = 0; phase < kPhaseCount; ++phase) {
        if (!format.sectionWritten[static_cast<std::size_t>(phase)]) continue;
        const std::uint32_t count = samplesToRead(area, format, phase);
        if (count == 0) continue;
        written[static_cast<std::size_t>(phase)] = count;
        line.clear();
        appendLine(line, phaseTagText(static_cast<std::uint8_t>(phase)));
        out.write(line.view());
        const bool profile = isProfilePhase(static_cast<std::uint8_t>(phase));
        // Starting at 255 makes the first sample of a profile section count as a change of kind,
        // unless its kind is 255.
        unsigned previousKind = 255;
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint8_t* sample = area.data() + format.layout.sampleOffset(phase, i);
            const std::uint8_t kind = sample[0];
            line.clear();
            if (profile && kind != previousKind) {
                if (inModeMask(format.modeLineKinds[static_cast<std::size_t>(phase)], kind))
                    appendLine(line, modeTagText(kind));
                previousKind = kind;
            }
            timestamps.append(line, loadU32(sample + 1));
            appendFields(line, format.sampleFields(phase, kind), sample);
            out.write(line.view());
        }
    }
    return written;
}

} // namespace xelo
