// The file layer in memory (the fuzz target's): a decode through it writes
// the same reports as one through the real file layer, a NetCDF report made
// in memory reads back like one made on disk, and its outputs replace,
// keep and restore their targets as the real ones do.
#include "core/decode_driver.h"
#include "core/memory_file_system.h"
#include "sensor_registry.h"
#include "support/files.h"
#include "support/registry_lists.h"
#include "writers/netcdf_report.h"
#include "xelo_library.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace xelo {
namespace {

// writeNetcdfToMemory takes no file system argument, so it reaches the one under test through this
// pointer; a test must set it before a decode uses that writer, and nothing clears it afterwards.
MemoryFileSystem* gMemory = nullptr;

// Builds the whole NetCDF report as bytes first and stores it under `path` only on success, so a
// failed write leaves `files` unchanged and `error` holds the writer's message.
bool writeNetcdfToMemory(const DecodedFile& file, const std::string& path, std::string& error) {
    std::string bytes;
    if (!writeNetcdfReportToMemory(file, bytes, error)) return false;
    gMemory->files[path] = std::move(bytes);
    return true;
}

std::unique_ptr<ProgramState> stateWithDecoders() {
    auto state = std::make_unique<ProgramState>();
    // The handle points at a static int, so it is not null. The version entry and one entry per
    // sensor listed by XELO_LIBRARY_SENSORS are bound to the decoder functions linked into this
    // test binary.
    static int handle;
    state->library.handle = &handle;
    state->library.entries[kVersionEntry] = reinterpret_cast<void*>(&_vFDecoderVersion);
#define XELO_BIND(Name, tag)                                                                       \
    state->library.entries[k##Name##Entry] = reinterpret_cast<void*>(&_iRERUDODDecodeData##Name);
    XELO_LIBRARY_SENSORS(XELO_BIND)
#undef XELO_BIND
    state->request.programVersion = "memory_file_system_test";
    return state;
}

// ncdump's header of a NetCDF file as sorted lines, without its first line
// (which names the file) and the lines that hold the time of writing. Sorted,
// since a netCDF-4 file made in memory lists its variables by name rather
// than in the order they were defined (every attribute line names its
// variable, so the lines still say which variable has which attributes).
std::vector<std::string> ncdumpHeader(const std::string& path) {
    const test::RunResult r = test::run({XELO_NCDUMP, "-h", path});
    EXPECT_EQ(r.status, 0) << r.err;
    std::istringstream in(r.out);
    std::string line;
    std::vector<std::string> kept;
    // Drops the first line, which names the file, so that a copy under another path still compares
    // equal.
    std::getline(in, line);
    while (std::getline(in, line))
        if (line.find("date_") == std::string::npos && line.find(":history") == std::string::npos)
            kept.push_back(line);
    std::sort(kept.begin(), kept.end());
    return kept;
}

class MemoryDecode : public ::testing::TestWithParam<std::string> {};

TEST_P(MemoryDecode, WritesTheReportsTheRealFileLayerWrites) {
    // For a tag such as "sbe41" this gives "F1234_042_sbe41.hex", and the sample must exist under
    // samples/.
    const std::string name = std::string("F1234_042_") + GetParam() + ".hex";
    const std::string sample = test::sourceDir() + "/samples/" + name;
    ASSERT_TRUE(test::exists(sample));
    const std::string bytes = test::readText(sample);
    const bool netcdf = netcdfAvailable();
    // The bit mask asks for classic and tidy reports, and for NetCDF only when this build can
    // write it, so the test also runs without NetCDF.
    const std::uint8_t formats =
        static_cast<std::uint8_t>(ClassicOutput | TidyOutput | (netcdf ? NetcdfOutput : 0));

    test::TempDir dir;
    test::writeText(dir.file(name), bytes);
    // The decode through the real file layer runs first and serves as the reference for the one in
    // memory.
    auto onDisk = stateWithDecoders();
    onDisk->request.formats = formats;
    onDisk->request.allVariants = true;
    const DecodeOutcome disk = DecodeDataFile(*onDisk, dir.file(name).c_str(), 0);
    ASSERT_TRUE(disk.reportWritten) << disk.message << " " << disk.detail;

    MemoryFileSystem memory;
    gMemory = &memory;
    const std::string path = "/in/memory/" + name;
    memory.files[path] = bytes;
    auto inMemory = stateWithDecoders();
    inMemory->request.formats = formats;
    inMemory->request.allVariants = true;
    // Both the file layer and the NetCDF writer are swapped, so no part of this decode touches the
    // disk.
    inMemory->fileSystem = &memory;
    inMemory->netcdfWriter = writeNetcdfToMemory;
    const DecodeOutcome mem = DecodeDataFile(*inMemory, path.c_str(), 0);
    ASSERT_TRUE(mem.reportWritten) << mem.message << " " << mem.detail;
    EXPECT_EQ(mem.message, disk.message);

    // Dropping "hex" keeps the dot, so "F1234_042_sbe41.hex" gives the stem "F1234_042_sbe41.",
    // and the suffixes "csv" and "tidy.csv" complete it.
    const std::string stem = name.substr(0, name.size() - 3);
    EXPECT_EQ(memory.files.at("/in/memory/" + stem + "csv"),
              test::readText(dir.file(stem + "csv")));
    EXPECT_EQ(memory.files.at("/in/memory/" + stem + "tidy.csv"),
              test::readText(dir.file(stem + "tidy.csv")));
    // The data file and one file per report: no temporary is left.
    EXPECT_EQ(memory.files.size(), netcdf ? 4u : 3u);
    if (!netcdf) return;
    // ncdump reads only from a path, so the bytes made in memory are written to a real file before
    // the headers are compared.
    const std::string copy = dir.file("from_memory.nc");
    test::writeText(copy, memory.files.at("/in/memory/" + stem + "nc"));
    EXPECT_EQ(ncdumpHeader(copy), ncdumpHeader(dir.file(stem + "nc")));
}

// Creates one instance per sensor tag in the library's list.
INSTANTIATE_TEST_SUITE_P(Samples, MemoryDecode, ::testing::ValuesIn(test::librarySensorTags()));

TEST(MemoryFileSystem, ReadsAFileAndRefusesAMissingOne) {
    MemoryFileSystem fs;
    // The explicit length of 3 keeps all three bytes in the string.
    fs.files["/a.hex"] = std::string("\x01\x02\x03", 3);
    FileError error;
    auto input = fs.openForReading("/a.hex", error);
    ASSERT_TRUE(input);
    std::uint8_t buffer[2];
    // Each read returns the count of bytes it copied: 2, then the 1 that is left, then 0 at the
    // end of the file.
    EXPECT_EQ(input->read(buffer, sizeof buffer, error), 2);
    EXPECT_EQ(buffer[1], 2);
    EXPECT_EQ(input->read(buffer, sizeof buffer, error), 1);
    EXPECT_EQ(buffer[0], 3);
    EXPECT_EQ(input->read(buffer, sizeof buffer, error), 0);
    EXPECT_FALSE(fs.openForReading("/b.hex", error));
    EXPECT_EQ(error.code, ENOENT);
}

TEST(MemoryFileSystem, AnOutputDestroyedBeforeItsRenameLeavesNothing) {
    MemoryFileSystem fs;
    fs.files["/r.csv"] = "old";
    FileError error;
    {
        auto out = fs.createReplacement("/r.csv", error);
        ASSERT_TRUE(out);
        ASSERT_TRUE(out->write("new", 3, error));
        // While the output is being written, its bytes live under a temporary path of their own,
        // and the target keeps its old content.
        EXPECT_EQ(fs.files.at(out->temporaryPath()), "new");
        EXPECT_EQ(fs.files.at("/r.csv"), "old");
    }
    // Destroying the output without a commit removed its temporary and left the target as it was.
    EXPECT_EQ(fs.files.size(), 1u);
    EXPECT_EQ(fs.files.at("/r.csv"), "old");
}

TEST(MemoryFileSystem, ACommitReplacesTheTarget) {
    MemoryFileSystem fs;
    fs.files["/r.csv"] = "old";
    FileError error;
    auto out = fs.createReplacement("/r.csv", error);
    // Successive writes append, so "ne" and "w" form "new".
    ASSERT_TRUE(out->write("ne", 2, error) && out->write("w", 1, error));
    ASSERT_TRUE(out->commit(error));
    // After a commit the output refuses further writes.
    EXPECT_FALSE(out->write("x", 1, error));
    out.reset();
    EXPECT_EQ(fs.files.size(), 1u);
    EXPECT_EQ(fs.files.at("/r.csv"), "new");
}

TEST(MemoryFileSystem, AReplacedTargetIsRestoredOrRemoved) {
    MemoryFileSystem fs;
    fs.files["/old.csv"] = "old";
    FileError error;
    auto kept = fs.createReplacement("/old.csv", error);
    auto fresh = fs.createReplacement("/new.csv", error);
    ASSERT_NE(kept->temporaryPath(), fresh->temporaryPath());
    for (auto* out : {kept.get(), fresh.get()}) {
        ASSERT_TRUE(out->write("new", 3, error));
        ASSERT_TRUE(out->close(error));
    }
    const std::string temporaries[] = {kept->temporaryPath(), fresh->temporaryPath()};
    // The steps run in this order: close, sync the temporaries, keep the old targets, replace
    // them, and then restore. The sync takes the two temporary paths together.
    ASSERT_TRUE(fs.syncFiles(temporaries, error));
    ASSERT_TRUE(kept->keepOldTarget(error) && fresh->keepOldTarget(error));
    EXPECT_TRUE(kept->hadOldTarget());
    // Only a target that existed before can be kept, so the new path reports no old target.
    EXPECT_FALSE(fresh->hadOldTarget());
    ASSERT_TRUE(kept->replaceTarget(error) && fresh->replaceTarget(error));
    EXPECT_EQ(fs.files.at("/old.csv"), "new");
    // Replacing moved the temporaries onto their targets, so their paths are gone and a second
    // sync fails with ENOENT.
    EXPECT_FALSE(fs.syncFiles(temporaries, error));
    EXPECT_EQ(error.code, ENOENT);
    // Restoring puts "old" back for the kept target and removes the file that had no earlier
    // target.
    ASSERT_TRUE(kept->restoreOldTarget(error) && fresh->restoreOldTarget(error));
    kept.reset();
    fresh.reset();
    EXPECT_EQ(fs.files.size(), 1u);
    EXPECT_EQ(fs.files.at("/old.csv"), "old");
}

TEST(MemoryFileSystem, AFailedReportReplacesNoneOfTheFilesReports) {
    auto state = stateWithDecoders();
    MemoryFileSystem memory;
    state->fileSystem = &memory;
    state->request.formats = ClassicOutput | TidyOutput | NetcdfOutput;
    // A captureless lambda stands in for the NetCDF writer and always fails with "refused".
    state->netcdfWriter = [](const DecodedFile&, const std::string&, std::string& error) {
        error = "refused";
        return false;
    };
    memory.files["/d/F1234_042_sbe41.hex"] =
        test::readText(test::sourceDir() + "/samples/F1234_042_sbe41.hex");
    // A report from an earlier run is placed beside the data, so the test can see whether the
    // failed decode overwrote it.
    memory.files["/d/F1234_042_sbe41.csv"] = "old";
    const DecodeOutcome outcome = DecodeDataFile(*state, "/d/F1234_042_sbe41.hex", 0);
    EXPECT_FALSE(outcome.reportWritten);
    EXPECT_EQ(outcome.detail, "refused");
    // Only the data file and the old report remain: no classic, tidy or temporary file is left,
    // and the earlier report keeps its content.
    EXPECT_EQ(memory.files.size(), 2u);
    EXPECT_EQ(memory.files.at("/d/F1234_042_sbe41.csv"), "old");
}

} // namespace
} // namespace xelo
