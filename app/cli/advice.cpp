/*
 * Turns failures and typing mistakes into hints that name command-line options. outcomeAdvice
 * picks one hint from the outcome. editDistance counts edits, with a swap of neighbours counting
 * as one, using three rolling rows. closestName uses editDistance to guess the option a mistyped
 * name meant. skippedFilesText sums up the files a folder did not decode.
 */
#include "cli/advice.h"

#include <algorithm>
#include <vector>

namespace xelo {

std::string outcomeAdvice(const DecodeOutcome& outcome, bool outputFolderGiven) {
    switch (outcome.unknownSensor) {
    case UnknownSensor::NoTag:
        return " (use --sensor TAG to decode it as that sensor; --list-sensors prints the tags)";
    case UnknownSensor::VariantRefused:
        return " (use --all-variants to decode it)";
    case UnknownSensor::No:
        break;
    }
    // When the user already chose an output folder with -o, a refused write gets no hint.
    if (outcome.writeRefused && !outputFolderGiven)
        return " (use -o DIR to write the reports elsewhere)";
    return {};
}

std::size_t editDistance(std::string_view a, std::string_view b) {
    // Three rows of the optimal-string-alignment table: two back for a swap.
    std::vector<std::size_t> before(b.size() + 1), previous(b.size() + 1), row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        previous[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
            // The cost of a deletion, an insertion, or a match or substitution, taken from the row
            // above and this row.
            row[j] = std::min({previous[j] + 1, row[j - 1] + 1, previous[j - 1] + change});
            // A swap of two neighbours costs one edit from two rows back: "ab" to "ba" gives 1
            // rather than 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                row[j] = std::min(row[j], before[j - 2] + 1);
        }
        // The rows rotate so that previous holds the row just built; for an empty a, the result is
        // the first row, b.size().
        std::swap(before, previous);
        std::swap(previous, row);
    }
    return previous[b.size()];
}

std::string_view closestName(std::string_view typed, std::span<const std::string_view> names) {
    if (typed.empty()) return {};
    // The only name that begins with what was typed ("--out").
    std::string_view begun;
    std::size_t begunCount = 0;
    for (std::string_view name : names)
        if (name.size() > typed.size() && name.starts_with(typed)) {
            begun = name;
            ++begunCount;
        }
    // A prefix wins only when at least two characters were typed and exactly one longer name
    // begins with them: "--o" gives "--out" when no other name starts that way.
    if (typed.size() >= 2 && begunCount == 1) return begun;
    // Else the nearest, when it is near for the length typed and no other
    // name is as near.
    const std::size_t allowed =
        std::min<std::size_t>(3, std::max<std::size_t>(1, typed.size() / 3));
    std::string_view best;
    std::size_t bestDistance = allowed + 1;
    bool tie = false;
    for (std::string_view name : names) {
        const std::size_t distance = editDistance(typed, name);
        if (distance < bestDistance) {
            best = name;
            bestDistance = distance;
            tie = false;
        } else if (distance == bestDistance) {
            tie = true;
        }
    }
    return bestDistance <= allowed && !tie ? best : std::string_view();
}

std::string skippedFilesText(const SkippedFiles& skipped) {
    const std::size_t count = skipped.names.size();
    if (count == 0) return {};
    constexpr std::size_t kNamesShown = 3;
    std::string names;
    for (std::size_t i = 0; i < std::min(count, kNamesShown); ++i)
        names.append(i ? ", " : "").append(skipped.names[i]);
    // At most three names are listed: five skipped files give "a, b, c and 2 more".
    if (count > kNamesShown) names += " and " + std::to_string(count - kNamesShown) + " more";
    return count == 1 ? "1 *.hex file was skipped: its name carries no sensor tag (" + names +
                            "; use --sensor TAG to decode it as that sensor)"
                      : std::to_string(count) +
                            " *.hex files were skipped: their names carry no sensor tag (" + names +
                            "; use --sensor TAG to decode them as that sensor)";
}

} // namespace xelo
