/*
 * Renders decoded samples as the tidy CSV report. writeTidyReport and writeCombinedTidyReport
 * follow the same order: comment lines from writeComments and writeQualityComments, one header row
 * from writeHeader, then one row per sample from appendRow. The header and the rows walk the
 * catalogue in the same order, with the same repeats and the same conditional flag and derived
 * columns, so each cell lands under its heading. CarriedColumns precomputes a bitmask of carried
 * catalogue fields for each mode and for the park-like line, and appendRow leaves empty cells for
 * fields that are not carried. All text is built in the one caller-supplied LineBuilder, cleared
 * before each line, and written to the BlockWriter.
 */
#include "writers/tidy_report.h"

#include "framing/bytes.h"
#include "writers/calendar.h"
#include "writers/quality_report_columns.h"
#include "writers/tag_words.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace xelo {
namespace {

// The length of the UTF-8 sequence that starts `text`, or 0 when it starts
// with a control character or a byte that begins no valid sequence.
std::size_t printableSequence(std::string_view text) {
    // Precondition: `text` is not empty, since byte 0 is read unconditionally. The cast to
    // unsigned char makes the range tests below work where char is signed.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char first = byte(0);
    // Only 0x20..0x7E is one printable byte. Controls below 0x20, DEL (0x7F), stray continuation
    // bytes (0x80..0xBF), 0xC0, 0xC1 and 0xF5 and above match no branch below, so they leave
    // length 0.
    if (first >= 0x20 && first < 0x7F) return 1;
    std::size_t length = 0;
    std::uint32_t code = 0, lowest = 0;
    // The lead byte fixes the sequence length and its payload bits. `lowest` is the smallest code
    // point that needs that length, so overlong forms are rejected: E0 80 80 decodes to 0, which
    // is below 0x800.
    if (first >= 0xC2 && first <= 0xDF)
        length = 2, code = first & 0x1Fu, lowest = 0x80;
    else if (first >= 0xE0 && first <= 0xEF)
        length = 3, code = first & 0x0Fu, lowest = 0x800;
    else if (first >= 0xF0 && first <= 0xF4)
        length = 4, code = first & 0x07u, lowest = 0x10000;
    // A sequence cut short by the end of the text is rejected rather than read past the end.
    if (length == 0 || length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        // Every continuation byte must have the form 10xxxxxx. On failure the whole sequence is
        // refused, and the caller replaces only the lead byte and re-examines the next byte on its
        // own.
        if ((byte(k) & 0xC0) != 0x80) return 0;
        code = code << 6 | (byte(k) & 0x3Fu);
    }
    // UTF-16 surrogates are not valid in UTF-8. ED A0 80 decodes to 0xD800 and is rejected, and F4
    // 90 80 80 decodes to 0x110000, which is above the limit.
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    return code < lowest || code > 0x10FFFF || surrogate ? 0 : length;
}

// A name as comment text: valid UTF-8 passes, and every control character
// or byte that is not UTF-8 becomes "?", so that no name can end the line or
// make the file unreadable as UTF-8.
void appendCommentText(LineBuilder& line, std::string_view text) {
    // Each pass consumes at least one byte, so the loop always ends. For example, a lone 0xFF
    // followed by "ab" becomes "?ab".
    while (!text.empty()) {
        const std::size_t length = printableSequence(text);
        line.append(length > 0 ? text.substr(0, length) : std::string_view("?"));
        text.remove_prefix(length > 0 ? length : 1);
    }
}

// The label is appended as given; only `text` is sanitized. The scratch line is cleared first, so
// anything the caller left in it is lost.
void writeComment(BlockWriter& out, LineBuilder& line, std::string_view label,
                  std::string_view text) {
    line.clear();
    line.append("# ");
    line.append(label);
    appendCommentText(line, text);
    line.append('\n');
    out.write(line.view());
}

// "2020-05-15T06:03:20Z": the true date of a time (seconds since 1970),
// before 2000 too, where the classic report's timestamp wraps.
void appendIsoTime(LineBuilder& line, std::uint32_t time) {
    // The time is a 32-bit unsigned count of seconds, and each field after the year is written as
    // two digits.
    const UtcTime c = utcFromUnixSeconds(time);
    line.appendUnsigned(c.year);
    line.append('-');
    line.appendTwoDigits(c.month);
    line.append('-');
    line.appendTwoDigits(c.day);
    line.append('T');
    line.appendTwoDigits(c.hour);
    line.append(':');
    line.appendTwoDigits(c.minute);
    line.append(':');
    line.appendTwoDigits(c.second);
    line.append('Z');
}

// std::to_chars without a format or precision gives the shortest text that reads back to the same
// double, so 43.5 prints as "43.5".
void appendDegrees(LineBuilder& line, double degrees) {
    char digits[32];
    const auto r = std::to_chars(digits, digits + sizeof digits, degrees);
    line.append(std::string_view(digits, static_cast<std::size_t>(r.ptr - digits)));
}

// "# float: F1234" and "# cycle: 42", each when known.
void writeIdentityComments(const DecodedFile& file, LineBuilder& line, BlockWriter& out) {
    // Without an identity neither the float line nor the cycle line is written, and each one is
    // optional on its own.
    if (!file.identity) return;
    if (file.identity->hasFloat()) writeComment(out, line, "float: ", file.identity->floatId);
    if (file.identity->cycle) {
        line.clear();
        line.append("# cycle: ");
        line.appendSigned(*file.identity->cycle);
        line.append('\n');
        out.write(line.view());
    }
}

// The comment lines always come in this order: source, float, cycle, sensor, variant, library,
// program, the UTC note, and then the position when one was given.
void writeComments(const DecodedFile& file, LineBuilder& line, BlockWriter& out) {
    writeComment(out, line, "source: ", file.sourceName);
    writeIdentityComments(file, line, out);
    writeComment(out, line, "sensor: ", file.sensor);
    line.clear();
    line.append("# variant: ");
    // With an empty label the line reads "# variant: FormatCode 1". With a label, the label and ",
    // " come before it.
    if (!file.variant.label.empty()) {
        line.append(file.variant.label);
        line.append(", ");
    }
    line.append("FormatCode ");
    line.appendUnsigned(file.formatCode);
    line.append('\n');
    out.write(line.view());
    writeComment(out, line, "library: ", file.libraryVersion);
    writeComment(out, line, "program: ", file.programVersion);
    out.write("# times are UTC as recorded by the instrument\n");
    if (file.position) {
        line.clear();
        line.append("# position given by the user: latitude ");
        appendDegrees(line, file.position->latitude);
        line.append(" degrees_north, longitude ");
        appendDegrees(line, file.position->longitude);
        line.append(" degrees_east\n");
        out.write(line.view());
    }
}

// The quality and seawater columns of the header: a flag column after its
// field's, `position_qc` after the mode, the derived columns, each with its
// flag, at the end.
void appendQcHeader(LineBuilder& line, const FileQuality& quality, std::size_t column,
                    std::string_view name) {
    // Only fields mapped to a quality variable (a non-negative index) get a flag heading, named by
    // qcName from the field's name.
    if (quality.variableOfField(column) < 0) return;
    line.append(',');
    line.append(qcName(name));
}

// Each present derived column adds two headings, "name (unit)" and then its flag. Both this
// function and appendDerivedCells iterate kDerivedColumns and skip columns with hasDerivedColumn,
// which keeps headings and cells aligned.
void appendDerivedHeader(LineBuilder& line, const FileQuality& quality) {
    for (std::size_t d = 0; d < kDerivedColumns.size(); ++d) {
        if (!quality.hasDerivedColumn(d)) continue;
        line.append(',');
        line.append(kDerivedColumns[d].name);
        line.append(" (");
        line.append(kDerivedColumns[d].unit);
        line.append(')');
        line.append(',');
        line.append(qcName(kDerivedColumns[d].name));
    }
}

// What the flag columns and derived columns mean.
void writeQualityComments(const FileQuality& quality, BlockWriter& out) {
    // The flag legend is always written; the cut-record warning and the derivation note are
    // conditional.
    out.write("# *_qc: real-time quality flags: 0 no QC, 1 good, 2 probably good, 3 probably "
              "bad, 4 bad, 9 missing\n");
    if (const std::string cut = cutRecordText(quality); !cut.empty()) {
        out.write("# warning: ");
        out.write(cut);
        out.write("\n");
    }
    if (quality.derived)
        out.write("# derived with TEOS-10; reference_salinity is Reference Salinity: no "
                  "absolute-salinity anomaly is applied\n");
}

void writeHeader(FieldCatalogue catalogue, const FileQuality& quality, LineBuilder& line,
                 BlockWriter& out) {
    // position_qc appears only when quality.position is set, the same test appendRow uses for its
    // position flag. No newline is written here; the header row is finished by the write after the
    // derived headings.
    out.write(quality.position ? "time,time_qc,phase,mode,position_qc" : "time,time_qc,phase,mode");
    for (std::size_t c = 0; c < catalogue.size(); ++c) {
        const CatalogueField& column = catalogue[c];
        // A repeated field gets one heading per value, suffixed "_1" to "_n". For example, repeat
        // 18 gives particle_count_1 through particle_count_18, while repeat 1 keeps the bare name.
        for (unsigned i = 1; i <= column.field.repeat; ++i) {
            line.clear();
            line.append(',');
            line.append(column.name);
            if (column.field.repeat > 1) {
                line.append('_');
                line.appendUnsigned(i);
            }
            line.append(" (");
            line.append(column.unit);
            line.append(')');
            appendQcHeader(line, quality, c, column.name);
            out.write(line.view());
        }
    }
    // The derived headings, if any, and the newline that ends the header row are written as one
    // final piece.
    line.clear();
    appendDerivedHeader(line, quality);
    line.append('\n');
    out.write(line.view());
}

using ColumnMask = std::uint32_t;
// Slot kModeCount is the one after the per-mode slots, so the mask array needs kModeCount + 1
// entries.
constexpr std::size_t kParkLine = kModeCount; // index of the park-like line's mask

// Which catalogue fields a line carries, as a mask of catalogue indices.
ColumnMask carriedBy(FieldCatalogue catalogue, LineFields line) {
    // Bit c is set when the line holds a field with the same offset and type as catalogue column
    // c. Because the mask has 32 bits, catalogue indices must stay below 32. For example, an LPM
    // line that lacks the head value clears bit 0 and sets bits 1 to 4.
    ColumnMask mask = 0;
    for (std::size_t c = 0; c < catalogue.size(); ++c)
        for (const Field& f : line)
            if (f.offset == catalogue[c].field.offset && f.type == catalogue[c].field.type)
                mask |= ColumnMask{1} << c;
    return mask;
}

// One row: time, phase, mode, then per catalogue column the value, or an
// empty cell where the sample's line does not carry the field or its count
// ends before the column.
void appendFlag(LineBuilder& line, std::uint8_t flag) {
    // Writes a comma and then the flag as a plain number.
    line.append(',');
    line.appendUnsigned(flag);
}

// The derived values of sample `index`, each followed by its flag: empty
// cells where one is NaN.
void appendDerivedCells(LineBuilder& line, const FileQuality& quality, std::size_t index) {
    // quality.values is only read when values were derived; the early return keeps that access out
    // otherwise.
    if (!quality.derived) return; // no values were derived: nothing to read
    const DerivedValues& values = quality.values[index];
    for (std::size_t d = 0; d < kDerivedColumns.size(); ++d) {
        if (!quality.hasDerivedColumn(d)) continue;
        // The column's pointer to member selects which DerivedValues field feeds this cell.
        const double value = values.*kDerivedColumns[d].value;
        line.append(',');
        // A non-finite value leaves the cell empty, but its flag is still written, so the column
        // count does not change.
        if (std::isfinite(value)) line.appendFixed(value, kDerivedColumns[d].decimals);
        appendFlag(line, quality.derivedFlag(d, index));
    }
}

void appendRow(LineBuilder& line, FieldCatalogue catalogue, ColumnMask columns, int phase,
               const std::uint8_t* sample, const FileQuality& quality, std::size_t index) {
    // Byte 0 of a sample is its mode kind, and bytes 1 to 4 hold its time.
    const std::uint8_t kind = sample[0];
    const quality::SampleFlags& flags = quality.flags[index];
    appendIsoTime(line, loadU32(sample + 1));
    appendFlag(line, flags.time);
    line.append(',');
    line.append(phaseWord(static_cast<std::uint8_t>(phase)).view());
    line.append(',');
    line.append(modeWord(kind).view());
    if (quality.position) appendFlag(line, flags.position);
    for (std::size_t c = 0; c < catalogue.size(); ++c) {
        const Field& field = catalogue[c].field;
        // A field the line does not carry gets 0 values, yet still gets `repeat` commas, so every
        // row has the header's width. A count shorter than `repeat` leaves the trailing cells
        // empty: 5 of 18 gives 5 values and then 13 empty cells.
        const unsigned values = (columns >> c & 1u) != 0 ? field.valueCount(sample) : 0;
        for (unsigned i = 0; i < field.repeat; ++i) {
            line.append(',');
            if (i < values)
                appendValue(line, field, sample + field.offset + i * fieldWidth(field.type));
        }
        // The field's flag follows all of its repeated cells, in the same position where
        // writeHeader placed the flag heading.
        if (const int v = quality.variableOfField(c); v >= 0)
            appendFlag(line, quality.flag(static_cast<QcVariable>(v), index));
    }
    // Derived cells come last, as in the header, and then the newline ends the row.
    appendDerivedCells(line, quality, index);
    line.append('\n');
}

// The columns each sample's line carries: per profile kind, and the
// park-like line.
class CarriedColumns {
  public:
    // Builds one mask per mode kind from the analysis fields of its profile line, and one more for
    // the park-like line.
    CarriedColumns(const ReportFormat& format, FieldCatalogue catalogue) {
        for (std::uint8_t kind = 0; kind < kModeCount; ++kind)
            carried_[kind] = carriedBy(catalogue, format.analysisProfileFields(kind));
        carried_[kParkLine] = carriedBy(catalogue, format.parkLine);
    }
    ColumnMask of(int phase, std::uint8_t kind) const {
        // Outside profile phases the park-like line's mask applies, whatever the kind byte says.
        if (!isProfilePhase(static_cast<std::uint8_t>(phase))) return carried_[kParkLine];
        // A kind byte outside the mode range falls back to RW's mask.
        return carried_[kind < kModeCount ? kind : std::size_t{RW}];
    }

  private:
    std::array<ColumnMask, kModeCount + 1> carried_{};
};

} // namespace

SectionCounts writeTidyReport(const DecodedFile& file, LineBuilder& line, BlockWriter& out) {
    // The variant must have a format; it is dereferenced without a check.
    const ReportFormat& format = *file.variant.format;
    const FieldCatalogue catalogue = file.variant.fields;
    FileQuality assessed;
    // Quality is assessed here only when the file brings none, and `quality` then refers to this
    // local, which outlives every use. Passing precomputed flags skips the assessment.
    if (!file.quality) assessed = assessFile(file);
    const FileQuality& quality = file.quality ? *file.quality : assessed;
    writeComments(file, line, out);
    writeQualityComments(quality, out);
    writeHeader(catalogue, quality, line, out);
    const CarriedColumns carried(format, catalogue);

    SectionCounts written{};
    std::size_t index = 0;
    // `index` is each sample's position in the visiting order of forEachReportedSample, and it
    // selects that sample's flags and derived values in `quality`.
    forEachReportedSample(file.area, format,
                          [&](int phase, std::uint32_t, const std::uint8_t* sample) {
                              // The phase number is used directly as the index into the
                              // per-section counts.
                              ++written[static_cast<std::size_t>(phase)];
                              line.clear();
                              appendRow(line, catalogue, carried.of(phase, sample[0]), phase,
                                        sample, quality, index++);
                              out.write(line.view());
                          });
    return written;
}

SectionCounts writeCombinedTidyReport(const AssembledDataset& data, LineBuilder& line,
                                      BlockWriter& out) {
    // Wraps the whole dataset as its own piece source and delegates to the piece-by-piece
    // overload.
    WholeDataset whole(data);
    return writeCombinedTidyReport(data, whole, line, out);
}

SectionCounts writeCombinedTidyReport(const AssembledDataset& head, DatasetPieces& pieces,
                                      LineBuilder& line, BlockWriter& out) {
    // The catalogue and format come from the head alone, so every piece is read with the head's
    // columns.
    const FieldCatalogue catalogue = head.head.variant.fields;
    writeComments(head.head, line, out);
    writeQualityComments(head.quality, out);
    // Each cut record of the head gets its own warning line, after the quality comments.
    for (const std::string& cut : head.head.cutRecords) {
        out.write("# warning: ");
        out.write(cut);
        out.write("\n");
    }
    // "cycle," comes before writeHeader's output, so the cycle heading becomes the first column,
    // matching the cycle cell at the start of each row.
    out.write("cycle,");
    writeHeader(catalogue, head.quality, line, out);
    const CarriedColumns carried(*head.head.variant.format, catalogue);

    SectionCounts written{};
    for (std::size_t p = 0; p < pieces.count(); ++p) {
        const AssembledDataset& data = pieces.piece(p);
        const FileQuality& quality = data.quality;
        // `index` restarts at 0 in each piece, because it reads that piece's own quality, not the
        // head's.
        for (std::size_t index = 0; index < data.samples.size(); ++index) {
            const AssembledSample& sample = data.samples[index];
            ++written[sample.phase];
            line.clear();
            // A sample without a cycle leaves the cycle cell empty; the comma is still written.
            if (sample.cycle) line.appendSigned(*sample.cycle);
            line.append(',');
            appendRow(line, catalogue, carried.of(sample.phase, sample.bytes[0]), sample.phase,
                      sample.bytes, quality, index);
            out.write(line.view());
        }
    }
    return written;
}

} // namespace xelo
