// The science library's C interface (science/xelo_science.h) answers what
// the programs' reports are computed from: the flags, the first bad test and
// every derived value of every sample of the sample float and of the other
// bundled samples, bit for bit, with and without a position and derivation;
// and it refuses missing arrays.
#include "core/sensor_branches.h"
#include "layouts/result_layout.h"
#include "seawater/teos10.h"
#include "support/files.h"
#include "support/registry_lists.h"
#include "writers/quality_report_columns.h"
#include "xelo_science.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace xelo {
namespace {

// Counts two doubles as equal when their bits match, or when both are NaN whatever their payload.
bool sameBits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b) ||
           (std::isnan(a) && std::isnan(b));
}

// A bundled sample decoded in this process, as the program decodes it.
struct Decoded {
    // The area the decoder writes into. It is sized by kDecodeBufferSize and zeroed before
    // decoding.
    std::vector<std::uint8_t> buffer = std::vector<std::uint8_t>(kDecodeBufferSize, 0);
    std::vector<std::uint8_t> data;
    // Stays null when the file name maps to no sensor branch or no library decoder serves that
    // branch's report; such files are skipped.
    const ReportVariant* variant = nullptr;

    // Loads the file's bytes and finds the branch by file name. It then runs every library decoder
    // bound to the same report and keeps the variant chosen from the decoder's return value; if
    // several match, the last one wins.
    explicit Decoded(const std::string& path, const std::string& name) {
        const std::string text = test::readText(path);
        data.assign(text.begin(), text.end());
        const SensorBranch* branch = branchForName(name);
        if (!branch) return;
        for (const test::LibraryDecoder& d : test::libraryDecoders())
            if (d.report == branch->report)
                variant = branch->report->variantFor(
                    d.decode(buffer.data(), data.data(), static_cast<std::int32_t>(data.size())));
    }
};

// One fixed clock, given both as the file's decodedAt and to xelo_science_assess, so that both
// assessments judge time against the same instant.
constexpr std::uint32_t kNow = 1900000000u;

// Compares the C interface on the file's reported samples with assessFile.
void compare(const DecodedFile& file, const std::string& what) {
    const FileQuality want = assessFile(file);
    // These are the samples assessFile judged, so both sides see the same rows in the same order.
    const std::vector<quality::Sample> samples = reportedQualitySamples(file, want.field);
    const std::size_t n = samples.size();
    std::vector<std::uint32_t> time(n);
    std::vector<std::uint8_t> phase(n);
    // Column-major input, one column of n values per QC variable.
    std::vector<double> columns[kQcVariableCount];
    for (auto& c : columns)
        c.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        time[i] = samples[i].time;
        phase[i] = samples[i].phase;
        columns[QcPressure][i] = samples[i].pressure;
        columns[QcTemperature][i] = samples[i].temperature;
        columns[QcSalinity][i] = samples[i].salinity;
    }
    // A variable whose field index is negative goes to the library as a null array.
    auto measured = [&](QcVariable v) { return want.field[v] >= 0 ? columns[v].data() : nullptr; };
    double position[2] = {0, 0};
    if (file.position)
        position[0] = file.position->latitude, position[1] = file.position->longitude;

    const std::size_t rows = static_cast<std::size_t>(xelo_science_derived_count());
    // Every output is prefilled with a marker (0xEE, 99, 1.5), so a slot the library leaves
    // unwritten fails the comparison.
    std::vector<std::uint8_t> flags(XELO_SCIENCE_FLAG_COLUMNS * n, 0xEE);
    std::vector<std::int8_t> firstBad(n, 99);
    std::vector<double> derived(rows * n, 1.5);
    std::vector<std::uint8_t> derivedFlags(rows * n, 0xEE);
    // A negative result is an error. Otherwise bit r of the result says whether derived row r was
    // filled.
    const std::int32_t filled = xelo_science_assess(
        n, time.data(), phase.data(), measured(QcPressure), measured(QcTemperature),
        measured(QcSalinity), kNow, file.position ? position : nullptr, file.derive ? 1 : 0,
        flags.data(), firstBad.data(), derived.data(), derivedFlags.data());
    ASSERT_GE(filled, 0) << what;
    ASSERT_EQ(want.flags.size(), n) << what;

    for (std::size_t i = 0; i < n; ++i) {
        const quality::SampleFlags& f = want.flags[i];
        // Flags are column-major: flag column c of sample i sits at c * n + i.
        ASSERT_EQ(flags[XELO_SCIENCE_FLAG_TIME * n + i], f.time) << what << " sample " << i;
        ASSERT_EQ(flags[XELO_SCIENCE_FLAG_POSITION * n + i], f.position) << what << " " << i;
        ASSERT_EQ(flags[XELO_SCIENCE_FLAG_PRESSURE * n + i], f.pressure) << what << " " << i;
        ASSERT_EQ(flags[XELO_SCIENCE_FLAG_TEMPERATURE * n + i], f.temperature) << what << " " << i;
        ASSERT_EQ(flags[XELO_SCIENCE_FLAG_SALINITY * n + i], f.salinity) << what << " " << i;
        // A sample with no failing test is reported as -1.
        ASSERT_EQ(firstBad[i], f.firstBad ? static_cast<int>(*f.firstBad) : -1) << what << " " << i;
    }
    // Each derived value by its name, as a caller finds it.
    ASSERT_EQ(rows, kDerivedColumns.size());
    for (std::size_t d = 0; d < kDerivedColumns.size(); ++d) {
        const DerivedColumn& column = kDerivedColumns[d];
        // Starts one past the end, so a name the library does not know fails the next assertion.
        // The row is then looked up by name, not by position.
        std::size_t row = rows;
        for (std::size_t r = 0; r < rows; ++r)
            if (column.name == xelo_science_derived_name(static_cast<std::int32_t>(r))) row = r;
        ASSERT_LT(row, rows) << column.name;
        const bool has = want.hasDerived(column);
        // The filled bit of this row must agree with whether the program derived the value.
        EXPECT_EQ((filled >> row & 1) != 0, has) << what << " " << column.name;
        for (std::size_t i = 0; i < n; ++i) {
            // A value that was not derived must come back as NaN, with derived flag 9.
            const double value = has ? want.values[i].*column.value : NAN;
            ASSERT_TRUE(sameBits(derived[row * n + i], value))
                << what << " " << column.name << " sample " << i << ": " << derived[row * n + i]
                << " against " << value;
            ASSERT_EQ(derivedFlags[row * n + i], has ? want.derivedFlag(d, i) : 9)
                << what << " " << column.name << " sample " << i;
        }
    }
}

TEST(ScienceLibrary, AnswersItsInterfaceVersionAndNamesItsDerivedValues) {
    EXPECT_EQ(xelo_science_abi_version(), static_cast<std::uint32_t>(XELO_SCIENCE_ABI_VERSION));
    ASSERT_EQ(xelo_science_derived_count(), static_cast<std::int32_t>(kDerivedColumns.size()));
    for (std::size_t d = 0; d < kDerivedColumns.size(); ++d)
        EXPECT_EQ(kDerivedColumns[d].name, xelo_science_derived_name(static_cast<std::int32_t>(d)));
    EXPECT_EQ(xelo_science_derived_name(-1), nullptr);
    EXPECT_EQ(xelo_science_derived_name(xelo_science_derived_count()), nullptr);
}

TEST(ScienceLibrary, EqualsTheProgramsAssessmentOnEverySample) {
    std::size_t compared = 0, derivedFiles = 0;
    // Non-.hex entries and files no decoder accepts are skipped, but each accepted file is checked
    // four ways: with and without derivation, and with and without a position.
    for (const std::string folder : {"/samples", "/samples/float"}) {
        for (const auto& entry : std::filesystem::directory_iterator(test::sourceDir() + folder)) {
            const std::string name = entry.path().filename().string();
            if (!entry.is_regular_file() || !name.ends_with(".hex")) continue;
            const Decoded decoded(entry.path().string(), name);
            if (!decoded.variant) continue;
            for (const bool derive : {false, true})
                for (const bool withPosition : {false, true}) {
                    // The first data byte stands as the FormatCode; an empty file gets 0.
                    DecodedFile file{std::span<const std::uint8_t>(decoded.buffer),
                                     *decoded.variant,
                                     "sensor",
                                     name,
                                     decoded.data.empty() ? std::uint8_t{0} : decoded.data[0],
                                     "v2.00",
                                     "xelo-decode",
                                     std::nullopt};
                    if (withPosition) file.position = Position{-45.5, 12.25};
                    file.derive = derive;
                    file.decodedAt = kNow;
                    compare(file, name + (derive ? " derived" : "") +
                                      (withPosition ? " with a position" : ""));
                    // Stops at the first failing file rather than repeating the failure for every
                    // remaining combination.
                    if (HasFatalFailure()) return;
                    // Counts only the combinations, derived and with a position, whose assessment
                    // produced a depth.
                    derivedFiles += derive && withPosition && assessFile(file).depth;
                }
            ++compared;
        }
    }
    // Keeps an empty or unreadable samples folder from passing unnoticed.
    EXPECT_GT(compared, 20u);
    // The CTD samples, the sample float's among them, were derived.
    EXPECT_GT(derivedFiles, 5u);
}

TEST(ScienceLibrary, RefusesMissingArraysAndTakesNoSamples) {
    std::uint8_t flags[XELO_SCIENCE_FLAG_COLUMNS] = {};
    const std::uint32_t time = 1000000000u;
    const std::uint8_t phase = 4;
    // Missing times, missing phases or a missing flags array are each refused while n is 1.
    EXPECT_EQ(xelo_science_assess(1, nullptr, &phase, nullptr, nullptr, nullptr, kNow, nullptr, 0,
                                  flags, nullptr, nullptr, nullptr),
              XELO_SCIENCE_E_ARGUMENT);
    EXPECT_EQ(xelo_science_assess(1, &time, nullptr, nullptr, nullptr, nullptr, kNow, nullptr, 0,
                                  flags, nullptr, nullptr, nullptr),
              XELO_SCIENCE_E_ARGUMENT);
    EXPECT_EQ(xelo_science_assess(1, &time, &phase, nullptr, nullptr, nullptr, kNow, nullptr, 0,
                                  nullptr, nullptr, nullptr, nullptr),
              XELO_SCIENCE_E_ARGUMENT);
    // With no samples, the call succeeds even though every array is null and derivation is asked
    // for.
    EXPECT_EQ(xelo_science_assess(0, nullptr, nullptr, nullptr, nullptr, nullptr, kNow, nullptr, 1,
                                  nullptr, nullptr, nullptr, nullptr),
              0);
    // A sample of a sensor without a CTD: time good, the rest not tested.
    EXPECT_EQ(xelo_science_assess(1, &time, &phase, nullptr, nullptr, nullptr, kNow, nullptr, 1,
                                  flags, nullptr, nullptr, nullptr),
              0);
    // The time is flagged 1 (good) and pressure 0, as no pressure array was given.
    EXPECT_EQ(flags[XELO_SCIENCE_FLAG_TIME], 1);
    EXPECT_EQ(flags[XELO_SCIENCE_FLAG_PRESSURE], 0);
}

TEST(ScienceLibrary, ReferenceStateAndSigma0AreTheDerivedValues) {
    // Samples of the ocean, one missing value, and a salinity far outside.
    const std::vector<double> sp = {35.0, 34.2, 36.1, NAN, 2.0, 41.0};
    const std::vector<double> t = {10.0, 2.5, 25.0, 5.0, -1.5, 30.0};
    const std::vector<double> p = {100.0, 2000.0, 5.0, 10.0, 0.0, 6000.0};
    const std::size_t n = sp.size();
    std::vector<double> sr(n), ct(n), sigma(n);
    ASSERT_EQ(xelo_science_reference_state(n, sp.data(), t.data(), p.data(), sr.data(), ct.data()),
              0);
    ASSERT_EQ(xelo_science_sigma0(n, sr.data(), ct.data(), sigma.data()), 0);
    for (std::size_t i = 0; i < n; ++i) {
        // Expected values come from the C++ seawater functions on the same inputs, chained as SR,
        // then CT from SR, then sigma0 from both.
        const double wantSr = teos10::referenceSalinity(sp[i]);
        const double wantCt = teos10::temperatures(wantSr, t[i], p[i]).conservative;
        EXPECT_TRUE(sameBits(sr[i], wantSr)) << i;
        EXPECT_TRUE(sameBits(ct[i], wantCt)) << i;
        EXPECT_TRUE(sameBits(sigma[i], teos10::sigma0(wantSr, wantCt))) << i;
    }
    // A missing salinity makes every value derived from it NaN.
    EXPECT_TRUE(std::isnan(sr[3]) && std::isnan(ct[3]) && std::isnan(sigma[3]));
    // A missing temperature array, or a missing sigma0 output, is refused with
    // XELO_SCIENCE_E_ARGUMENT.
    EXPECT_EQ(xelo_science_reference_state(1, sp.data(), nullptr, p.data(), sr.data(), ct.data()),
              XELO_SCIENCE_E_ARGUMENT);
    EXPECT_EQ(xelo_science_sigma0(1, sr.data(), ct.data(), nullptr), XELO_SCIENCE_E_ARGUMENT);
}

} // namespace
} // namespace xelo
