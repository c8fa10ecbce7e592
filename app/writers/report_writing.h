// What every report format writes with: the sink that takes rendered text,
// the block writer that collects lines for it, the samples a format reads,
// the timestamp prefix and the value text of a field as the reports print
// them. The line builder itself is in text.h.
#pragma once

#include "writers/report_format.h"
#include "writers/text.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace xelo {

// Where rendered text goes: a file, a string.
class TextSink {
  public:
    virtual ~TextSink() = default;
    virtual bool write(const char* bytes, std::size_t size) = 0;
};

// Text collected in a caller's buffer and handed to the sink in large blocks.
class BlockWriter {
  public:
    BlockWriter(TextSink& sink, char* buffer, std::size_t capacity)
        : sink_(sink), buffer_(buffer), capacity_(capacity) {}
    void write(std::string_view text);
    // Hands over what is left; false when any write failed.
    bool finish();

  private:
    void flush();
    TextSink& sink_;
    char* buffer_;
    std::size_t capacity_;
    std::size_t size_ = 0;
    bool failed_ = false;
};

// Samples written per phase section.
using SectionCounts = std::array<std::uint32_t, 6>;

// The number of samples of `phase` that a report reads: the area's count,
// never more than the format reads of the section nor than `area` holds.
std::uint32_t samplesToRead(std::span<const std::uint8_t> area, const ReportFormat& format,
                            int phase);

// Calls visit(phase, index, sample) for every sample that a report of
// `format` holds: the sections the format writes, in phase order, each in
// slot order as far as samplesToRead reaches.
template <class Visit>
void forEachReportedSample(std::span<const std::uint8_t> area, const ReportFormat& format,
                           Visit&& visit) {
    for (int phase = 0; phase < kPhaseCount; ++phase) {
        if (!format.sectionWritten[static_cast<std::size_t>(phase)]) continue;
        const std::uint32_t count = samplesToRead(area, format, phase);
        for (std::uint32_t i = 0; i < count; ++i)
            visit(phase, i, area.data() + format.layout.sampleOffset(phase, i));
    }
}

// The samples per section that a report of `format` holds.
SectionCounts reportedCounts(std::span<const std::uint8_t> area, const ReportFormat& format);
// Their sum.
std::size_t reportedSampleCount(std::span<const std::uint8_t> area, const ReportFormat& format);

// The timestamp prefix "yyyy-mm-dd hh:mm:ss," of record times. The date text
// is kept from one record to the next, since it rarely changes.
class TimestampWriter {
  public:
    void append(LineBuilder& line, std::uint32_t time);

  private:
    std::uint32_t day_ = 0xFFFFFFFFu; // none yet
    char date_[11] = {};              // "yyyy-mm-dd "
};

// Appends the timestamp prefix of one record time.
void appendTimestamp(LineBuilder& line, std::uint32_t time);
// Appends one value of `field`, found at `at`, as the classic report prints it.
// The value of a field of `type` stored little-endian at `at`, as a double
// (exact for every integer type of the layouts).
double fieldNumber(FieldType type, const std::uint8_t* at);

void appendValue(LineBuilder& line, const Field& field, const std::uint8_t* at);
// Appends the data text of one sample (fields and CR LF).
void appendFields(LineBuilder& line, LineFields fields, const std::uint8_t* sample);

} // namespace xelo
