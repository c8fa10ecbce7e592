/*
 * Renders a sensor report's catalogue as plain text: per variant, a heading with the sensor, its
 * label and whether only --all-variants writes it, then an aligned table of each field's column,
 * unit, long name and modes, with a blank line between variants.
 */
#include "writers/catalogue_table.h"

#include "writers/tag_words.h"

#include <algorithm>
#include <array>
#include <vector>

namespace xelo {
namespace {

using Row = std::array<std::string, 4>;

std::string columnText(const CatalogueField& field) {
    std::string text(field.name);
    // A repeated field shows as a range: name t with repeat 3 gives t_1..t_3.
    if (field.field.repeat > 1)
        text += "_1.." + std::string(field.name) + "_" + std::to_string(field.field.repeat);
    return text;
}

std::string modesText(std::uint8_t modes) {
    std::string text;
    for (std::uint8_t mode = 0; mode < kModeCount; ++mode) {
        // Modes appear in ascending order, space separated; an empty mask leaves the cell empty.
        if (!inModeMask(modes, mode)) continue;
        if (!text.empty()) text += ' ';
        text += modeWord(mode).view();
    }
    return text;
}

void appendTable(std::string& out, const std::vector<Row>& rows) {
    std::array<std::size_t, 4> width{};
    for (const Row& row : rows)
        for (std::size_t c = 0; c < row.size(); ++c)
            width[c] = std::max(width[c], row[c].size());
    for (const Row& row : rows) {
        std::string line;
        for (std::size_t c = 0; c < row.size(); ++c) {
            line += row[c];
            // Each column but the last is padded to its widest cell plus two spaces: width 6 and
            // cell unit give 4 spaces.
            if (c + 1 < row.size()) line.append(width[c] - row[c].size() + 2, ' ');
        }
        out += line + "\n";
    }
}

} // namespace

std::string catalogueTable(const SensorReport& report) {
    std::string out;
    for (const ReportVariant& variant : report.variants) {
        if (!out.empty()) out += "\n";
        out += report.sensor;
        if (!variant.label.empty()) out += ", " + std::string(variant.label);
        if (!variant.classic) out += " (written only with --all-variants)";
        out += "\n";
        std::vector<Row> rows = {{"column", "unit", "long name", "modes"}};
        for (const CatalogueField& field : variant.fields)
            rows.push_back({columnText(field), std::string(field.unit), std::string(field.longName),
                            modesText(modesWriting(*variant.format, field.field))});
        appendTable(out, rows);
    }
    return out;
}

} // namespace xelo
