// The natural logarithm and the sine from their power series.
//
// Series: Abramowitz, M. and Stegun, I. A., 1964, Handbook of Mathematical
// Functions, National Bureau of Standards: ln x = 2 atanh s with
// s = (x - 1)/(x + 1), ln x = 2 (s + s^3/3 + s^5/5 + ...) (eq. 4.1.27);
// sin x = x - x^3/3! + x^5/5! - ... (eq. 4.3.65); cos x = 1 - x^2/2! +
// x^4/4! - ... (eq. 4.3.66).
//
// The arrangement that keeps the rounding error under one unit in the last
// place is that of the Freely Distributable Math Library (Sun Microsystems,
// 1993; e_log.c, k_sin.c, k_cos.c, e_rem_pio2.c): the argument is reduced
// exactly, the leading term is added last, and the series only forms a small
// correction to it. Its coefficients here are the series' own, computed at
// compile time from their formulas.
#include "seawater/elementary.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace xelo::elementary {
namespace {

constexpr double fromBits(std::uint64_t bits) {
    return std::bit_cast<double>(bits);
}
constexpr std::uint64_t bitsOf(double x) {
    return std::bit_cast<std::uint64_t>(x);
}

// n! is a whole number below 2^53 times a power of two up to n = 22, so it
// is exact in a double, and 1/n! is rounded once.
constexpr double factorial(int n) {
    double product = 1.0;
    for (int k = 2; k <= n; ++k)
        product *= k;
    return product;
}

// ln 2 in two parts: the first with its low 32 bits zero, so that k ln2Hi
// is exact for every exponent k of a double.
constexpr double kLn2Hi = fromBits(0x3FE62E42FEE00000); // 6.93147180369123816490e-01
constexpr double kLn2Lo = fromBits(0x3DEA39EF35793C76); // 1.90821492927058770002e-10
static_assert(kLn2Hi + kLn2Lo == 0.6931471805599453);

// 2 s^3/3 + 2 s^5/5 + ... = s R(s^2), R(z) = sum_k 2/(2k+1) z^k, k = 1..11:
// with |s| <= 3 - 2 sqrt 2 the next term is below 2^-60 of the result.
constexpr std::array<double, 11> kAtanhTerms = [] {
    std::array<double, 11> c{};
    for (std::size_t k = 1; k <= c.size(); ++k)
        c[k - 1] = 2.0 / static_cast<double>(2 * k + 1);
    return c;
}();

// R(z), its polynomial in z summed by Estrin's scheme: pairs, then pairs of
// pairs, which leaves the processor independent products to overlap.
double atanhSeries(double z) {
    const auto& c = kAtanhTerms;
    const double z2 = z * z, z4 = z2 * z2, z8 = z4 * z4;
    const double p01 = c[0] + c[1] * z, p23 = c[2] + c[3] * z, p45 = c[4] + c[5] * z;
    const double p67 = c[6] + c[7] * z, p89 = c[8] + c[9] * z;
    const double low = (p01 + p23 * z2) + (p45 + p67 * z2) * z4;
    const double high = p89 + c[10] * z2;
    return z * (low + high * z8);
}

// (-1)^k / (2k+1)!, k = 1..10: the terms of sin after x, for |x| <= pi/4.
constexpr std::array<double, 10> kSineTerms = [] {
    std::array<double, 10> c{};
    for (std::size_t k = 1; k <= c.size(); ++k)
        c[k - 1] = (k % 2 ? -1.0 : 1.0) / factorial(static_cast<int>(2 * k + 1));
    return c;
}();

// (-1)^k / (2k)!, k = 2..9: the terms of cos after 1 - x^2/2.
constexpr std::array<double, 8> kCosineTerms = [] {
    std::array<double, 8> c{};
    for (std::size_t k = 2; k < c.size() + 2; ++k)
        c[k - 2] = (k % 2 ? -1.0 : 1.0) / factorial(static_cast<int>(2 * k));
    return c;
}();

// sin(x + y) for |x| <= pi/4 and |y| below half an ulp of x: the series'
// correction to x formed apart, y entering through the derivative cos = 1.
double sineNear0(double x, double y) {
    const double z = x * x;
    const double v = z * x;
    double r = kSineTerms.back();
    for (std::size_t k = kSineTerms.size() - 1; k-- > 1;)
        r = kSineTerms[k] + z * r;
    return x - ((z * (0.5 * y - v * r) - y) - v * kSineTerms[0]);
}

// cos(x + y) for |x| <= pi/4: 1 - x^2/2 split so that its rounding error is
// carried, y entering through the derivative -sin = -x.
double cosineNear0(double x, double y) {
    const double z = x * x;
    double r = kCosineTerms.back();
    for (std::size_t k = kCosineTerms.size() - 1; k-- > 0;)
        r = kCosineTerms[k] + z * r;
    r *= z;
    const double halfZ = 0.5 * z;
    const double w = 1.0 - halfZ;
    return w + (((1.0 - w) - halfZ) + (z * r - x * y));
}

// pi/2 in pieces of 33 bits, each with the rest after it, so that n times a
// piece is exact for n < 2^20; 2/pi rounded.
constexpr double kPio2_1 = fromBits(0x3FF921FB54400000);  // 1.57079632673412561417e+00
constexpr double kPio2_1t = fromBits(0x3DD0B4611A626331); // 6.07710050650619224932e-11
constexpr double kPio2_2 = fromBits(0x3DD0B4611A600000);  // 6.07710050630396597660e-11
constexpr double kPio2_2t = fromBits(0x3BA3198A2E037073); // 2.02226624879595063154e-21
constexpr double kPio2_3 = fromBits(0x3BA3198A2E000000);  // 2.02226624871116645580e-21
constexpr double kPio2_3t = fromBits(0x397B839A252049C1); // 8.47842766036889956997e-32
constexpr double kTwoOverPi = fromBits(0x3FE45F306DC9C883);
static_assert(kPio2_1 + kPio2_1t == 1.5707963267948966);
static_assert(kPio2_2 + kPio2_2t == kPio2_1t);

int biasedExponent(double x) {
    return static_cast<int>(bitsOf(x) >> 52 & 0x7FF);
}

// x = n pi/2 + (y0 + y1) with |y0 + y1| <= pi/4, for pi/4 < x < 2^20:
// the remainder to 85 bits, to 118 or 151 where it cancels (Cody and Waite).
int reduce(double x, double& y0, double& y1) {
    const int n = static_cast<int>(x * kTwoOverPi + 0.5);
    const double fn = n;
    double r = x - fn * kPio2_1; // exact
    double w = fn * kPio2_1t;
    y0 = r - w;
    const int exponent = biasedExponent(x);
    if (exponent - biasedExponent(y0) > 16) {
        double t = r;
        w = fn * kPio2_2;
        r = t - w;
        w = fn * kPio2_2t - ((t - r) - w);
        y0 = r - w;
        if (exponent - biasedExponent(y0) > 49) {
            t = r;
            w = fn * kPio2_3;
            r = t - w;
            w = fn * kPio2_3t - ((t - r) - w);
            y0 = r - w;
        }
    }
    y1 = (r - y0) - w;
    return n;
}

} // namespace

double log(double x) {
    std::uint64_t bits = bitsOf(x);
    int k = 0;
    if (bits >> 63 || bits < (std::uint64_t{1} << 52)) { // below the normal range or negative
        if ((bits << 1) == 0) return -std::numeric_limits<double>::infinity();
        if (bits >> 63) return std::numeric_limits<double>::quiet_NaN();
        x *= 0x1p54; // a subnormal made normal
        k = -54;
        bits = bitsOf(x);
    }
    if (bits >= 0x7FF0000000000000) return x + x; // +inf, NaN
    k += static_cast<int>(bits >> 52) - 1023;
    // The significand m in [sqrt(1/2), sqrt(2)): 1 <= m < 2 when its
    // fraction lies below that of sqrt(2), else m / 2 and one more in k.
    std::uint64_t fraction = bits & 0x000FFFFFFFFFFFFF;
    const std::uint64_t half = (fraction + 0x95F6400000000) & 0x0010000000000000;
    k += static_cast<int>(half >> 52);
    const double m = fromBits(fraction | (half ^ 0x3FF0000000000000));
    const double f = m - 1.0; // exact
    // ln(1 + f) = f - (f^2/2 - s (f^2/2 + R)), s = f / (2 + f): the
    // identity 2s = f - s f, and ln(1 + f) = 2s + s R(s^2).
    const double s = f / (2.0 + f);
    const double halfF2 = 0.5 * f * f;
    const double r = atanhSeries(s * s);
    if (k == 0) return f - (halfF2 - s * (halfF2 + r));
    const double dk = k;
    return dk * kLn2Hi - ((halfF2 - (s * (halfF2 + r) + dk * kLn2Lo)) - f);
}

double sin(double x) {
    const double ax = x < 0 ? -x : x;
    if (ax < 0x1p-27) return x; // x^3/6 is below half an ulp of x; +-0 too
    if (ax <= 0.7853981633974483) return sineNear0(x, 0.0);
    if (!(ax <= 0x1p20)) return std::numeric_limits<double>::quiet_NaN();
    double y0 = 0, y1 = 0;
    const int n = reduce(ax, y0, y1);
    // Near pi/2 (odd n) the cosine's series, which converges fastest there.
    const double magnitude = n & 1 ? cosineNear0(y0, y1) : sineNear0(y0, y1);
    const double value = n & 2 ? -magnitude : magnitude;
    return x < 0 ? -value : value;
}

} // namespace xelo::elementary
