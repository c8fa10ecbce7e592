// Scaled values: the raw integer times the scale factor, minus the exact
// offset, computed in extended precision (64-bit mantissa on x86) and rounded
// once, to single precision, when stored.
//
// The stored float is always the one of the extended computation, but it is
// found without extended arithmetic: the formulas below are decimal, so their
// exact value is a whole count of hundredths, thousandths or ten-thousandths,
// and the double quotient count / 10^n rounds to the float nearest to it. The
// extended result differs from the exact value by a few units of 2^-64 of the
// operands, while a nonzero count over 10^n with fewer than 21 bits in the
// count never lies that close to a rounding boundary between two floats; so
// both round alike. Only a count of 0 (the extended sum may keep a tiny
// remainder of the cancelled offset, with its sign) and large counts take the
// extended way. The tests compare every raw value with the extended formula.
#pragma once

#include <cstdint>
#include <limits>

namespace xelo {

using Extended = long double;
#if defined(__i386__) || defined(__x86_64__)
static_assert(std::numeric_limits<Extended>::digits == 64, "x87 extended precision expected");
#endif

inline constexpr Extended kTenth = 0.1L;
inline constexpr Extended kHundredth = 0.01L;
inline constexpr Extended kThousandth = 0.001L;
inline constexpr Extended kTenThousandth = 0.0001L;

// raw x 0.1 + hundredths x 0.01 - 100: every pressure; `hundredths` (0 to 15)
// is the extra resolution that some SBE41 records carry.
inline float pressureFromRaw(std::uint16_t raw, std::uint8_t hundredths = 0) {
    const std::int32_t count = 10 * raw + hundredths - 10000;
    if (count != 0) return static_cast<float>(count / 100.0);
    return static_cast<float>(static_cast<Extended>(raw) * kTenth +
                              static_cast<Extended>(hundredths) * kHundredth - 100);
}
// raw x 0.001 + tenThousandths x 0.0001 - 5: the temperatures;
// `tenThousandths` (0 to 15) is SBE41's extra resolution.
inline float temperatureFromRaw(std::uint16_t raw, std::uint8_t tenThousandths = 0) {
    const std::int32_t count = 10 * raw + tenThousandths - 50000;
    if (count != 0) return static_cast<float>(count / 10000.0);
    return static_cast<float>(static_cast<Extended>(raw) * kThousandth +
                              static_cast<Extended>(tenThousandths) * kTenThousandth - 5);
}
// signed raw x 0.001: deviation values and salinities.
inline float thousandths(std::int32_t raw) {
    constexpr std::int32_t kLargest = 1 << 20;
    if (raw != 0 && raw > -kLargest && raw < kLargest) return static_cast<float>(raw / 1000.0);
    return static_cast<float>(static_cast<Extended>(raw) * kThousandth);
}

} // namespace xelo
