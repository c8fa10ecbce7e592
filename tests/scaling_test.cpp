// The scaled values take a double shortcut; over every raw value they must
// store the very float of the extended-precision formula, bit for bit.
#include "framing/scaling.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

namespace xelo {
namespace {

// Compares floats by bit pattern, so 0.0 against -0.0, or two NaNs with different payloads, count
// as different.
std::uint32_t bitsOf(float f) {
    return std::bit_cast<std::uint32_t>(f);
}

// Reference value: the raw tenths plus the nibble as hundredths, less 100, computed in Extended
// and rounded to float only once. For example, raw 1100 with nibble 0 gives 110.0 - 100 = 10.0.
float extendedPressure(unsigned raw, unsigned hundredths) {
    return static_cast<float>(static_cast<Extended>(raw) * 0.1L +
                              static_cast<Extended>(hundredths) * 0.01L - 100);
}
// Same scheme in thousandths and ten-thousandths, less 5. For example, raw 6500 with nibble 0
// gives 6.5 - 5 = 1.5.
float extendedTemperature(unsigned raw, unsigned tenThousandths) {
    return static_cast<float>(static_cast<Extended>(raw) * 0.001L +
                              static_cast<Extended>(tenThousandths) * 0.0001L - 5);
}

// Covers all 16 nibbles × 65536 raw values. ASSERT stops at the first mismatch and names its raw
// value and nibble.
TEST(Scaling, PressureIsTheExtendedFloatForEveryRawValueAndNibble) {
    for (unsigned nibble = 0; nibble < 16; ++nibble)
        for (unsigned raw = 0; raw <= 0xFFFF; ++raw)
            ASSERT_EQ(bitsOf(pressureFromRaw(static_cast<std::uint16_t>(raw), nibble)),
                      bitsOf(extendedPressure(raw, nibble)))
                << "raw " << raw << " nibble " << nibble;
}

TEST(Scaling, TemperatureIsTheExtendedFloatForEveryRawValueAndNibble) {
    for (unsigned nibble = 0; nibble < 16; ++nibble)
        for (unsigned raw = 0; raw <= 0xFFFF; ++raw)
            ASSERT_EQ(bitsOf(temperatureFromRaw(static_cast<std::uint16_t>(raw), nibble)),
                      bitsOf(extendedTemperature(raw, nibble)))
                << "raw " << raw << " nibble " << nibble;
}

TEST(Scaling, ThousandthsIsTheExtendedFloatForEverySigned16And32BitRange) {
    auto check = [](std::int32_t raw) {
        ASSERT_EQ(bitsOf(thousandths(raw)),
                  bitsOf(static_cast<float>(static_cast<Extended>(raw) * 0.001L)))
            << "raw " << raw;
    };
    // This dense range covers every signed 16-bit value. The list below adds the 32-bit ends and
    // large values whose thousandths exceed a float's precision.
    for (std::int32_t raw = -0x10000; raw <= 0x10000; ++raw)
        check(raw);
    for (std::int32_t raw :
         {INT32_MIN, INT32_MIN + 1, -1234567891, 2147483, 1234567891, INT32_MAX - 1, INT32_MAX})
        check(raw);
}

} // namespace
} // namespace xelo
