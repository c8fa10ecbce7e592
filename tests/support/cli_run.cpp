/*
 * Runs the xelo-decode binary on a data file saved in a fresh temporary folder, then collects its
 * output and report. decodeWithCli takes the report name from the file name, and
 * expectCorruptedAnswer checks a failed run through it.
 */
#include "support/cli_run.h"

#include <gtest/gtest.h>

namespace xelo::test {

CliRun decodeWithCli(const std::string& fileName, const std::vector<std::uint8_t>& bytes,
                     const std::string& existingCsv) {
    TempDir dir;
    writeFile(dir.file(fileName), bytes);
    // Swaps the last three characters for "csv", so "a.msg" reports to "a.csv".
    const std::string report = dir.file(fileName.substr(0, fileName.size() - 3) + "csv");
    if (!existingCsv.empty()) writeText(report, existingCsv);
    CliRun result;
    result.run = run({binDir() + "/xelo-decode", fileName}, dir.path());
    if (exists(report)) result.csv = readText(report);
    // A written report is named on the last line; the rest is the summary.
    const std::string named = "Report: " + fileName.substr(0, fileName.size() - 3) + "csv\n";
    const bool hasName = result.run.out.ends_with(named);
    // The report line must appear exactly when the exit status is 0.
    EXPECT_EQ(hasName, result.run.status == 0) << result.run.out;
    if (hasName) result.run.out.resize(result.run.out.size() - named.size());
    return result;
}

void expectCorruptedAnswer(const std::string& fileName, const std::vector<std::uint8_t>& bytes,
                           const std::string& existingCsv) {
    const CliRun result = decodeWithCli(fileName, bytes, existingCsv);
    EXPECT_EQ(result.run.status, 1);
    EXPECT_EQ(result.run.out, "");
    EXPECT_EQ(result.run.err, "The file is corrupted\n");
    // A report present before the run must be left unchanged, and none may be created otherwise.
    EXPECT_EQ(result.csv.has_value(), !existingCsv.empty());
    EXPECT_EQ(result.csv.value_or(""), existingCsv);
}

} // namespace xelo::test
