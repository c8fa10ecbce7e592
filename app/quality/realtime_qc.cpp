#include "quality/realtime_qc.h"

#include "seawater/teos10.h"

#include <algorithm>
#include <cmath>

namespace xelo::quality {
namespace {

// The phases whose samples form vertical profiles: descent, deep profile
// and ascent (CyclePhase 0, 2 and 4).
constexpr std::uint8_t kDescent = 0, kDeepProfile = 2, kAscent = 4;

// 1997-01-01 00:00:00 UTC: no float profiled before (test 2).
constexpr std::uint32_t kEarliestTime = 852076800u;

bool usableFlag(std::uint8_t flag) {
    return flag == Good || flag == ProbablyGood;
}

// Raises `flag` to `value` when `value` is worse; missing values and
// variables without QC keep their flag. Notes the first test that flags
// the sample 3 or 4.
void raise(SampleFlags& sample, std::uint8_t SampleFlags::*which, std::uint8_t value, Test test) {
    std::uint8_t& flag = sample.*which;
    if (flag == NoQc || flag == Missing || value <= flag) return;
    flag = value;
    if (value >= ProbablyBad && !sample.firstBad) sample.firstBad = test;
}

void raiseAll(SampleFlags& sample, std::uint8_t value, Test test) {
    raise(sample, &SampleFlags::pressure, value, test);
    raise(sample, &SampleFlags::temperature, value, test);
    raise(sample, &SampleFlags::salinity, value, test);
}

struct Variable {
    double Sample::*value;
    std::uint8_t SampleFlags::*flag;
};
constexpr Variable kTemperature{&Sample::temperature, &SampleFlags::temperature};
constexpr Variable kSalinity{&Sample::salinity, &SampleFlags::salinity};

class Checker {
  public:
    Checker(std::span<const Sample> samples, std::vector<SampleFlags>& flags)
        : samples_(samples), flags_(flags) {}

    bool usable(std::size_t i, Variable v) const {
        return usableFlag(flags_[i].*v.flag) && !std::isnan(samples_[i].*v.value);
    }

    // Test 8, pressure increasing: along the profile from the surface down
    // the pressure must grow. The samples kept are the longest strictly
    // increasing run of pressures (found in n log n); every other sample
    // is a constant or reversed pressure, whose pressure, temperature and
    // salinity are flagged 4. One wrong pressure thus flags itself alone, and
    // of a constant pressure all but the first sample.
    void pressureIncreasing(const std::vector<std::size_t>& profile) {
        std::vector<std::size_t> candidates;
        for (std::size_t i : profile)
            if (usableFlag(flags_[i].pressure) && !std::isnan(samples_[i].pressure))
                candidates.push_back(i);
        // tails[k]: position in `candidates` of the smallest last pressure of
        // an increasing run of length k + 1; previous[]: the links.
        std::vector<std::size_t> tails, previous(candidates.size(), SIZE_MAX);
        for (std::size_t c = 0; c < candidates.size(); ++c) {
            const double p = samples_[candidates[c]].pressure;
            // The common case, a pressure above every tail, extends the
            // longest run without a search.
            if (tails.empty() || samples_[candidates[tails.back()]].pressure < p) {
                if (!tails.empty()) previous[c] = tails.back();
                tails.push_back(c);
                continue;
            }
            const auto at =
                std::lower_bound(tails.begin(), tails.end(), p, [&](std::size_t t, double value) {
                    return samples_[candidates[t]].pressure < value;
                });
            // Of a run of equal pressures the first is kept ("all but the
            // first" of the manual): a later equal one replaces nothing.
            if (at != tails.end() && samples_[candidates[*at]].pressure == p) continue;
            if (at != tails.begin()) previous[c] = *(at - 1);
            if (at == tails.end())
                tails.push_back(c);
            else
                *at = c;
        }
        std::vector<bool> kept(candidates.size(), false);
        for (std::size_t c = tails.empty() ? SIZE_MAX : tails.back(); c != SIZE_MAX;
             c = previous[c])
            kept[c] = true;
        for (std::size_t c = 0; c < candidates.size(); ++c)
            if (!kept[c]) raiseAll(flags_[candidates[c]], Bad, Test::PressureIncreasing);
    }

    // Test 9, spike: with V1 and V3 the neighbours of V2 that are still
    // good, |V2 - (V3 + V1)/2| - |(V3 - V1)/2| must not exceed 6 degC
    // (pressure < 500 dbar) or 2 degC (deeper) for temperature, 0.9 or 0.3
    // for salinity.
    void spike(const std::vector<std::size_t>& profile, Variable v, double shallow, double deep) {
        std::vector<std::size_t> good;
        for (std::size_t i : profile)
            if (usable(i, v)) good.push_back(i);
        std::size_t before = SIZE_MAX;
        for (std::size_t k = 0; k < good.size(); ++k) {
            const std::size_t i = good[k];
            if (before == SIZE_MAX || k + 1 == good.size()) {
                before = i;
                continue;
            }
            const double v1 = samples_[before].*v.value, v2 = samples_[i].*v.value,
                         v3 = samples_[good[k + 1]].*v.value;
            const double test = std::fabs(v2 - (v3 + v1) / 2) - std::fabs((v3 - v1) / 2);
            const double p = samples_[i].pressure;
            const double limit = !std::isnan(p) && p >= 500.0 ? deep : shallow;
            if (test > limit)
                raise(flags_[i], v.flag, Bad, Test::Spike);
            else
                before = i;
        }
    }

    // Test 12, digit rollover: from one good value to the next the
    // difference must not exceed 10 degC for temperature or 5 for salinity;
    // a value that jumps so far from the last good one is flagged 4.
    void digitRollover(const std::vector<std::size_t>& profile, Variable v, double limit) {
        std::size_t last = SIZE_MAX;
        for (std::size_t i : profile) {
            if (!usable(i, v)) continue;
            if (last != SIZE_MAX &&
                std::fabs(samples_[i].*v.value - samples_[last].*v.value) > limit)
                raise(flags_[i], v.flag, Bad, Test::DigitRollover);
            else
                last = i;
        }
    }

    // Test 13, stuck value: when every value of the variable in the profile
    // (two or more) is the same, all of them are flagged 4.
    void stuckValue(const std::vector<std::size_t>& profile, Variable v) {
        std::vector<std::size_t> values;
        for (std::size_t i : profile)
            if (usable(i, v)) values.push_back(i);
        if (values.size() < 2) return;
        for (std::size_t i : values)
            if (samples_[i].*v.value != samples_[values.front()].*v.value) return;
        for (std::size_t i : values)
            raise(flags_[i], v.flag, Bad, Test::StuckValue);
    }

    // Test 14, density inversion, on the potential density anomaly sigma0
    // (TEOS-10, from reference salinity). The manual compares each pair of
    // neighbouring good samples from the top down and from the bottom up: a
    // deeper sample less dense than the one above it by more than 0.03
    // kg/m3 is an inversion. Of the two samples of an inverted pair, the
    // one that caused it has its temperature and salinity flagged 4, and
    // only it: the one farther from the density that the good samples
    // around the pair give at its pressure (the line through the sample
    // above the pair and the one below it; at the top of the profile
    // through the two below, at the bottom through the two above), the
    // deeper one when both are as far. A flagged sample leaves
    // the profile, and its neighbours are compared again, so that one bad
    // value never spoils its neighbours.
    void densityInversion(const std::vector<std::size_t>& profile) {
        constexpr double kTolerance = 0.03;
        auto usableForDensity = [&](std::size_t i) {
            return usable(i, kTemperature) && usable(i, kSalinity) &&
                   usableFlag(flags_[i].pressure) && !std::isnan(samples_[i].pressure);
        };
        std::vector<std::size_t> good;
        std::vector<double> sigma;
        for (std::size_t i : profile) {
            if (!usableForDensity(i)) continue;
            const Sample& s = samples_[i];
            good.push_back(i);
            if (!std::isnan(s.sigma0)) {
                sigma.push_back(s.sigma0);
                continue;
            }
            const double sr = teos10::referenceSalinity(s.salinity);
            sigma.push_back(
                teos10::sigma0(sr, teos10::conservativeTemperature(sr, s.temperature, s.pressure)));
        }
        constexpr std::size_t kNone = SIZE_MAX;
        // How far sample k's sigma0 lies from the line through samples `a`
        // and `b` at its pressure (from sample a's when b is kNone).
        auto distance = [&](std::size_t k, std::size_t a, std::size_t b) {
            if (b == kNone) return std::fabs(sigma[k] - sigma[a]);
            const double pa = samples_[good[a]].pressure, pb = samples_[good[b]].pressure;
            const double along = (samples_[good[k]].pressure - pa) / (pb - pa);
            return std::fabs(sigma[k] - (sigma[a] + (sigma[b] - sigma[a]) * along));
        };
        auto flag = [&](std::size_t k) {
            raise(flags_[good[k]], &SampleFlags::temperature, Bad, Test::DensityInversion);
            raise(flags_[good[k]], &SampleFlags::salinity, Bad, Test::DensityInversion);
        };
        // The samples kept so far, from the top down.
        std::vector<std::size_t> kept;
        for (std::size_t k = 0; k < good.size(); ++k) {
            bool keep = true;
            while (!kept.empty() && sigma[kept.back()] - sigma[k] > kTolerance) {
                const std::size_t upper = kept.back();
                const std::size_t n = kept.size();
                // The good samples around the pair: the one kept above it and
                // the next one below; at the top of the profile the two
                // below, at the bottom the two above.
                std::size_t a = n >= 2 ? kept[n - 2] : kNone;
                std::size_t b = k + 1 < good.size() ? k + 1 : kNone;
                if (a == kNone && b == kNone) {
                    keep = false; // a profile of two: the deeper one
                    break;
                }
                if (a == kNone) {
                    a = b;
                    b = k + 2 < good.size() ? k + 2 : kNone;
                } else if (b == kNone) {
                    b = n >= 3 ? kept[n - 3] : kNone;
                }
                if (distance(upper, a, b) > distance(k, a, b)) {
                    flag(upper);
                    kept.pop_back();
                } else {
                    keep = false;
                    break;
                }
            }
            if (keep)
                kept.push_back(k);
            else
                flag(k);
        }
    }

  private:
    std::span<const Sample> samples_;
    std::vector<SampleFlags>& flags_;
};

} // namespace

std::string_view testName(Test test) {
    constexpr std::string_view kNames[kTestCount] = {
        "impossible date", "impossible location", "global range", "pressure increasing",
        "spike",           "digit rollover",      "stuck value",  "density inversion"};
    return kNames[static_cast<std::size_t>(test)];
}

int testNumber(Test test) {
    constexpr int kNumbers[kTestCount] = {2, 3, 6, 8, 9, 12, 13, 14};
    return kNumbers[static_cast<std::size_t>(test)];
}

std::vector<SampleFlags> checkSamples(std::span<const Sample> samples, Measured measured,
                                      const Context& context) {
    const bool positionGiven = context.latitude && context.longitude;
    std::vector<SampleFlags> flags(samples.size());
    auto initial = [](bool isMeasured, double value) -> std::uint8_t {
        if (!isMeasured) return NoQc;
        return std::isnan(value) ? Missing : Good;
    };
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const Sample& s = samples[i];
        SampleFlags& f = flags[i];
        f.pressure = initial(measured.pressure, s.pressure);
        f.temperature = initial(measured.temperature, s.temperature);
        f.salinity = initial(measured.salinity, s.salinity);
        f.position = positionGiven ? Good : NoQc;
    }

    // Test 2, impossible date: on or after 1997-01-01 and not after the
    // time of decoding.
    for (std::size_t i = 0; i < samples.size(); ++i)
        if (samples[i].time < kEarliestTime || samples[i].time > context.now) {
            flags[i].time = Bad;
            if (!flags[i].firstBad) flags[i].firstBad = Test::ImpossibleDate;
        }

    // Test 3, impossible location: latitude -90 to 90, longitude -180 to 180.
    if (positionGiven) {
        const double lat = *context.latitude, lon = *context.longitude;
        const bool possible = lat >= -90.0 && lat <= 90.0 && lon >= -180.0 && lon <= 180.0;
        if (!possible)
            for (SampleFlags& f : flags) {
                f.position = Bad;
                if (!f.firstBad) f.firstBad = Test::ImpossibleLocation;
            }
    }

    // Test 6, global range: pressure below -5 dbar flags the sample's
    // pressure, temperature and salinity 4, from -5 to -2.4 dbar 3;
    // temperature outside -2.5 to 40 degC, salinity outside 2 to 41 flag 4.
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const Sample& s = samples[i];
        SampleFlags& f = flags[i];
        if (f.pressure == Good) {
            if (s.pressure < -5.0)
                raiseAll(f, Bad, Test::GlobalRange);
            else if (s.pressure <= -2.4)
                raiseAll(f, ProbablyBad, Test::GlobalRange);
        }
        if (f.temperature != NoQc && !(s.temperature >= -2.5 && s.temperature <= 40.0) &&
            !std::isnan(s.temperature))
            raise(f, &SampleFlags::temperature, Bad, Test::GlobalRange);
        if (f.salinity != NoQc && !(s.salinity >= 2.0 && s.salinity <= 41.0) &&
            !std::isnan(s.salinity))
            raise(f, &SampleFlags::salinity, Bad, Test::GlobalRange);
    }

    // The profile tests, each profile phase from the surface down: descent
    // and deep profile in recorded order, the ascent (recorded from the
    // bottom up) from its last sample back.
    Checker checker(samples, flags);
    for (std::uint8_t phase : {kDescent, kDeepProfile, kAscent}) {
        std::vector<std::size_t> profile;
        for (std::size_t i = 0; i < samples.size(); ++i)
            if (samples[i].phase == phase) profile.push_back(i);
        if (phase == kAscent) std::reverse(profile.begin(), profile.end());
        if (profile.empty()) continue;
        if (measured.pressure) checker.pressureIncreasing(profile);
        if (measured.temperature) checker.spike(profile, kTemperature, 6.0, 2.0);
        if (measured.salinity) checker.spike(profile, kSalinity, 0.9, 0.3);
        if (measured.temperature) checker.digitRollover(profile, kTemperature, 10.0);
        if (measured.salinity) checker.digitRollover(profile, kSalinity, 5.0);
        if (measured.temperature) checker.stuckValue(profile, kTemperature);
        if (measured.salinity) checker.stuckValue(profile, kSalinity);
        if (measured.pressure && measured.temperature && measured.salinity)
            checker.densityInversion(profile);
    }
    return flags;
}

} // namespace xelo::quality
