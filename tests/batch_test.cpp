// Reports written as a batch: nothing replaces a target before the batch
// commits, one sync pass and one sync per folder pay for all of them, and a
// failed sync or rename leaves the old reports and no temporary file.
#include "cli/batch.h"
#include "core/report_batch.h"
#include "core/sensor_branches.h"
#include "support/bytes_builder.h"
#include "support/driver_fixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace xelo {
namespace {

using test::Bytes;
using test::readText;
using test::writeFile;
using test::writeText;

// A data file holding one PARK record; kParkReport is the report it decodes to.
const std::vector<std::uint8_t> kPark =
    Bytes(2).tag("[PARK]").u32(1589529600).raw({0x72, 0x17, 0xC1, 0x43, 0x07, 0x87}).vec();
const std::string kParkReport = "[PARK]\r\n2020-05-15 08:00:00,500.20,12.3450,34.567\r\n";
// The text of the reports present before a run. Finding it afterwards shows that the target was
// not replaced.
const std::string kOld = "yesterday's good report\r\n";

class BatchTest : public test::DriverTest {
  protected:
    // A second temporary folder, so the batch spans two folders; dir comes from DriverTest.
    test::TempDir second;
    std::vector<Job> jobs;
    BatchTest() {
        // Three files in two folders, each with yesterday's report.
        for (const std::string& path :
             {dir.file("a_sbe41.hex"), dir.file("b_sbe41.hex"), second.file("c_sbe41.hex")}) {
            writeFile(path, kPark);
            writeText(path.substr(0, path.size() - 3) + "csv", kOld);
            // Each job is a data file path with an empty second member.
            jobs.push_back({path, {}});
        }
    }
    // The report path for a job is its data path with "hex" replaced by "csv".
    std::string report(std::size_t job) const {
        return readText(jobs[job].path.substr(0, jobs[job].path.size() - 3) + "csv");
    }
    // Runs the command line's batch on the jobs; the results in job order.
    std::vector<FileResult> runJobs(BatchSettings settings = {}) {
        std::vector<FileResult> results;
        // The callback checks that results arrive in job order: each index must equal the number
        // of results already collected.
        decodeJobs(*state, jobs, settings, 0, 1, [&](std::size_t job, const FileResult& result) {
            EXPECT_EQ(job, results.size());
            results.push_back(result);
        });
        return results;
    }
    // Any name containing ".tmp" in either folder means a temporary file was left behind.
    void expectNoTemporaryFile() {
        for (const test::TempDir* folder : {&dir, &second})
            for (const std::string& name : test::listDir(folder->path()))
                EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    }
};

TEST_F(BatchTest, TargetsAreReplacedOnlyWhenTheBatchCommits) {
    // Setting request.batch makes each decode queue its report in the batch instead of writing the
    // target.
    ReportBatch batch(files);
    for (const Job& job : jobs) {
        DecodeRequest request;
        request.fileName = job.path.c_str();
        request.batch = &batch;
        const DecodeOutcome outcome = DecodeDataFile(*state, request);
        // reportWritten is already true here, though the targets on disk still hold the old text.
        EXPECT_TRUE(outcome.reportWritten) << outcome.message;
    }
    EXPECT_EQ(batch.size(), 3u);
    for (std::size_t job = 0; job < jobs.size(); ++job)
        EXPECT_EQ(report(job), kOld) << "replaced before the batch committed";
    EXPECT_EQ(files.syncPasses, 0u);

    // commit returns one FileError per queued report, in queue order, with code 0 on success.
    const std::vector<FileError> results = batch.commit();
    ASSERT_EQ(results.size(), 3u);
    for (std::size_t job = 0; job < jobs.size(); ++job) {
        EXPECT_EQ(results[job].code, 0) << results[job].reason();
        EXPECT_EQ(report(job), kParkReport);
    }
    EXPECT_EQ(files.syncPasses, 1u);  // one pass for the three reports
    EXPECT_EQ(files.folderSyncs, 2u); // once per folder
    // The commit empties the batch, so a second commit has nothing to do and returns no results.
    EXPECT_EQ(batch.size(), 0u);
    EXPECT_EQ(batch.commit().size(), 0u);
    expectNoTemporaryFile();
}

TEST_F(BatchTest, AFailedSyncReplacesNothing) {
    // Every sync fails, so no report is renamed into place. With prefix set, each error starts
    // with its data path.
    files.faults.failSync = true;
    BatchSettings settings;
    settings.prefix = true;
    const auto results = runJobs(settings);
    ASSERT_EQ(results.size(), 3u);
    for (std::size_t job = 0; job < jobs.size(); ++job) {
        EXPECT_FALSE(results[job].ok);
        EXPECT_EQ(results[job].out, "");
        const std::string target = jobs[job].path.substr(0, jobs[job].path.size() - 3) + "csv";
        EXPECT_EQ(results[job].err,
                  jobs[job].path + ": Cannot write file \"" + target + "\": Input/output error\n");
        EXPECT_EQ(report(job), kOld);
    }
    // No folder is synced, since nothing was renamed.
    EXPECT_EQ(files.folderSyncs, 0u);
    expectNoTemporaryFile();
}

TEST_F(BatchTest, AFailedRenameFailsThatReportAlone) {
    // Only the rename of b's report fails. The reports of a and c still go through, so one failure
    // does not fail the whole batch.
    files.faults.failRenameOf = "b_sbe41.csv";
    const auto results = runJobs();
    ASSERT_EQ(results.size(), 3u);
    EXPECT_TRUE(results[0].ok);
    EXPECT_EQ(results[0].out,
              "Decoding result\n- Park: 1\nReport: " + dir.file("a_sbe41.csv") + "\n");
    EXPECT_FALSE(results[1].ok);
    EXPECT_EQ(results[1].err,
              "Cannot write file \"" + dir.file("b_sbe41.csv") + "\": Input/output error\n");
    EXPECT_TRUE(results[2].ok);
    EXPECT_EQ(report(0), kParkReport);
    EXPECT_EQ(report(1), kOld);
    EXPECT_EQ(report(2), kParkReport);
    expectNoTemporaryFile();
}

TEST_F(BatchTest, AFileWhoseOtherReportFailsKeepsAllItsOldReports) {
    // The classic report of b is renamed first, then its tidy one fails:
    // the classic one is put back, and the message says so.
    state->request.formats = ClassicOutput | TidyOutput;
    files.faults.failRenameOf = "b_sbe41.tidy.csv";
    const auto results = runJobs();
    ASSERT_EQ(results.size(), 3u);
    EXPECT_TRUE(results[0].ok);
    EXPECT_FALSE(results[1].ok);
    EXPECT_EQ(results[1].out, "");
    EXPECT_EQ(results[1].err, "Cannot write file \"" + dir.file("b_sbe41.tidy.csv") +
                                  "\": Input/output error (the old report \"" +
                                  dir.file("b_sbe41.csv") + "\" is kept)\n");
    EXPECT_TRUE(results[2].ok);
    EXPECT_EQ(report(0), kParkReport);
    EXPECT_EQ(report(1), kOld);
    // The tidy report that failed is not left behind either.
    EXPECT_FALSE(test::exists(dir.file("b_sbe41.tidy.csv")));
    EXPECT_EQ(report(2), kParkReport);
    // Where there was no old report, the new one goes too.
    std::remove(dir.file("b_sbe41.csv").c_str());
    const auto fresh = runJobs();
    EXPECT_FALSE(fresh[1].ok);
    // With nothing kept, the error loses its "(the old report ... is kept)" ending.
    EXPECT_EQ(fresh[1].err,
              "Cannot write file \"" + dir.file("b_sbe41.tidy.csv") + "\": Input/output error\n");
    EXPECT_FALSE(test::exists(dir.file("b_sbe41.csv")));
    expectNoTemporaryFile();
}

TEST_F(BatchTest, AFolderThatCannotBeSyncedFailsItsReports) {
    // The renames are made, but nothing says they are on disk: not a success.
    files.faults.failFolderSync = true;
    // The renames go through, but every result still fails with an input/output error.
    const auto results = runJobs();
    for (const FileResult& result : results) {
        EXPECT_FALSE(result.ok);
        EXPECT_NE(result.err.find(": Input/output error"), std::string::npos) << result.err;
    }
    expectNoTemporaryFile();
}

TEST_F(BatchTest, ABatchCommitsWhenFullAndAtTheEnd) {
    // In memory: a thousand reports synced to a disk would only time the disk.
    const test::TempDir many(test::exists("/dev/shm") ? "/dev/shm" : "/tmp");
    jobs.clear();
    // kCapacity + 5 jobs fill one batch, which commits when full. The last five are committed at
    // the end, which gives two sync passes.
    for (std::size_t i = 0; i < ReportBatch::kCapacity + 5; ++i) {
        jobs.push_back(
            {many.file(std::string("n").append(std::to_string(i)).append("_sbe41.hex")), {}});
        writeFile(jobs.back().path, kPark);
    }
    const auto results = runJobs();
    ASSERT_EQ(results.size(), jobs.size());
    EXPECT_TRUE(std::all_of(results.begin(), results.end(), [](auto& r) { return r.ok; }));
    EXPECT_EQ(files.syncPasses, 2u);
    EXPECT_EQ(readText(many.file("n1028_sbe41.csv")), kParkReport);
    // Each job leaves exactly its data file and its report, and nothing else.
    EXPECT_EQ(test::listDir(many.path()).size(), 2 * jobs.size()); // no temporary left
}

// Builds an error outcome from a message and an optional detail, which the command line prints as
// "message: detail".
DecodeOutcome failure(std::string message, std::string detail = {}) {
    DecodeOutcome outcome;
    outcome.kind = MessageKind::Error;
    outcome.message = std::move(message);
    outcome.detail = std::move(detail);
    return outcome;
}

// An unknown-sensor error; why chooses which hint the command line adds after the detail.
DecodeOutcome unknown(UnknownSensor why, std::string detail) {
    DecodeOutcome outcome = failure("Unknown sensor type", std::move(detail));
    outcome.unknownSensor = why;
    return outcome;
}

TEST_F(BatchTest, WhatTheCommandLinePrintsForEachOutcome) {
    const Job job{"ro/x_sbe41.hex", {}};
    DecodeOutcome refused;
    // setWriteFailure marks the outcome as a refused write, which is what brings the "-o DIR"
    // hint.
    setWriteFailure(refused, "ro/x_sbe41.csv", FileError{EACCES});
    EXPECT_TRUE(refused.writeRefused);
    const struct {
        DecodeOutcome outcome;
        BatchSettings settings;
        std::string err;
    } cases[] = {
        {refused,
         {},
         "Cannot write file \"ro/x_sbe41.csv\": Permission denied (use -o DIR to "
         "write the reports elsewhere)\n"},
        {refused,
         {.outputFolderGiven = true},
         "Cannot write file \"ro/x_sbe41.csv\": Permission denied\n"},
        {refused,
         {.prefix = true},
         "ro/x_sbe41.hex: Cannot write file \"ro/x_sbe41.csv\": Permission denied (use -o DIR "
         "to write the reports elsewhere)\n"},
        {failure("File open error", "No such file or directory"),
         {},
         "File open error: No such file or directory\n"},
        {failure("Unknown sensor type"), {}, "Unknown sensor type\n"},
        {unknown(UnknownSensor::NoTag, "no tag"),
         {.outputFolderGiven = true},
         "Unknown sensor type: no tag (use --sensor TAG to decode it as that sensor; "
         "--list-sensors prints the tags)\n"},
        {unknown(UnknownSensor::VariantRefused, "refused"),
         {.prefix = true},
         "ro/x_sbe41.hex: Unknown sensor type: refused (use --all-variants to decode it)\n"},
        {refused, {.quiet = true}, ""},
    };
    // Across the cases: the "-o DIR" hint is dropped once an output folder is given, prefix puts
    // the data path first, an unknown sensor's hint depends on its reason, and quiet prints no
    // error at all.
    for (const auto& c : cases) {
        const FileResult result = describeOutcome(job, c.outcome, c.settings);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.err);
    }
    DecodeOutcome empty;
    empty.kind = MessageKind::Information;
    empty.message = "The file is empty !";
    empty.reportWritten = true;
    empty.reports = {"x.csv"};
    BatchSettings prefixed;
    prefixed.prefix = true;
    // An Information outcome with a written report counts as a success. With prefix set, each
    // output line, the message and the report alike, starts with the data path.
    const FileResult written = describeOutcome(job, empty, prefixed);
    EXPECT_TRUE(written.ok);
    EXPECT_EQ(written.out, "ro/x_sbe41.hex: The file is empty !\nro/x_sbe41.hex: Report: x.csv\n");
    // A job that carries its own text prints that text as its error, whatever the outcome.
    EXPECT_EQ(describeOutcome({"y.hex", "Not decoded: a clash"}, empty, {}).err,
              "Not decoded: a clash\n");
}

TEST_F(BatchTest, RunBatchExitsWithOneAndSaysWhyWhenTheSyncFails) {
    files.faults.failSync = true;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // runBatch prints the results itself, so its stdout and stderr are captured here.
    const int status = runBatch(*state, jobs, BatchSettings{});
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    // The batch exits with status 1, prints nothing on stdout, and its error names the first
    // report.
    EXPECT_EQ(status, 1);
    EXPECT_EQ(out, "");
    EXPECT_NE(err.find("Cannot write file \"" + dir.file("a_sbe41.csv") + "\": Input/output error"),
              std::string::npos)
        << err;
    EXPECT_EQ(report(0), kOld);
    // With the faults cleared, the same jobs succeed and the batch exits with status 0.
    files.faults = {};
    testing::internal::CaptureStdout();
    EXPECT_EQ(runBatch(*state, jobs, BatchSettings{}), 0);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Report: "), std::string::npos);
    EXPECT_EQ(report(2), kParkReport);
}

} // namespace
} // namespace xelo
