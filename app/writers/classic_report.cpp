#include "writers/classic_report.h"

#include "framing/bytes.h"
#include "framing/tags.h"
#include "writers/calendar.h"

#include <algorithm>
#include <cstring>

namespace xelo {
namespace {

void appendValue(LineBuilder& line, const Field& field, const std::uint8_t* at) {
    switch (field.type) {
    case FieldType::F32:
        line.appendFixed(static_cast<double>(loadF32(at)), field.decimals);
        break;
    case FieldType::F64:
        line.appendFixed(loadF64(at), field.decimals);
        break;
    case FieldType::U8:
        line.appendUnsigned(at[0]);
        break;
    case FieldType::I8:
        line.appendSigned(loadI8(at));
        break;
    case FieldType::U16:
        line.appendUnsigned(loadU16(at));
        break;
    case FieldType::I16:
        line.appendSigned(loadI16(at));
        break;
    case FieldType::U32:
        line.appendUnsigned(loadU32(at));
        break;
    case FieldType::I32:
        line.appendSigned(loadI32(at));
        break;
    }
}

void appendLine(LineBuilder& line, std::string_view text) {
    line.append(text);
    line.append("\r\n");
}

} // namespace

void BlockWriter::write(std::string_view text) {
    if (failed_) return;
    if (text.size() > capacity_ - size_) flush();
    if (text.size() > capacity_) {
        failed_ = !sink_.write(text.data(), text.size());
        return;
    }
    std::memcpy(buffer_ + size_, text.data(), text.size());
    size_ += text.size();
}

bool BlockWriter::finish() {
    flush();
    return !failed_;
}

void BlockWriter::flush() {
    if (!failed_ && size_ > 0) failed_ = !sink_.write(buffer_, size_);
    size_ = 0;
}

std::uint32_t samplesToRead(std::span<const std::uint8_t> area, const ReportFormat& format,
                            int phase) {
    const ResultLayout& layout = format.layout;
    if (area.size() < layout.arrayOffset(phase)) return 0;
    const std::uint32_t inArea =
        static_cast<std::uint32_t>((area.size() - layout.arrayOffset(phase)) / layout.stride);
    return std::min({static_cast<std::uint32_t>(loadU16(area.data() + layout.countOffset(phase))),
                     format.readable[static_cast<std::size_t>(phase)], inArea});
}

SectionCounts writeClassicReport(std::span<const std::uint8_t> area, const ReportFormat& format,
                                 LineBuilder& line, BlockWriter& out) {
    SectionCounts written{};
    for (int phase = 0; phase < kPhaseCount; ++phase) {
        if (!format.sectionWritten[static_cast<std::size_t>(phase)]) continue;
        const std::uint32_t count = samplesToRead(area, format, phase);
        if (count == 0) continue;
        written[static_cast<std::size_t>(phase)] = count;
        line.clear();
        appendLine(line, phaseTagText(static_cast<std::uint8_t>(phase)));
        out.write(line.view());
        const bool profile = isProfilePhase(static_cast<std::uint8_t>(phase));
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
            appendTimestamp(line, loadU32(sample + 1));
            appendFields(line, format.sampleFields(phase, kind), sample);
            out.write(line.view());
        }
    }
    return written;
}

void appendTimestamp(LineBuilder& line, std::uint32_t time) {
    CalendarRecord c{};
    SecondsToCalendar(&c, time - kSeconds1970To2000);
    line.appendSigned(c.yearOffset + 2000);
    line.append('-');
    line.appendTwoDigits(c.month);
    line.append('-');
    line.appendTwoDigits(c.day);
    line.append(' ');
    line.appendTwoDigits(c.hour);
    line.append(':');
    line.appendTwoDigits(c.minute);
    line.append(':');
    line.appendTwoDigits(c.second);
    line.append(',');
}

void appendFields(LineBuilder& line, LineFields fields, const std::uint8_t* sample) {
    bool first = true;
    for (const Field& field : fields) {
        const unsigned n = field.valueCount(sample);
        for (unsigned i = 0; i < n; ++i) {
            if (!first) line.append(',');
            first = false;
            appendValue(line, field, sample + field.offset + i * fieldWidth(field.type));
        }
    }
    line.append("\r\n");
}

} // namespace xelo
