// Float and cycle identity from file names, and the combined reports of
// several files written all-or-nothing through the file layer.
#include "core/combined_reports.h"
#include "floats/float_assembly.h"
#include "floats/identity.h"
#include "support/bytes_builder.h"
#include "support/cli_run.h"
#include "support/driver_fixture.h"
#include "writers/netcdf_report.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

namespace xelo::test {
namespace {

// One name and the identity it must give; a null floatId means no identity, and then the cycle is
// not compared.
struct NameCase {
    const char* name;
    const char* floatId; // null: no identity
    std::int32_t cycle;
};

// Names read <float>_<cycle>_<tag>.hex: the float id has letters, digits, '-' and '.', and the
// cycle runs from 0 to 2147483647 with leading zeros allowed ("042" is 42). One past that maximum,
// a sign, an empty part, a space, a leading '.', or anything after .hex leaves the name without
// identity.
TEST(FloatIdentity, TheDefaultPatternOfNames) {
    const NameCase cases[] = {
        {"F1234_042_sbe41.hex", "F1234", 42},
        {"F1234_042_uvp6_lpm.hex", "F1234", 42},
        {"6901234_000_do.hex", "6901234", 0},
        {"wmo-69.01_7_eco.hex", "wmo-69.01", 7},
        {"F1234_2147483647_do.hex", "F1234", 2147483647},
        {"x_sbe41.hex", nullptr, 0},
        {"sbe41.hex", nullptr, 0},
        {"F1234_04a_sbe41.hex", nullptr, 0},
        {"F1234__sbe41.hex", nullptr, 0},
        {"_042_sbe41.hex", nullptr, 0},
        {"F1234_042_.hex", nullptr, 0},
        {".F_042_sbe41.hex", nullptr, 0},
        {"F 1_042_sbe41.hex", nullptr, 0},
        {"F1234_-42_sbe41.hex", nullptr, 0},
        {"F1234_2147483648_sbe41.hex", nullptr, 0},
        {"F1234_042_sbe41.hex.old", nullptr, 0},
        // The tag holds '_' only when a sensor's does.
        {"F1_5_ext_trig.hex", "F1", 5},
        {"F1_5_cast.hex", "F1", 5},
        {"F1_5_7_sbe41.hex", nullptr, 0},
        {"F1_5_sbe41_old.hex", nullptr, 0},
        {"F1_5_uvp6_lpm_2.hex", nullptr, 0},
    };
    // Names without identity are checked only through known(); their expected cycle of 0 plays no
    // part.
    for (const NameCase& c : cases) {
        const FloatIdentity identity = identityFromName(c.name);
        if (!c.floatId) {
            EXPECT_FALSE(identity.known()) << c.name;
            continue;
        }
        EXPECT_EQ(identity.floatId, c.floatId) << c.name;
        ASSERT_TRUE(identity.cycle) << c.name;
        EXPECT_EQ(*identity.cycle, c.cycle) << c.name;
    }
}

// An empty reason means the name does give an identity; each other reason names the part at fault
// and quotes it.
TEST(FloatIdentity, ANameWithoutIdentitySaysWhy) {
    const struct {
        const char* name;
        const char* why;
    } cases[] = {
        {"F1_5_sbe41.hex", ""},
        {"F1_5_uvp6_lpm.hex", ""},
        {"F1_5_7_sbe41.hex", "\"7_sbe41\" after the cycle is not one tag"},
        {"F1_5_sbe41.bin", "it does not end in .hex"},
        {"F1_sbe41.hex", "it has no <float>_<cycle>_ before its tag"},
        {"F1_5_.hex", "it has no tag after the cycle"},
        {"F 1_5_sbe41.hex", "\"F 1\" is no float id: a float id has only letters, digits, '-' "
                            "and '.' (it becomes part of file names)"},
        {"F1_x5_sbe41.hex", "a cycle number is a whole number from 0 to 2147483647, not 'x5'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(whyNoIdentity(c.name), c.why) << c.name;
}

// Each part the user gives replaces only that part: a float id alone keeps the cycle 42 read from
// the name, and a cycle on a name without identity still gives no float.
TEST(FloatIdentity, WhatTheUserGivesReplacesEachPart) {
    const FloatIdentity both = identityFor("F1234_042_sbe41.hex", {"WMO9", 7});
    EXPECT_EQ(both.floatId, "WMO9");
    EXPECT_EQ(both.cycle, 7);
    const FloatIdentity floatOnly = identityFor("F1234_042_sbe41.hex", {"WMO9", std::nullopt});
    EXPECT_EQ(floatOnly.cycle, 42);
    const FloatIdentity onAPlainName = identityFor("cast_sbe41.hex", {std::nullopt, 3});
    EXPECT_FALSE(onAPlainName.hasFloat());
    EXPECT_EQ(onAPlainName.cycle, 3);
}

// Float ids refuse an empty string, a leading '.', either kind of slash, '_' and spaces, and may
// hold at most 64 characters. Cycles refuse any sign, stray characters before or after the digits,
// and 2147483648, while "007" reads as 7.
TEST(FloatIdentity, FloatIdsAndCycleNumbersTheUserGives) {
    std::string error;
    for (const char* bad : {"", ".hidden", "a/b", "a_b", "a b", "a\\b"})
        EXPECT_FALSE(validFloatId(bad, error)) << bad;
    EXPECT_FALSE(validFloatId(std::string(65, 'F'), error));
    EXPECT_TRUE(validFloatId(std::string(64, 'F'), error));
    std::int32_t cycle = -1;
    for (const char* bad : {"", "-1", "+1", "1x", "2147483648", " 1"})
        EXPECT_FALSE(parseCycleNumber(bad, cycle, error)) << bad;
    EXPECT_TRUE(parseCycleNumber("007", cycle, error));
    EXPECT_EQ(cycle, 7);
}

// Cycle mode with only a tidy table is refused as NetCDF only; Float mode takes tidy and NetCDF
// together but not the classic output. A cycle base name pads the cycle to three digits and never
// cuts a longer one: 7 gives 007, and 1234 stays 1234.
TEST(CombinedReports, ModesAndTheFormatsTheyCanHold) {
    CombineMode mode = CombineMode::None;
    std::string error;
    EXPECT_TRUE(parseCombineMode("cycle", mode, error));
    EXPECT_EQ(mode, CombineMode::Cycle);
    EXPECT_FALSE(parseCombineMode("floats", mode, error));
    EXPECT_NE(combineFormatProblem(CombineMode::Cycle, TidyOutput).find("NetCDF only"),
              std::string::npos);
    EXPECT_TRUE(combineFormatProblem(CombineMode::Float, TidyOutput | NetcdfOutput).empty());
    EXPECT_FALSE(combineFormatProblem(CombineMode::Float, ClassicOutput).empty());
    EXPECT_EQ(cycleBaseName("F1", 7), "F1_007");
    EXPECT_EQ(cycleBaseName("F1", 1234), "F1_1234");
}

// Two SBE41 files of float F7, decoded into an assembly and combined.
class CombineTest : public DriverTest {
  protected:
    // Collects every decoded file of a test, in the order decodeInto is called.
    FloatAssembly assembly;

    // `cut`: the data end inside a second record.
    void decodeInto(const std::string& name, std::uint16_t pressureRaw, bool cut = false) {
        // A plain SBE41 file with a Descent tag under AM and one record at time 1589529600 with
        // the given raw pressure. With `cut`, two more 16-bit fields start a second record that
        // the data end inside.
        Bytes data(XELO_FORMAT_SBE41_PLAIN);
        data.tag("[DESCENT](AM)").u32(1589529600).u16(10).u16(pressureRaw).u16(17345).u16(34567);
        if (cut) data.u16(20).u16(pressureRaw);
        writeFile(dir.file(name), data.vec());
        DecodeRequest request;
        // `path` must outlive the call, since the request keeps only its C string pointer.
        const std::string path = dir.file(name);
        request.fileName = path.c_str();
        request.interactive = 0;
        request.assembly = &assembly;
        // The job number is the file's index in the assembly, so records added out of order can be
        // put back by orderByJob.
        request.job = assembly.files().size();
        const DecodeOutcome outcome = DecodeDataFile(*state, request);
        // Decoding into an assembly counts as written but names no report of its own; the reports
        // come later from writeCombinedReports.
        ASSERT_TRUE(outcome.reportWritten) << outcome.message;
        EXPECT_TRUE(outcome.reports.empty());
    }
};

// Decoded as cycle 2, cycle 1, then a name with no float: the group holds F7's two files ordered
// by cycle, and the third is refused with its reason.
TEST_F(CombineTest, CyclesInOrderAndNoFileOfItsOwn) {
    decodeInto("F7_002_sbe41.hex", 6002);
    decodeInto("F7_001_sbe41.hex", 6100);
    decodeInto("plain_sbe41.hex", 6200);
    std::vector<Refusal> refused;
    const std::vector<FloatGroup> groups = assembly.byFloat(refused);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].floatId, "F7");
    ASSERT_EQ(groups[0].files.size(), 2u);
    EXPECT_EQ(assembly.files()[groups[0].files[0]].sourceName, "F7_001_sbe41.hex");
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(assembly.files()[refused[0].file].sourceName, "plain_sbe41.hex");
    EXPECT_NE(refused[0].reason.find("gives no float"), std::string::npos);
    // Decoding wrote no report of a single file.
    EXPECT_FALSE(exists(dir.file("F7_001_sbe41.csv")));

    // Tidy rows begin with the cycle, so cycle 1's rows must come before cycle 2's although cycle
    // 2 was decoded first.
    state->request.formats = TidyOutput;
    const CombinedOutcome outcome = writeCombinedReports(*state, assembly, CombineMode::Float);
    ASSERT_EQ(outcome.reports.size(), 1u);
    EXPECT_EQ(outcome.reports[0].error, "");
    const std::string tidy = readText(dir.file("F7_sbe41.tidy.csv"));
    const auto first = tidy.find("\n1,2020-05-15T");
    const auto second = tidy.find("\n2,2020-05-15T");
    EXPECT_NE(first, std::string::npos) << tidy;
    EXPECT_NE(second, std::string::npos) << tidy;
    EXPECT_LT(first, second);
    EXPECT_NE(tidy.find("# float: F7\n"), std::string::npos);
    EXPECT_NE(tidy.find("\ncycle,time,time_qc,phase,mode,pressure (dbar),pressure_qc,"),
              std::string::npos);
}

// A file whose data end inside a record says so in every combined report,
// naming its cycle, as its own reports do; also when its samples came from
// a worker process.
TEST_F(CombineTest, ACutRecordIsNamedWithItsCycleInEveryCombinedReport) {
    decodeInto("F7_001_sbe41.hex", 6002);
    decodeInto("F7_002_sbe41.hex", 6100, true);
    const std::string warning =
        "cycle 2: the data end inside a record of the descent, which is left out (the file may "
        "be cut short)";
    // The cut is recorded on the second file in phase 0, the descent that the warning names.
    ASSERT_EQ(assembly.files()[1].quality.cutRecordPhase, 0) << "the fixture cuts no record";
    // Each file goes through encode and addEncoded, the path that samples from a worker take; the
    // warning must come through that round trip unchanged.
    FloatAssembly sent(true);
    for (const AssembledFile& file : assembly.files())
        ASSERT_TRUE(sent.addEncoded(FloatAssembly::encode(file)));
    const FloatIdentity identity{"F7", std::nullopt};
    for (const FloatAssembly* from : {&assembly, &sent}) {
        const AssembledDataset head =
            from->head({0, 1}, "x", identity, "test", std::nullopt, nullptr, false);
        EXPECT_EQ(head.head.cutRecords.size(), 1u);
        EXPECT_EQ(head.cutRecords, std::vector<std::string>{warning});
    }
    state->request.formats = TidyOutput;
    const CombinedOutcome tidy = writeCombinedReports(*state, assembly, CombineMode::Float);
    ASSERT_EQ(tidy.reports.size(), 1u);
    ASSERT_EQ(tidy.reports[0].error, "");
    EXPECT_NE(readText(dir.file("F7_sbe41.tidy.csv")).find("\n# warning: " + warning + "\n"),
              std::string::npos);
    // The NetCDF checks need NetCDF support in this build and an ncdump to read the header back.
    if (!netcdfAvailable() || std::string(XELO_NCDUMP).empty())
        GTEST_SKIP() << "this build writes no NetCDF reports, or ncdump is missing";
    state->request.formats = NetcdfOutput;
    for (const CombineMode mode : {CombineMode::Float, CombineMode::Cycle}) {
        const CombinedOutcome outcome = writeCombinedReports(*state, assembly, mode);
        for (const CombinedReport& report : outcome.reports)
            ASSERT_EQ(report.error, "") << report.path;
        // Float mode writes one file for F7, and Cycle mode one per cycle; F7_002.nc is the cycle
        // whose record is cut.
        const std::string path = dir.file(mode == CombineMode::Float ? "F7_sbe41.nc" : "F7_002.nc");
        const RunResult dump = run({XELO_NCDUMP, "-h", path});
        ASSERT_EQ(dump.status, 0) << dump.err;
        // After the comment on the unknown position (ncdump writes its "\n").
        EXPECT_NE(dump.out.find("_FillValue\\nWarning: " + warning + "\" ;"), std::string::npos)
            << dump.out;
    }
    // The cycle whose data end with a whole record has no warning.
    const RunResult first = run({XELO_NCDUMP, "-h", dir.file("F7_001.nc")});
    // F7_001.nc, written in the Cycle pass, ends with a whole record and so carries no warning.
    EXPECT_EQ(first.out.find("Warning"), std::string::npos) << first.out;
}

// A name of another shape is refused with what is wrong with it, also when
// --float gives the float and only the cycle is missing.
TEST_F(CombineTest, ANameOfAnotherShapeIsRefusedWithItsReason) {
    // "F7_1_7_sbe41.hex" has a float and a cycle, but "7_sbe41" is not a single tag, so the whole
    // name gives no identity.
    decodeInto("F7_001_sbe41.hex", 6002);
    decodeInto("F7_1_7_sbe41.hex", 6100);
    std::vector<Refusal> refused;
    EXPECT_EQ(assembly.byFloat(refused).size(), 1u);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].reason,
              "Not combined: its name gives no float: \"7_sbe41\" after the cycle is not one tag "
              "(the names read <float>_<cycle>_<tag>.hex; --float ID gives one)");
    // With a float id given by the user, the next odd name lacks only its cycle; byCycle then
    // refuses both odd names, and the later one's reason speaks of the cycle and --cycle.
    state->request.identity.floatId = "F7";
    decodeInto("F7_2_8_sbe41.hex", 6100);
    refused.clear();
    EXPECT_EQ(assembly.byCycle(refused).size(), 1u);
    ASSERT_EQ(refused.size(), 2u);
    EXPECT_EQ(refused[1].reason,
              "Not combined: its name gives no cycle: \"8_sbe41\" after the cycle is not one tag "
              "(the names read <float>_<cycle>_<tag>.hex; --cycle N gives one)");
}

// The first dataset's tidy and NetCDF reports are written all or nothing: when one fails, the
// other is dropped too, and neither stays on disk.
TEST_F(CombineTest, AReportThatCannotBeWrittenLeavesNoneOfItsDataset) {
    decodeInto("F7_001_sbe41.hex", 6002);
    decodeInto("F7_002_sbe41.hex", 6100);
    state->request.formats = TidyOutput | NetcdfOutput;
    // The disk fills while the first dataset's tidy table is written.
    files.faults.writeLimit = 200;
    files.faults.code = ENOSPC;
    const CombinedOutcome outcome = writeCombinedReports(*state, assembly, CombineMode::Float);
    ASSERT_EQ(outcome.reports.size(), 2u);
    EXPECT_EQ(outcome.reports[0].path, dir.file("F7_sbe41.tidy.csv"));
    EXPECT_NE(outcome.reports[0].error.find("No space left on device"), std::string::npos)
        << outcome.reports[0].error;
    // The report not written is named first, then the one that failed.
    EXPECT_EQ(outcome.reports[1].error, "Not written: \"" + dir.file("F7_sbe41.nc") + "\": \"" +
                                            dir.file("F7_sbe41.tidy.csv") +
                                            "\" of the same dataset could not be written");
    for (const char* name : {"F7_sbe41.tidy.csv", "F7_sbe41.nc"})
        EXPECT_FALSE(exists(dir.file(name))) << name;
    for (const std::string& name : listDir(dir.path()))
        EXPECT_TRUE(name.ends_with(".hex")) << name; // no report, no temporary file
}

// A small tmpfs mounted for one test, unmounted after it; `reason` says why
// there is none (not root, or no right to mount here).
class SmallTmpfs {
  public:
    // Without root no mount is tried and `reason` says so; mkdir's result is not checked, so an
    // existing folder does not stop the mount, and a failed mount keeps mount's error text.
    SmallTmpfs(const TempDir& dir, const char* size) : path_(dir.file("tmpfs")) {
        if (::geteuid() != 0) {
            reason = "mounting a small tmpfs needs root";
            return;
        }
        ::mkdir(path_.c_str(), 0700);
        const RunResult r =
            run({"/bin/mount", "-t", "tmpfs", "-o", std::string("size=") + size, "tmpfs", path_});
        if (r.status != 0)
            reason = "cannot mount a tmpfs here: " + r.err;
        else
            mounted_ = true;
    }
    // Unmounts lazily with -l, so the mount goes even if something still holds it; only a mount
    // this object made is undone.
    ~SmallTmpfs() {
        if (mounted_) run({"/bin/umount", "-l", path_});
    }
    // Not copyable, so the one mount is unmounted once.
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;
    const std::string& path() const { return path_; }
    std::string reason;

  private:
    std::string path_;
    bool mounted_ = false;
};

// TMPDIR set for the life of one test.
class TemporaryFolder {
  public:
    // Keeps TMPDIR's earlier value, if any, so the destructor can restore it, or unsets TMPDIR
    // when there was none.
    explicit TemporaryFolder(const std::string& folder) {
        if (const char* old = std::getenv("TMPDIR")) old_ = old;
        ::setenv("TMPDIR", folder.c_str(), 1);
    }
    ~TemporaryFolder() {
        if (old_)
            ::setenv("TMPDIR", old_->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  private:
    std::optional<std::string> old_;
};

// A disk that fills in the middle of an append, then has room again: the
// failed append is refused with the system's reason, the next one is
// written where the spool's own data end (not after what the failed one
// left), and everything appended reads back as it was.
TEST(SampleSpool, AShortageThatClearsLosesNothing) {
    // A 64 KiB tmpfs serves as TMPDIR, and the spool opens its file there, as folder() confirms.
    TempDir dir;
    SmallTmpfs tmpfs(dir, "64k");
    if (!tmpfs.reason.empty()) GTEST_SKIP() << tmpfs.reason;
    const TemporaryFolder temporary(tmpfs.path());
    SampleSpool spool;
    ASSERT_TRUE(spool.open());
    EXPECT_EQ(spool.folder(), tmpfs.path());
    const std::string a(4096, 'a'), b(32768, 'b'), c(4096, 'c');
    // `at` starts at 99, so the test sees append set it to the offset it wrote at, 0 for the first
    // append.
    std::uint64_t at = 99;
    ASSERT_TRUE(spool.append(a, at));
    EXPECT_EQ(at, 0u);
    // Another file takes all but 8 KiB: the next append is written in part.
    const std::string filler = tmpfs.path() + "/filler";
    {
        const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        const std::string block(4096, 'f');
        off_t size = 0;
        // Writes 4096-byte blocks until one is short or fails, counting only full blocks, then
        // cuts 8 KiB off, so 8 KiB are free for the 32 KiB append.
        while (::write(fd, block.data(), block.size()) == static_cast<ssize_t>(block.size()))
            size += static_cast<off_t>(block.size());
        ASSERT_EQ(::ftruncate(fd, size - 8192), 0);
        ::close(fd);
    }
    // b fits only in part, and the append fails with ENOSPC.
    EXPECT_FALSE(spool.append(b, at));
    EXPECT_EQ(spool.lastError(), ENOSPC);
    ASSERT_EQ(::unlink(filler.c_str()), 0);
    // With the filler gone there is room again; c lands at 4096, right after a, and not after
    // whatever b's failed write left.
    ASSERT_TRUE(spool.append(c, at));
    EXPECT_EQ(at, a.size());
    std::string back;
    ASSERT_TRUE(spool.read(0, a.size(), back));
    EXPECT_EQ(back, a);
    ASSERT_TRUE(spool.read(a.size(), c.size(), back));
    EXPECT_EQ(back, c);
    EXPECT_FALSE(spool.read(a.size(), c.size() + 1, back)); // past its end
}

// A temporary folder with no room at all: the assembly keeps the samples in
// memory and gives them back as they were.
TEST_F(CombineTest, AFullTemporaryFolderKeepsTheSamplesInMemory) {
    // A 4 KiB tmpfs, filled only after decoding, so the decodes run with TMPDIR unchanged.
    SmallTmpfs tmpfs(dir, "4k");
    if (!tmpfs.reason.empty()) GTEST_SKIP() << tmpfs.reason;
    decodeInto("F7_001_sbe41.hex", 6002);
    decodeInto("F7_002_sbe41.hex", 6100);
    {
        const int fd = ::open((tmpfs.path() + "/filler").c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        const std::string block(4096, 'f');
        // Keeps writing until the tmpfs takes no more, whether write returns 0 or -1.
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        ::close(fd);
    }
    const TemporaryFolder temporary(tmpfs.path());
    // Asked to spool, but with no room each file stays in memory (spooled is false) and gives back
    // the same bytes and phases.
    FloatAssembly spooled(true);
    for (const AssembledFile& file : assembly.files())
        ASSERT_TRUE(spooled.addEncoded(FloatAssembly::encode(file)));
    for (std::size_t i = 0; i < assembly.files().size(); ++i) {
        EXPECT_FALSE(spooled.files()[i].spooled);
        const FileSamples kept = assembly.samples(i), back = spooled.samples(i);
        EXPECT_EQ(back.bytes, kept.bytes);
        EXPECT_EQ(back.phases, kept.phases);
    }
}

} // namespace
} // namespace xelo::test

namespace xelo::test {
namespace {

// What a writer reads of a dataset, as plain values to compare.
struct DatasetView {
    // Sample bytes, cycles, flags and derived values flattened into plain vectors, so that whole
    // datasets compare with ==.
    std::vector<std::uint8_t> phases, bytes, flags;
    std::vector<std::optional<std::int32_t>> cycles;
    std::vector<double> values;
    bool operator==(const DatasetView&) const = default;
};

// Copies each sample's stride bytes as the layout gives them, its five quality flags plus the
// first-bad field (0xFF when absent), and every derived column read through its member pointer, in
// kDerivedColumns order.
DatasetView viewOf(const AssembledDataset& data) {
    DatasetView view;
    const std::uint32_t stride = data.head.variant.format->layout.stride;
    for (const AssembledSample& s : data.samples) {
        view.phases.push_back(s.phase);
        view.cycles.push_back(s.cycle);
        view.bytes.insert(view.bytes.end(), s.bytes, s.bytes + stride);
    }
    for (const quality::SampleFlags& f : data.quality.flags) {
        for (const std::uint8_t flag : {f.time, f.position, f.pressure, f.temperature, f.salinity})
            view.flags.push_back(flag);
        view.flags.push_back(f.firstBad ? static_cast<std::uint8_t>(*f.firstBad) : 0xFF);
    }
    for (const DerivedValues& d : data.quality.values)
        for (const DerivedColumn& column : kDerivedColumns)
            view.values.push_back(d.*column.value);
    return view;
}

// The same files kept in memory, moved to the spool, and sent as records
// (in another order, as workers answer) give the same datasets.
TEST_F(CombineTest, SpooledAndSentSamplesComeBackAsTheyWere) {
    // Deriving with a position fills the derived values, so a round trip that lost them would
    // show.
    state->request.derive = true;
    state->request.position = Position{43.5, 7.25};
    decodeInto("F7_002_sbe41.hex", 6002);
    decodeInto("F7_001_sbe41.hex", 6150);
    decodeInto("F7_003_sbe41.hex", 6100);
    FloatAssembly spooled(true);
    FloatAssembly sent(true);
    // Walks from the last file to the first; i-- > 0 stops after index 0 without the unsigned
    // index wrapping. sent receives the records in reverse order, as workers may answer.
    for (std::size_t i = assembly.files().size(); i-- > 0;) {
        const std::string record = FloatAssembly::encode(assembly.files()[i]);
        ASSERT_TRUE(sent.addEncoded(record));
        // A record cut short is refused, never half taken.
        EXPECT_FALSE(spooled.addEncoded(std::string_view(record).substr(0, record.size() - 1)));
    }
    // Every cut record was refused, so nothing was taken.
    EXPECT_EQ(spooled.files().size(), 0u);
    for (std::size_t i = 0; i < assembly.files().size(); ++i)
        ASSERT_TRUE(spooled.addEncoded(FloatAssembly::encode(assembly.files()[i])));
    // Added whole and in order, the files move to the spool and keep no bytes in memory.
    EXPECT_TRUE(spooled.files()[0].spooled);
    EXPECT_TRUE(spooled.files()[0].bytes.empty());
    // Puts sent's files back in job order, so the group's file indices name the same files in all
    // three assemblies.
    sent.orderByJob();
    std::vector<Refusal> refused;
    const std::vector<FloatGroup> groups = assembly.byFloat(refused);
    ASSERT_EQ(groups.size(), 1u);
    const FloatIdentity identity{"F7", std::nullopt};
    auto datasetOf = [&](const FloatAssembly& from) {
        return viewOf(from.dataset(groups[0].files, "x", identity, "test", state->request.position,
                                   nullptr, true));
    };
    const DatasetView kept = datasetOf(assembly);
    ASSERT_EQ(kept.phases.size(), 3u);
    // Three samples, one per file, and one value per derived column for each sample.
    ASSERT_EQ(kept.values.size(), 3 * kDerivedColumns.size());
    EXPECT_TRUE(std::isfinite(kept.values[0])); // derived: a sound round trip has work to do
    EXPECT_TRUE(datasetOf(spooled) == kept);
    EXPECT_TRUE(datasetOf(sent) == kept);
    // Piece by piece, file by file, the same samples in the same order.
    const AssembledDataset head = spooled.head(groups[0].files, "x", identity, "test",
                                               state->request.position, nullptr, true);
    // Splits the same dataset into pieces; their views, joined in order, must equal the whole
    // dataset.
    AssemblyPieces pieces(spooled, head, groups[0].files);
    DatasetView byPiece;
    for (std::size_t p = 0; p < pieces.count(); ++p) {
        const DatasetView piece = viewOf(pieces.piece(p));
        byPiece.phases.insert(byPiece.phases.end(), piece.phases.begin(), piece.phases.end());
        byPiece.cycles.insert(byPiece.cycles.end(), piece.cycles.begin(), piece.cycles.end());
        byPiece.bytes.insert(byPiece.bytes.end(), piece.bytes.begin(), piece.bytes.end());
        byPiece.flags.insert(byPiece.flags.end(), piece.flags.begin(), piece.flags.end());
        byPiece.values.insert(byPiece.values.end(), piece.values.begin(), piece.values.end());
    }
    EXPECT_TRUE(byPiece == kept);
}

} // namespace
} // namespace xelo::test
