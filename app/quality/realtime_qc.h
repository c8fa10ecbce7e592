// Real-time quality control of the samples of one data file, with the tests
// and the flag scale of the float community's manual:
//
//   Wong, A., Keeley, R., Carval, T. and the Argo Data Management Team:
//   Argo Quality Control Manual for CTD and Trajectory Data, version 3.x,
//   section 2.1 (real-time tests on vertical profiles), doi:10.13155/33951.
//   Its reference table 2 is the flag scale.
//
// Each test cites its number in that manual. docs/quality-control.md gives
// their order and results. The room knows no report format: the writers
// render the flags it answers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace xelo::quality {

// The flag scale (reference table 2).
enum Flag : std::uint8_t {
    NoQc = 0,
    Good = 1,
    ProbablyGood = 2,
    ProbablyBad = 3,
    Bad = 4,
    Missing = 9,
};

// The flag values and their meanings, in order, as the reports state them.
inline constexpr std::array<std::uint8_t, 6> kFlagValues = {0, 1, 2, 3, 4, 9};
inline constexpr std::string_view kFlagMeanings =
    "no_qc good probably_good probably_bad bad missing";

// The tests, in the order they are applied.
enum class Test : std::uint8_t {
    ImpossibleDate,     // test 2
    ImpossibleLocation, // test 3
    GlobalRange,        // test 6
    PressureIncreasing, // test 8
    Spike,              // test 9
    DigitRollover,      // test 12
    StuckValue,         // test 13
    DensityInversion,   // test 14
};
inline constexpr std::size_t kTestCount = 8;
// "global range", as the run's message names a test.
std::string_view testName(Test test);
// The test's number in the manual: 6 for the global range test.
int testNumber(Test test);

// One sample as the tests see it: NaN where the sample lacks a value.
struct Sample {
    std::uint32_t time; // seconds since 1970
    std::uint8_t phase; // CyclePhase
    double pressure;    // dbar
    double temperature; // degC (ITS-90)
    double salinity;    // PSS-78
    // The potential density anomaly when the caller derived it already;
    // NaN: the density test derives it (TEOS-10).
    double sigma0 = std::numeric_limits<double>::quiet_NaN();
};

// Which variables the sensor measures in physical units. A variable it does
// not measure is flagged 0 (no QC) and never tested.
struct Measured {
    bool pressure = false;
    bool temperature = false;
    bool salinity = false;
};

struct Context {
    std::uint32_t now = 0;          // the time of decoding, seconds since 1970
    std::optional<double> latitude; // a position the user gave
    std::optional<double> longitude;
};

// The flags of one sample, and the first test (in the order of application)
// that flagged any of them 3 or 4, if one did.
struct SampleFlags {
    std::uint8_t time = Good;
    std::uint8_t position = NoQc; // Good or Bad when a position is given
    std::uint8_t pressure = NoQc;
    std::uint8_t temperature = NoQc;
    std::uint8_t salinity = NoQc;
    std::optional<Test> firstBad;
    bool flaggedBad() const { return firstBad.has_value(); }
};

// Runs every test on `samples` (in the order of the report: phase by phase,
// each in recorded order) and answers one SampleFlags per sample.
std::vector<SampleFlags> checkSamples(std::span<const Sample> samples, Measured measured,
                                      const Context& context);

} // namespace xelo::quality
