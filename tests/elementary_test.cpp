// The program's own log and sin against the C library's long double
// functions (64 bits of significand, 11 more than a double's): within one
// unit in the last place everywhere, and the special values exact.
#include "seawater/elementary.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

namespace xelo::elementary {
namespace {

// |value - exact| in units of the last place of the double nearest to exact.
long double ulpsFrom(double value, long double exact) {
    if (exact == 0) return value == 0 ? 0 : std::numeric_limits<long double>::infinity();
    int exponent = 0;
    std::frexp(static_cast<double>(exact), &exponent);
    // The ulp of a double in [2^(e-1), 2^e) is 2^(e-53), never below the
    // smallest subnormal's.
    const long double ulp = std::ldexp(1.0L, std::max(exponent - 53, -1074));
    return std::fabs(static_cast<long double>(value) - exact) / ulp;
}

// A double with the given binary exponent and a random significand.
double inBinade(std::mt19937_64& random, int exponent) {
    if (exponent < -1022) { // subnormal: exponent + 1074 bits after the leading one
        const int bits = exponent + 1074;
        const std::uint64_t below = bits ? random() >> (64 - bits) : 0;
        return std::ldexp(static_cast<double>((std::uint64_t{1} << bits) | below), -1074);
    }
    const std::uint64_t fraction = random() >> 12;
    return std::ldexp(std::bit_cast<double>(fraction | 0x3FF0000000000000), exponent);
}

struct Worst {
    long double ulps = 0;
    double at = 0;
    void see(double x, long double u) {
        if (u > ulps) ulps = u, at = x;
    }
};

std::string where(const Worst& w) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g (%a)", w.at, w.at);
    return text;
}

TEST(Elementary, LogIsWithinOneUlpInEveryBinade) {
    std::mt19937_64 random(20261213);
    Worst worst;
    for (int exponent = -1074; exponent <= 1023; ++exponent)
        for (int i = 0; i < 200; ++i) {
            const double x = inBinade(random, exponent);
            worst.see(x, ulpsFrom(log(x), std::log(static_cast<long double>(x))));
        }
    EXPECT_LT(worst.ulps, 1.0L) << where(worst);
}

TEST(Elementary, LogIsWithinOneUlpNearOneAndOverTheSalinityRange) {
    // Near 1 the result cancels most: every double a few million ulps
    // either side, then the reduced salinities sqrt(SA / Su) of SA from 0
    // to 50 g/kg as the Gibbs function takes them.
    Worst worst;
    double x = 1.0;
    for (int i = 0; i < 200000; ++i, x = std::nextafter(x, 2.0))
        worst.see(x, ulpsFrom(log(x), std::log(static_cast<long double>(x))));
    x = 1.0;
    for (int i = 0; i < 200000; ++i, x = std::nextafter(x, 0.0))
        worst.see(x, ulpsFrom(log(x), std::log(static_cast<long double>(x))));
    for (int i = 1; i <= 500000; ++i) {
        const double absoluteSalinity = i * 1e-4;
        const double reduced = std::sqrt(absoluteSalinity / (40.0 * 35.16504 / 35.0));
        worst.see(reduced, ulpsFrom(log(reduced), std::log(static_cast<long double>(reduced))));
    }
    EXPECT_LT(worst.ulps, 1.0L) << where(worst);
}

TEST(Elementary, LogOfSpecialValues) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(log(1.0), 0.0);
    EXPECT_FALSE(std::signbit(log(1.0)));
    EXPECT_EQ(log(0.0), -kInf);
    EXPECT_EQ(log(-0.0), -kInf);
    EXPECT_EQ(log(kInf), kInf);
    EXPECT_TRUE(std::isnan(log(-1.0)));
    EXPECT_TRUE(std::isnan(log(-std::numeric_limits<double>::denorm_min())));
    EXPECT_TRUE(std::isnan(log(-kInf)));
    EXPECT_TRUE(std::isnan(log(std::numeric_limits<double>::quiet_NaN())));
    // Powers of two are k ln 2 to the last bit.
    for (int k : {-1074, -1022, -1, 1, 2, 1023})
        EXPECT_EQ(log(std::ldexp(1.0, k)),
                  static_cast<double>(k * std::log(static_cast<long double>(2))))
            << k;
}

TEST(Elementary, SinIsWithinOneUlpInEveryBinadeOfItsDomain) {
    std::mt19937_64 random(1993);
    Worst worst;
    for (int exponent = -1074; exponent <= 19; ++exponent)
        for (int i = 0; i < 400; ++i) {
            const double x = inBinade(random, exponent) * (i % 2 ? -1 : 1);
            worst.see(x, ulpsFrom(sin(x), std::sin(static_cast<long double>(x))));
        }
    EXPECT_LT(worst.ulps, 1.0L) << where(worst);
}

TEST(Elementary, SinIsWithinOneUlpAtEveryLatitude) {
    // Latitudes every 0.0005 degree, converted as the gravity of
    // TEOS-10 does; then the doubles either side of pi/2, where the cosine's
    // series takes over, and of the multiples of pi, where sin cancels.
    constexpr double kPi = 3.14159265358979323846;
    Worst worst;
    for (int i = -180000; i <= 180000; ++i) {
        const double x = (i * 0.0005) * kPi / 180.0;
        worst.see(x, ulpsFrom(sin(x), std::sin(static_cast<long double>(x))));
    }
    for (double centre : {kPi / 4, kPi / 2, kPi, 2 * kPi, 100 * kPi, 0x1p19 * kPi}) {
        double up = centre, down = centre;
        for (int i = 0; i < 20000;
             ++i, up = std::nextafter(up, 1e300), down = std::nextafter(down, 0.0)) {
            worst.see(up, ulpsFrom(sin(up), std::sin(static_cast<long double>(up))));
            worst.see(down, ulpsFrom(sin(down), std::sin(static_cast<long double>(down))));
        }
    }
    EXPECT_LT(worst.ulps, 1.0L) << where(worst);
}

TEST(Elementary, SinOfSpecialValuesAndOutsideItsDomain) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(std::bit_cast<std::uint64_t>(sin(0.0)), std::bit_cast<std::uint64_t>(0.0));
    EXPECT_EQ(std::bit_cast<std::uint64_t>(sin(-0.0)), std::bit_cast<std::uint64_t>(-0.0));
    EXPECT_EQ(sin(std::numeric_limits<double>::denorm_min()),
              std::numeric_limits<double>::denorm_min());
    EXPECT_EQ(sin(-1.0), -sin(1.0));
    EXPECT_LT(ulpsFrom(sin(0x1p20), std::sin(static_cast<long double>(0x1p20))), 1.0L);
    for (double x : {std::nextafter(0x1p20, kInf), -0x1p21, 1e300, kInf, -kInf,
                     std::numeric_limits<double>::quiet_NaN()})
        EXPECT_TRUE(std::isnan(sin(x))) << x;
}

} // namespace
} // namespace xelo::elementary
