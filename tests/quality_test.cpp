// Real-time quality control: each test of the manual on a smooth synthetic
// profile with one planted fault, the flag scale's rules (worst result,
// missing values, variables without QC), and the run's message line.
#include "quality/realtime_qc.h"
#include "writers/quality_report_columns.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace xelo {
namespace {

using quality::Bad;
using quality::Good;
using quality::Missing;
using quality::NoQc;
using quality::ProbablyBad;
using quality::Sample;
using quality::SampleFlags;
using QcTest = quality::Test;

constexpr std::uint32_t kStart = 1600000000u; // 2020-09-13
constexpr std::uint32_t kNow = 1700000000u;
constexpr std::uint8_t kAscent = 4, kDescent = 0, kSurface = 5;

// An ascent of `count` samples recorded from 1000 dbar up to 10 dbar, with
// the smooth temperature and salinity of a subtropical profile.
std::vector<Sample> ascent(int count = 100) {
    std::vector<Sample> samples;
    for (int i = 0; i < count; ++i) {
        const double p = 1000.0 - 990.0 * i / (count - 1);
        samples.push_back({kStart + 20u * static_cast<std::uint32_t>(i), kAscent, p,
                           2.0 + 18.0 * std::exp(-p / 300.0),
                           34.5 + 0.6 * (1.0 - std::exp(-p / 500.0))});
    }
    return samples;
}

// The index of the ascent sample nearest `pressure`.
std::size_t near(const std::vector<Sample>& samples, double pressure) {
    std::size_t best = 0;
    for (std::size_t i = 0; i < samples.size(); ++i)
        if (std::fabs(samples[i].pressure - pressure) <
            std::fabs(samples[best].pressure - pressure))
            best = i;
    return best;
}

constexpr quality::Measured kCtd{true, true, true};

std::vector<SampleFlags> check(const std::vector<Sample>& samples,
                               quality::Measured measured = kCtd,
                               std::optional<double> latitude = std::nullopt,
                               std::optional<double> longitude = std::nullopt) {
    quality::Context context;
    context.now = kNow;
    context.latitude = latitude;
    context.longitude = longitude;
    return quality::checkSamples(samples, measured, context);
}

struct Expected {
    std::uint8_t time, pressure, temperature, salinity;
};

// Every sample but those in `faulty` is good in every variable; each faulty
// one carries its flags and names `test` as the first that flagged it.
void expectOnly(const std::vector<SampleFlags>& flags,
                const std::vector<std::pair<std::size_t, Expected>>& faulty,
                std::optional<QcTest> test) {
    for (std::size_t i = 0; i < flags.size(); ++i) {
        Expected want{Good, Good, Good, Good};
        bool isFaulty = false;
        for (const auto& [index, expected] : faulty)
            if (index == i) want = expected, isFaulty = true;
        SCOPED_TRACE("sample " + std::to_string(i));
        EXPECT_EQ(flags[i].time, want.time);
        EXPECT_EQ(flags[i].pressure, want.pressure);
        EXPECT_EQ(flags[i].temperature, want.temperature);
        EXPECT_EQ(flags[i].salinity, want.salinity);
        if (isFaulty && test) {
            EXPECT_EQ(flags[i].firstBad, test);
        } else if (!isFaulty) {
            EXPECT_FALSE(flags[i].firstBad.has_value());
        }
    }
}

TEST(RealtimeQc, ASmoothProfileIsGoodThroughout) {
    expectOnly(check(ascent()), {}, std::nullopt);
}

// One planted fault per case: the sample it hits, how, the flags it must
// get and the test that must give them.
struct FaultCase {
    const char* name;
    double pressure; // the sample nearest this pressure is damaged
    std::function<void(Sample&)> damage;
    Expected flags;
    std::optional<QcTest> test; // none: the fault is below every threshold
};

// gtest names a case by its name, not by its bytes.
void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

class PlantedFault : public testing::TestWithParam<FaultCase> {};

TEST_P(PlantedFault, FlagsExactlyTheDamagedSample) {
    const FaultCase& c = GetParam();
    std::vector<Sample> samples = ascent();
    const std::size_t hit = near(samples, c.pressure);
    c.damage(samples[hit]);
    const auto flags = check(samples);
    if (c.test)
        expectOnly(flags, {{hit, c.flags}}, c.test);
    else
        expectOnly(flags, {}, std::nullopt);
}

const FaultCase kFaults[] = {
    {"TemperatureSpikeShallow",
     300,
     [](Sample& s) { s.temperature += 7.0; },
     {Good, Good, Bad, Good},
     QcTest::Spike},
    {"TemperatureSpikeDeep",
     700,
     [](Sample& s) { s.temperature += 2.5; },
     {Good, Good, Bad, Good},
     QcTest::Spike},
    {"SalinitySpikeShallow",
     200,
     [](Sample& s) { s.salinity += 1.0; },
     {Good, Good, Good, Bad},
     QcTest::Spike},
    {"SalinitySpikeDeep",
     800,
     [](Sample& s) { s.salinity -= 0.35; },
     {Good, Good, Good, Bad},
     QcTest::Spike},
    {"TemperatureAboveRange",
     50,
     [](Sample& s) { s.temperature = 40.5; },
     {Good, Good, Bad, Good},
     QcTest::GlobalRange},
    {"SalinityBelowRange",
     900,
     [](Sample& s) { s.salinity = 1.9; },
     {Good, Good, Good, Bad},
     QcTest::GlobalRange},
    {"SalinityOfAllOnes",
     600,
     [](Sample& s) { s.salinity = 65.535; },
     {Good, Good, Good, Bad},
     QcTest::GlobalRange},
    {"PressureInversion",
     500,
     [](Sample& s) { s.pressure += 40.0; },
     {Good, Bad, Bad, Bad},
     QcTest::PressureIncreasing},
    {"DensityInversion",
     800,
     [](Sample& s) { s.salinity -= 0.1; },
     {Good, Good, Bad, Bad},
     QcTest::DensityInversion},
    // A denser sample over lighter ones flags itself, not those below.
    {"DensityInversionSaltier",
     800,
     [](Sample& s) { s.salinity += 0.1; },
     {Good, Good, Bad, Bad},
     QcTest::DensityInversion},
    {"DensityInversionSaltierShallow",
     200,
     [](Sample& s) { s.salinity += 0.3; },
     {Good, Good, Bad, Bad},
     QcTest::DensityInversion},
    {"DensityInversionWarmer",
     800,
     [](Sample& s) { s.temperature += 1.5; },
     {Good, Good, Bad, Bad},
     QcTest::DensityInversion},
    {"DensityInversionColder",
     200,
     [](Sample& s) { s.temperature -= 1.0; },
     {Good, Good, Bad, Bad},
     QcTest::DensityInversion},
    {"DensityInversionDeepest",
     1000,
     [](Sample& s) { s.salinity -= 0.1; },
     {Good, Good, Bad, Bad},
     QcTest::DensityInversion},
    {"DensityInversionShallowest",
     10,
     [](Sample& s) { s.salinity += 0.3; },
     {Good, Good, Bad, Bad},
     QcTest::DensityInversion},
    {"SmallFreshening", 800, [](Sample& s) { s.salinity -= 0.02; }, {}, std::nullopt},
    {"DateBefore1997",
     400,
     [](Sample& s) { s.time = 852076799u; },
     {Bad, Good, Good, Good},
     QcTest::ImpossibleDate},
    {"DateAfterDecoding",
     400,
     [](Sample& s) { s.time = kNow + 1; },
     {Bad, Good, Good, Good},
     QcTest::ImpossibleDate},
};
INSTANTIATE_TEST_SUITE_P(RealtimeQc, PlantedFault, testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RealtimeQc, SpikesBelowTheThresholdsPass) {
    // Without salinity there is no density test: the spike test alone.
    for (const auto& [pressure, step] : {std::pair{300.0, 5.5}, std::pair{700.0, 1.8}}) {
        std::vector<Sample> samples = ascent();
        samples[near(samples, pressure)].temperature += step;
        for (const SampleFlags& f : check(samples, {true, true, false}))
            EXPECT_EQ(f.temperature, Good) << pressure;
        samples[near(samples, pressure)].temperature += 1.0; // now above
        const auto flags = check(samples, {true, true, false});
        EXPECT_EQ(flags[near(samples, pressure)].firstBad, QcTest::Spike) << pressure;
    }
}

TEST(RealtimeQc, MissingValuesAreFlaggedNineAndTestNothing) {
    std::vector<Sample> samples = ascent();
    const std::size_t hit = near(samples, 400);
    samples[hit].temperature = std::numeric_limits<double>::quiet_NaN();
    const auto flags = check(samples);
    EXPECT_EQ(flags[hit].temperature, Missing);
    expectOnly(flags, {{hit, {Good, Good, Missing, Good}}}, std::nullopt);
    EXPECT_FALSE(flags[hit].firstBad.has_value());
}

TEST(RealtimeQc, ConstantPressureFlagsAllButTheFirstSample) {
    // The ascent is checked from the surface down, so the first of a
    // constant run is its last recorded sample.
    std::vector<Sample> samples = ascent();
    const std::size_t hit = near(samples, 600);
    samples[hit + 1].pressure = samples[hit].pressure;
    samples[hit + 2].pressure = samples[hit].pressure;
    expectOnly(check(samples), {{hit, {Good, Bad, Bad, Bad}}, {hit + 1, {Good, Bad, Bad, Bad}}},
               QcTest::PressureIncreasing);
}

TEST(RealtimeQc, DigitRolloverFlagsEveryValueAfterTheJump) {
    // The deepest ten samples (the first recorded, the last from the
    // surface down) jump by 12 degC: no spike (the jump is a step), a
    // rollover from the last good value on.
    std::vector<Sample> samples = ascent();
    std::vector<std::pair<std::size_t, Expected>> faulty;
    for (std::size_t i = 0; i < 10; ++i) {
        samples[i].temperature += 12.0;
        faulty.push_back({i, {Good, Good, Bad, Good}});
    }
    expectOnly(check(samples), faulty, QcTest::DigitRollover);
}

TEST(RealtimeQc, StuckValueFlagsTheWholeProfile) {
    std::vector<Sample> samples = ascent(20);
    for (Sample& s : samples)
        s.salinity = 34.9;
    for (const SampleFlags& f : check(samples)) {
        EXPECT_EQ(f.salinity, Bad);
        EXPECT_EQ(f.temperature, Good);
        EXPECT_EQ(f.firstBad, QcTest::StuckValue);
    }
}

TEST(RealtimeQc, NegativePressuresAreProbablyBadThenBad) {
    // Surface samples: only the tests that run on every sample.
    std::vector<Sample> samples = {{kStart, kSurface, 0.3, 20.0, 35.0},
                                   {kStart + 60, kSurface, -2.4, 20.0, 35.0},
                                   {kStart + 120, kSurface, -5.0, 20.0, 35.0},
                                   {kStart + 180, kSurface, -5.01, 20.0, 35.0},
                                   {kStart + 240, kSurface, -3.0, 45.0, 35.0}};
    const auto flags = check(samples);
    expectOnly(flags,
               {{1, {Good, ProbablyBad, ProbablyBad, ProbablyBad}},
                {2, {Good, ProbablyBad, ProbablyBad, ProbablyBad}},
                {3, {Good, Bad, Bad, Bad}},
                // The worst result wins: 3 from the pressure, 4 from the range.
                {4, {Good, ProbablyBad, Bad, ProbablyBad}}},
               QcTest::GlobalRange);
}

TEST(RealtimeQc, ParkLikePhasesGetNoProfileTest) {
    // The same spike and inversion in the surface phase flag nothing.
    std::vector<Sample> samples = ascent(10);
    for (Sample& s : samples)
        s.phase = kSurface;
    samples[4].temperature += 8.0;
    samples[6].pressure += 400.0;
    expectOnly(check(samples), {}, std::nullopt);
}

TEST(RealtimeQc, DescentIsCheckedFromTheSurfaceDown) {
    // A descent recorded from 10 dbar down: pressure grows in recorded order.
    std::vector<Sample> samples = ascent();
    std::reverse(samples.begin(), samples.end());
    for (Sample& s : samples)
        s.phase = kDescent;
    expectOnly(check(samples), {}, std::nullopt);
    samples[30].pressure = samples[28].pressure;
    const auto flags = check(samples);
    EXPECT_EQ(flags[30].pressure, Bad);
    EXPECT_EQ(flags[30].firstBad, QcTest::PressureIncreasing);
}

TEST(RealtimeQc, VariablesTheSensorDoesNotMeasureAreNotChecked) {
    std::vector<Sample> samples = ascent(10);
    samples[3].temperature = 99.0;
    const auto flags = check(samples, {true, false, false});
    for (const SampleFlags& f : flags) {
        EXPECT_EQ(f.pressure, Good);
        EXPECT_EQ(f.temperature, NoQc);
        EXPECT_EQ(f.salinity, NoQc);
        EXPECT_FALSE(f.firstBad.has_value());
    }
}

TEST(RealtimeQc, PositionFlags) {
    const std::vector<Sample> samples = ascent(5);
    for (const SampleFlags& f : check(samples))
        EXPECT_EQ(f.position, NoQc);
    for (const SampleFlags& f : check(samples, kCtd, 43.5, 7.25))
        EXPECT_EQ(f.position, Good);
    for (const SampleFlags& f : check(samples, kCtd, 90.5, 7.25)) {
        EXPECT_EQ(f.position, Bad);
        EXPECT_EQ(f.firstBad, QcTest::ImpossibleLocation);
    }
    for (const SampleFlags& f : check(samples, kCtd, -10.0, -180.5))
        EXPECT_EQ(f.position, Bad);
}

TEST(QualityMessage, CountsFlaggedSamplesByTheTestThatFlaggedThemFirst) {
    FileQuality q;
    q.phases.assign(882, kAscent);
    q.flags.assign(882, SampleFlags{});
    q.flags[10].firstBad = QcTest::Spike;
    q.flags[20].firstBad = QcTest::GlobalRange;
    q.flags[30].firstBad = QcTest::Spike;
    EXPECT_EQ(qualityMessage(q),
              "QC: 3 of 882 ascent samples flagged bad (spike 2, global range 1)");

    q.phases.push_back(kDescent);
    q.flags.push_back(SampleFlags{});
    q.flags.back().firstBad = QcTest::ImpossibleDate;
    EXPECT_EQ(qualityMessage(q),
              "QC: 4 of 883 samples flagged bad (spike 2, impossible date 1, global range 1)");

    FileQuality clean;
    clean.phases.assign(5, kAscent);
    clean.flags.assign(5, SampleFlags{});
    EXPECT_EQ(qualityMessage(clean), "");
}

// The reports' one number formatter, LineBuilder::appendFixed, as the
// derived cells use it, must give the exact "%.Nf" text (the standard
// library's std::to_chars) for every value, ties and near-ties included: a
// table of the hard cases, then random values near and far from the halfway
// points.
std::string derivedCell(double value, int decimals) {
    LineBuilder line;
    line.append(',');
    line.appendFixed(value, decimals);
    return std::string(line.view());
}

std::string exactCell(double value, int decimals) {
    char digits[400];
    const auto r =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, decimals);
    std::string text = ",";
    text.append(digits, static_cast<std::size_t>(r.ptr - digits));
    return text;
}

TEST(DerivedCell, WritesTheExactFixedTextOfTheHardCases) {
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    // 0.125 and 0.375 are binary ties (to even); 0.00005, 1.00005 and
    // 9.99995 are stored just above their halves, 1999.995 just below; the
    // largest values leave the fast range.
    const Case cases[] = {
        {35.16504, 4, ",35.1650"},
        {-1.5, 4, ",-1.5000"},
        {0.125, 2, ",0.12"},
        {0.375, 2, ",0.38"},
        {-0.125, 2, ",-0.12"},
        {2.5, 0, ",2"},
        {3.5, 0, ",4"},
        {0.00005, 4, ",0.0001"},
        {1.00005, 4, ",1.0001"},
        {-0.0, 4, ",-0.0000"},
        {-1e-9, 4, ",-0.0000"},
        {0.0, 2, ",0.00"},
        {9.99995, 4, ",10.0000"},
        {99999.99999, 4, ",100000.0000"},
        {214748.36475, 4, ",214748.3648"},
        {1e12 + 0.5, 2, ",1000000000000.50"},
        {1999.995, 2, ",1999.99"},
        {27.123456789, 6, ",27.123457"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(derivedCell(c.value, c.decimals), c.text) << c.value;
        EXPECT_EQ(derivedCell(c.value, c.decimals), exactCell(c.value, c.decimals)) << c.value;
    }
}

TEST(DerivedCell, AgreesWithTheExactTextOnRandomValuesAndNearTies) {
    std::mt19937_64 random(20231213);
    std::uniform_real_distribution<double> magnitude(-7.0, 6.0);
    std::uniform_int_distribution<int> decimals(0, 4);
    std::uniform_int_distribution<std::int64_t> units(-2000000000, 2000000000);
    static constexpr double kScale[5] = {1.0, 10.0, 100.0, 1000.0, 10000.0};
    for (int i = 0; i < 200000; ++i) {
        const int d = decimals(random);
        double value = std::pow(10.0, magnitude(random)) * (i % 2 ? -1.0 : 1.0);
        if (i % 3 == 0) {
            // A halfway point and its neighbouring doubles.
            value = (static_cast<double>(units(random)) + 0.5) / kScale[d];
            const int ulps = i % 7 - 3;
            for (int u = 0; u < std::abs(ulps); ++u)
                value = std::nextafter(value, ulps > 0 ? 1e300 : -1e300);
        }
        ASSERT_EQ(derivedCell(value, d), exactCell(value, d)) << value << " " << d;
    }
}

} // namespace
} // namespace xelo
