// Float and cycle identity from file names, and the combined reports of
// several files written all-or-nothing through the file layer.
#include "core/combined_reports.h"
#include "floats/float_assembly.h"
#include "floats/identity.h"
#include "support/bytes_builder.h"
#include "support/cli_run.h"
#include "support/driver_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <optional>
#include <string>

namespace xelo::test {
namespace {

struct NameCase {
    const char* name;
    const char* floatId; // null: no identity
    std::int32_t cycle;
};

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
    };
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
    FloatAssembly assembly;

    void decodeInto(const std::string& name, std::uint16_t pressureRaw) {
        writeFile(dir.file(name), Bytes(XELO_FORMAT_SBE41_PLAIN)
                                      .tag("[DESCENT](AM)")
                                      .u32(1589529600)
                                      .u16(10)
                                      .u16(pressureRaw)
                                      .u16(17345)
                                      .u16(34567)
                                      .vec());
        DecodeRequest request;
        const std::string path = dir.file(name);
        request.fileName = path.c_str();
        request.interactive = 0;
        request.assembly = &assembly;
        request.job = assembly.files().size();
        const DecodeOutcome outcome = DecodeDataFile(*state, request);
        ASSERT_TRUE(outcome.reportWritten) << outcome.message;
        EXPECT_TRUE(outcome.reports.empty());
    }
};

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
    EXPECT_NE(outcome.reports[1].error.find("Not written"), std::string::npos);
    for (const char* name : {"F7_sbe41.tidy.csv", "F7_sbe41.nc"})
        EXPECT_FALSE(exists(dir.file(name))) << name;
    for (const std::string& name : listDir(dir.path()))
        EXPECT_TRUE(name.ends_with(".hex")) << name; // no report, no temporary file
}

} // namespace
} // namespace xelo::test

namespace xelo::test {
namespace {

// What a writer reads of a dataset, as plain values to compare.
struct DatasetView {
    std::vector<std::uint8_t> phases, bytes, flags;
    std::vector<std::optional<std::int32_t>> cycles;
    std::vector<double> values;
    bool operator==(const DatasetView&) const = default;
};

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
    state->request.derive = true;
    state->request.position = Position{43.5, 7.25};
    decodeInto("F7_002_sbe41.hex", 6002);
    decodeInto("F7_001_sbe41.hex", 6150);
    decodeInto("F7_003_sbe41.hex", 6100);
    FloatAssembly spooled(true);
    FloatAssembly sent(true);
    for (std::size_t i = assembly.files().size(); i-- > 0;) {
        const std::string record = FloatAssembly::encode(assembly.files()[i]);
        ASSERT_TRUE(sent.addEncoded(record));
        // A record cut short is refused, never half taken.
        EXPECT_FALSE(spooled.addEncoded(std::string_view(record).substr(0, record.size() - 1)));
    }
    EXPECT_EQ(spooled.files().size(), 0u);
    for (std::size_t i = 0; i < assembly.files().size(); ++i)
        ASSERT_TRUE(spooled.addEncoded(FloatAssembly::encode(assembly.files()[i])));
    EXPECT_TRUE(spooled.files()[0].spooled);
    EXPECT_TRUE(spooled.files()[0].bytes.empty());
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
    ASSERT_EQ(kept.values.size(), 3 * kDerivedColumns.size());
    EXPECT_TRUE(std::isfinite(kept.values[0])); // derived: a sound round trip has work to do
    EXPECT_TRUE(datasetOf(spooled) == kept);
    EXPECT_TRUE(datasetOf(sent) == kept);
    // Piece by piece, file by file, the same samples in the same order.
    const AssembledDataset head = spooled.head(groups[0].files, "x", identity, "test",
                                               state->request.position, nullptr, true);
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
