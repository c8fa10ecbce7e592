// Fuzz target for real-time quality control. The input's first bytes give
// which variables the sensor measures, a position (possible or not) or none
// and the time of decoding; the rest is a list of samples, each with its
// phase, its time, and per variable either any float at all (NaN and
// infinities included) or a 16-bit step across a realistic range, so that
// the profile tests (spike, stuck value, density inversion) meet profiles
// they can flag.
//
// Every flag is on the flag scale (0, 1, 2, 3, 4, 9); a variable the sensor
// does not measure is 0 and a measured one is 9 exactly where it is
// missing; the position is 0 without one, else 1 or 4 by test 3 (latitude
// -90 to 90, longitude -180 to 180); the time is 4 exactly where test 2 finds
// it impossible (before 1997-01-01 or after the time of decoding), else 1; a
// temperature outside -2.5 to 40 degC is 4 by test 6; a sample names the
// test that flagged it exactly when one of its flags is 3 or 4; the same
// samples give the same flags.
#include "quality/realtime_qc.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

namespace qc = xelo::quality;

void require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "broken promise: %s\n", what);
    std::abort();
}

// 1997-01-01T00:00:00Z in seconds since 1970.
constexpr std::uint32_t k1997 = 852076800u;

class Reader {
  public:
    Reader(const std::uint8_t* bytes, std::size_t size) : bytes_(bytes), size_(size) {}
    bool has(std::size_t n) const { return size_ - at_ >= n; }
    template <class T> T take() {
        T value{};
        if (has(sizeof value)) std::memcpy(&value, bytes_ + at_, sizeof value);
        at_ += has(sizeof value) ? sizeof value : size_ - at_;
        return value;
    }

  private:
    const std::uint8_t* bytes_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// A value as the sample's mode bit says: any float, or a step of a range.
double valueOf(Reader& in, bool raw, double low, double high) {
    if (raw) return static_cast<double>(in.take<float>());
    return low + (high - low) * in.take<std::uint16_t>() / 65535.0;
}

bool onScale(std::uint8_t flag) {
    return flag <= 4 || flag == 9;
}

bool badOrProbablyBad(std::uint8_t flag) {
    return flag == qc::ProbablyBad || flag == qc::Bad;
}

void checkVariable(bool measured, double value, std::uint8_t flag) {
    require(onScale(flag), "a flag outside the flag scale");
    if (!measured)
        require(flag == qc::NoQc, "a flag on a variable the sensor does not measure");
    else
        require((flag == qc::Missing) == std::isnan(value) && flag != qc::NoQc,
                "a measured value flagged as missing, or missing and not flagged so");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    Reader in(bytes, size);
    const std::uint8_t options = in.take<std::uint8_t>();
    qc::Measured measured;
    measured.pressure = options & 1;
    measured.temperature = options & 2;
    measured.salinity = options & 4;
    qc::Context context;
    context.now = in.take<std::uint32_t>();
    if (options & 8) {
        // -100 to 100 and -200 to 200 degrees: possible and impossible.
        context.latitude = in.take<std::int16_t>() / 327.67;
        context.longitude = in.take<std::int16_t>() / 163.835;
    }
    std::vector<qc::Sample> samples;
    while (in.has(1) && samples.size() < 4096) {
        const std::uint8_t mode = in.take<std::uint8_t>();
        qc::Sample s;
        s.phase = static_cast<std::uint8_t>(mode % 8);
        s.time = mode & 8 ? in.take<std::uint32_t>() : k1997 + in.take<std::uint16_t>() * 600u;
        s.pressure = valueOf(in, mode & 16, -10.0, 2100.0);
        s.temperature = valueOf(in, mode & 32, -5.0, 45.0);
        s.salinity = valueOf(in, mode & 64, 0.0, 45.0);
        if (mode & 128) s.sigma0 = static_cast<double>(in.take<float>());
        samples.push_back(s);
    }

    const std::vector<qc::SampleFlags> flags = qc::checkSamples(samples, measured, context);
    require(flags.size() == samples.size(), "not one set of flags per sample");
    const bool positionGiven = context.latitude && context.longitude;
    const bool positionPossible = positionGiven && *context.latitude >= -90.0 &&
                                  *context.latitude <= 90.0 && *context.longitude >= -180.0 &&
                                  *context.longitude <= 180.0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const qc::Sample& s = samples[i];
        const qc::SampleFlags& f = flags[i];
        checkVariable(measured.pressure, s.pressure, f.pressure);
        checkVariable(measured.temperature, s.temperature, f.temperature);
        checkVariable(measured.salinity, s.salinity, f.salinity);
        require(f.position == (!positionGiven     ? qc::NoQc
                               : positionPossible ? qc::Good
                                                  : qc::Bad),
                "a position flag that is not test 3's");
        const bool impossibleDate = s.time < k1997 || s.time > context.now;
        require(f.time == (impossibleDate ? qc::Bad : qc::Good),
                "a time flag that is not test 2's");
        if (measured.temperature && std::isfinite(s.temperature) &&
            (s.temperature < -2.5 || s.temperature > 40.0))
            require(f.temperature == qc::Bad,
                    "a temperature out of the global range not flagged 4");
        const bool anyBad = badOrProbablyBad(f.time) || badOrProbablyBad(f.position) ||
                            badOrProbablyBad(f.pressure) || badOrProbablyBad(f.temperature) ||
                            badOrProbablyBad(f.salinity);
        require(f.flaggedBad() == anyBad, "a sample's first bad test disagrees with its flags");
        if (impossibleDate)
            require(f.firstBad == qc::Test::ImpossibleDate,
                    "an impossible date not named as the first bad test");
    }
    const std::vector<qc::SampleFlags> again = qc::checkSamples(samples, measured, context);
    for (std::size_t i = 0; i < flags.size(); ++i) {
        const qc::SampleFlags& a = flags[i];
        const qc::SampleFlags& b = again[i];
        require(a.time == b.time && a.position == b.position && a.pressure == b.pressure &&
                    a.temperature == b.temperature && a.salinity == b.salinity &&
                    a.firstBad == b.firstBad,
                "the same samples give other flags");
    }
    return 0;
}
