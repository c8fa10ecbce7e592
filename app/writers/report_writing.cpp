/*
 * Turns the samples of a result area into report text. appendFields prints one data line from a
 * format's fields, appendValue and fieldNumber read a field's bytes by its type, and
 * TimestampWriter prints the time prefix of a line. samplesToRead and the count functions decide
 * how many samples of each section are read, and BlockWriter gathers the text in a fixed buffer
 * before passing it to its sink.
 */
#include "writers/report_writing.h"

#include "framing/bytes.h"
#include "writers/calendar.h"

#include <algorithm>
#include <cstring>

namespace xelo {

// Floats are printed with the field's decimals, integers in full.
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

// Uses the same loads as appendValue, but returns a number instead of text.
double fieldNumber(FieldType type, const std::uint8_t* at) {
    switch (type) {
    case FieldType::F32:
        return static_cast<double>(loadF32(at));
    case FieldType::F64:
        return loadF64(at);
    case FieldType::U8:
        return at[0];
    case FieldType::I8:
        return loadI8(at);
    case FieldType::U16:
        return loadU16(at);
    case FieldType::I16:
        return loadI16(at);
    case FieldType::U32:
        return loadU32(at);
    case FieldType::I32:
        return loadI32(at);
    }
    return 0;
}

namespace {

// Two decimal digits of a value below 100.
void putTwoDigits(char* p, unsigned value) {
    // The two characters are written in place, with no terminator.
    p[0] = static_cast<char>('0' + value / 10u);
    p[1] = static_cast<char>('0' + value % 10u);
}

} // namespace

void BlockWriter::write(std::string_view text) {
    if (failed_) return;
    // Text that would overrun the free space flushes the buffer first, which keeps the output in
    // order. Text longer than the whole buffer then goes straight to the sink. After any failed
    // write, all later text is dropped.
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
    // The buffer is emptied even after a failure, so write never copies past its end.
    if (!failed_ && size_ > 0) failed_ = !sink_.write(buffer_, size_);
    size_ = 0;
}

// Capped at the layout, whatever the area's count says (by design, see
// docs/decisions.md#d7).
std::uint32_t samplesToRead(std::span<const std::uint8_t> area, const ReportFormat& format,
                            int phase) {
    const ResultLayout& layout = format.layout;
    // An area too short to reach the section's array gives no samples.
    if (area.size() < layout.arrayOffset(phase)) return 0;
    // Only whole samples count; for example, 1000 bytes with the array at 200 and a stride of 32
    // hold 25.
    const std::uint32_t inArea =
        static_cast<std::uint32_t>((area.size() - layout.arrayOffset(phase)) / layout.stride);
    // Takes the smallest of three limits: the u16 count stored at the section's count offset, the
    // format's readable limit, and what the area holds.
    return std::min({static_cast<std::uint32_t>(loadU16(area.data() + layout.countOffset(phase))),
                     format.readable[static_cast<std::size_t>(phase)], inArea});
}

SectionCounts reportedCounts(std::span<const std::uint8_t> area, const ReportFormat& format) {
    SectionCounts counts{};
    // Sections the format does not write stay at zero.
    for (int phase = 0; phase < kPhaseCount; ++phase)
        if (format.sectionWritten[static_cast<std::size_t>(phase)])
            counts[static_cast<std::size_t>(phase)] = samplesToRead(area, format, phase);
    return counts;
}

std::size_t reportedSampleCount(std::span<const std::uint8_t> area, const ReportFormat& format) {
    std::size_t total = 0;
    for (const std::uint32_t count : reportedCounts(area, format))
        total += count;
    return total;
}

void TimestampWriter::append(LineBuilder& line, std::uint32_t time) {
    // Times are counted from 2000 for the calendar. The date text is rebuilt only when the day
    // changes, so samples taken on the same day reuse it.
    const std::uint32_t seconds = time - kSeconds1970To2000;
    const std::uint32_t day = seconds / 86400u;
    if (day != day_) {
        CalendarRecord c{};
        SecondsToCalendar(&c, day * 86400u);
        const unsigned year = c.yearOffset + 2000u; // 2000 to 2136
        // The year is written as two pairs, so 2036 gives "20" then "36".
        putTwoDigits(date_, year / 100u);
        putTwoDigits(date_ + 2, year % 100u);
        date_[4] = '-';
        putTwoDigits(date_ + 5, c.month);
        date_[7] = '-';
        putTwoDigits(date_ + 8, c.day);
        date_[10] = ' ';
        day_ = day;
    }
    // The clock is taken from the seconds into the day: 45296 gives 12:34:56.
    const std::uint32_t s = seconds % 86400u;
    char text[sizeof date_ + 9];
    std::memcpy(text, date_, sizeof date_);
    char* clock = text + sizeof date_;
    putTwoDigits(clock, s / 3600u);
    clock[2] = ':';
    putTwoDigits(clock + 3, s / 60u % 60u);
    clock[5] = ':';
    putTwoDigits(clock + 6, s % 60u);
    clock[8] = ',';
    line.append(std::string_view(text, sizeof text));
}

// A fresh writer has no cached day, so each call builds the date again.
void appendTimestamp(LineBuilder& line, std::uint32_t time) {
    TimestampWriter().append(line, time);
}

// Values are separated by commas across fields and their repeats. A counted field prints only as
// many values as its count, which may be none, and every line ends in CR LF.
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
