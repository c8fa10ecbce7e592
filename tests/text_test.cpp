// Report numbers are formatted by our own code so that every platform prints
// the same text; on this platform it must match the C library's printf.
#include "core/sensor_branches.h"
#include "writers/text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <set>
#include <utility>

namespace xelo {
namespace {

// The reference text: the C library's own "%.*f". The largest double has 309 integer digits, and
// with a sign, a point and six decimals that is well inside 512 characters, so no value these
// tests pass is cut short.
std::string printfFixed(double value, int decimals) {
    char text[512];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// The text under test. A fresh LineBuilder for each value means that nothing from an earlier value
// can remain in the text that is compared.
std::string ours(double value, int decimals) {
    LineBuilder line;
    line.appendFixed(value, decimals);
    return std::string(line.view());
}

// Signed zeros, infinities and NaNs test the sign and the words that are printed. 0.125, 0.375 and
// ±2.5 are exact binary ties, so printf must choose the even neighbour. 0.005 and 0.015 are not
// exact, so they fall just off a tie. 1e-7 and denorm_min round to zero, and the largest double
// needs all 309 integer digits.
TEST(FixedFormat, MatchesPrintfOnSpecialAndTieValues) {
    const double values[] = {0.0,
                             -0.0,
                             0.125,
                             0.375,
                             2.5,
                             -2.5,
                             1e-7,
                             -0.004,
                             0.005,
                             0.015,
                             1234.5678,
                             -100.0,
                             6453.5,
                             static_cast<double>(12.3456f),
                             static_cast<double>(std::numeric_limits<float>::max()),
                             static_cast<double>(std::numeric_limits<float>::denorm_min()),
                             std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             std::nan(""),
                             -std::nan("")};
    // 21 values at each precision from 0 to 6 give 147 comparisons.
    for (double v : values)
        for (int decimals = 0; decimals <= 6; ++decimals)
            EXPECT_EQ(ours(v, decimals), printfFixed(v, decimals)) << v << " %." << decimals << "f";
}

// The seed is fixed, so a failure repeats with the same values, and its bit pattern is printed to
// show which one it was.
TEST(FixedFormat, MatchesPrintfOnRandomFloatBitPatterns) {
    std::mt19937 random(12345);
    for (int i = 0; i < 200000; ++i) {
        // Every 32-bit pattern is some float, so NaNs, infinities and subnormals all come up.
        const float f = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
        // Decimals cycle through 1 to 4, the float precisions that the reports use.
        const int decimals = 1 + i % 4;
        ASSERT_EQ(ours(f, decimals), printfFixed(f, decimals)) << std::bit_cast<std::uint32_t>(f);
    }
    for (int i = 0; i < 20000; ++i) {
        // Two 32-bit draws are joined into one 64-bit double pattern.
        const double d =
            std::bit_cast<double>((static_cast<std::uint64_t>(random()) << 32) | random());
        ASSERT_EQ(ours(d, 6), printfFixed(d, 6));
    }
}

// Every (type, decimals) pair that some report prints.
std::set<std::pair<FieldType, int>> printedPrecisions() {
    std::set<std::pair<FieldType, int>> used;
    // Only float and double fields are kept, because only they are printed with decimals. The set
    // keeps one entry for each (type, decimals) pair.
    auto add = [&](LineFields fields) {
        for (const Field& field : fields)
            if (field.type == FieldType::F32 || field.type == FieldType::F64)
                used.insert({field.type, field.decimals});
    };
    for (const SensorBranch& branch : sensorBranches())
        for (const ReportVariant& variant : branch.report->variants) {
            add(variant.format->parkLine);
            for (LineFields fields : variant.format->profileLine)
                add(fields);
        }
    return used;
}

// A value of a field's type, as the renderer widens it.
double asField(FieldType type, double value) {
    // A float field goes through float and back to double, so the test compares the value that the
    // renderer really gets.
    return type == FieldType::F32 ? static_cast<double>(static_cast<float>(value)) : value;
}

// This pins down what the later loops cover. If a report stopped using one of these precisions,
// the tie tests would quietly skip it, and this test fails instead.
TEST(FixedFormat, ReportsPrintFloatsAndDoublesAtTheseDecimals) {
    const auto used = printedPrecisions();
    for (int decimals : {1, 2, 3, 4})
        EXPECT_TRUE(used.count({FieldType::F32, decimals})) << decimals;
    EXPECT_TRUE(used.count({FieldType::F64, 6}));
}

// Exact ties: n + odd / 2^(decimals + 1) is halfway between two printed
// values; printf rounds it to the even one. Both neighbours of each tie too.
TEST(FixedFormat, MatchesPrintfOnTiesOfEveryPrintedPrecision) {
    for (const auto& [type, decimals] : printedPrecisions()) {
        // Take decimals 2: step is 1/8, and odd is 1, 3, 5 and 7, which gives .125, .375, .625 and
        // .875. Each lies halfway between two values with two decimals.
        const double step = std::ldexp(1.0, -(decimals + 1));
        // For float fields the largest sum, 65535 plus a fraction of 2^-5, needs 21 bits. That
        // fits in the float's 24 bits, so each tie stays exact.
        for (double whole : {0.0, 1.0, 7.0, 99.0, 100.0, 1023.0, 4096.0, 6553.0, 65535.0}) {
            for (long odd = 1; odd < (2L << decimals); odd += 2) {
                for (double sign : {1.0, -1.0}) {
                    const double tie = asField(type, sign * (whole + odd * step));
                    const double neighbours[] = {tie, asField(type, std::nextafter(tie, 1e300)),
                                                 asField(type, std::nextafter(tie, -1e300))};
                    for (double v : neighbours)
                        ASSERT_EQ(ours(v, decimals), printfFixed(v, decimals))
                            << v << " %." << decimals << "f";
                }
            }
        }
    }
}

// The values nearest to decimal halfway points k.ddd5 (not exact ties) and
// their neighbours: the cases where one wrong bit of arithmetic shows.
TEST(FixedFormat, MatchesPrintfNearTheHalfwayPointsOfEveryPrintedPrecision) {
    for (const auto& [type, decimals] : printedPrecisions()) {
        // Take decimals 2 and k = 123: halfway is 1.235. No double holds it exactly, so printf's
        // rounding depends on which side of it the stored value lies.
        const double unit = std::pow(10.0, -decimals);
        for (long k = -200000; k <= 200000; k += 7) {
            const double halfway = asField(type, (static_cast<double>(k) + 0.5) * unit);
            // The float nearest the halfway value. The float values one step either side of it are
            // tested as doubles too.
            const float f = static_cast<float>(halfway);
            const double values[] = {halfway, asField(type, std::nextafter(halfway, 1e300)),
                                     asField(type, std::nextafter(halfway, -1e300)),
                                     static_cast<double>(std::nextafter(f, 1e30f)),
                                     static_cast<double>(std::nextafter(f, -1e30f))};
            for (double v : values)
                ASSERT_EQ(ours(v, decimals), printfFixed(v, decimals))
                    << v << " %." << decimals << "f";
        }
    }
}

// The values the decoders store: scaled sensor counts as floats, millionths
// as doubles, over the whole range of their raw integers.
TEST(FixedFormat, MatchesPrintfOnStoredSensorValues) {
    for (const auto& [type, decimals] : printedPrecisions()) {
        // The range ±70000 covers every signed and unsigned 16-bit raw count. Each scaling turns
        // these counts into dense runs of values, like the decoders' stored fields.
        for (long raw = -70000; raw <= 70000; ++raw) {
            const double values[] = {asField(type, raw * 0.1 - 100), asField(type, raw * 0.001),
                                     asField(type, raw * 0.0001 - 5),
                                     asField(type, raw / 1000000.0)};
            for (double v : values)
                ASSERT_EQ(ours(v, decimals), printfFixed(v, decimals))
                    << v << " %." << decimals << "f";
        }
    }
}

TEST(FixedFormat, MatchesPrintfOnRandomDoublesOfEveryPrintedPrecision) {
    std::mt19937_64 random(2024);
    for (const auto& [type, decimals] : printedPrecisions()) {
        for (int i = 0; i < 20000; ++i) {
            // Doubles of any bit pattern, and of few significant bits.
            const double any = std::bit_cast<double>(random());
            // 24 random bits are scaled by 2^-60 to 2^19. These are short binary fractions, which
            // often land exactly on a tie or next to one.
            const double few = std::ldexp(static_cast<double>(random() >> 40),
                                          static_cast<int>(random() % 80) - 60);
            ASSERT_EQ(ours(any, decimals), printfFixed(any, decimals));
            ASSERT_EQ(ours(few, decimals), printfFixed(few, decimals));
            ASSERT_EQ(ours(-few, decimals), printfFixed(-few, decimals));
        }
    }
}

TEST(IntegerFormat, MatchesPrintf) {
    LineBuilder line;
    line.appendSigned(-32768);
    line.append(',');
    line.appendUnsigned(4294967295u);
    line.append(',');
    // INT32_MIN cannot be negated within int32, so its digits must come out without that step.
    line.appendSigned(std::numeric_limits<std::int32_t>::min());
    line.append(',');
    // Each number is padded to two digits, so 7 and 59 give "0759".
    line.appendTwoDigits(7);
    line.appendTwoDigits(59);
    EXPECT_EQ(line.view(), "-32768,4294967295,-2147483648,0759");
}

// Once text would pass kCapacity - 1 characters, the line is flagged as overflowed. The view stays
// at the first kCapacity - 1 characters, with no part of "yz" kept.
TEST(LineBuilder, RefusesTextBeyondItsCapacity) {
    LineBuilder line;
    line.append(std::string(LineBuilder::kCapacity - 1, 'x'));
    EXPECT_FALSE(line.overflowed());
    line.append("yz");
    EXPECT_TRUE(line.overflowed());
    EXPECT_EQ(line.view().size(), LineBuilder::kCapacity - 1);
}

} // namespace
} // namespace xelo
