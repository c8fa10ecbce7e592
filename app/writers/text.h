// Text assembly for report lines and messages, with the C conversions the
// reports use ("%.Nf", "%u", "%d", "%02u") done by our own code and
// std::to_chars, so that the text is the same on every platform and no locale
// or allocation gets in.
#pragma once

#include <array>
#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

namespace xelo {

class LineBuilder {
  public:
    static constexpr std::size_t kCapacity = 16384;

    void clear() {
        size_ = 0;
        overflowed_ = false;
    }
    std::string_view view() const { return {buffer_, size_}; }
    bool overflowed() const { return overflowed_; }

    void append(std::string_view text) {
        if (text.size() > kCapacity - size_) {
            overflowed_ = true;
            return;
        }
        std::memcpy(buffer_ + size_, text.data(), text.size());
        size_ += text.size();
    }
    void append(char c) { append(std::string_view(&c, 1)); }

    // "%.<decimals>f" of a double: exact decimal expansion, ties to even,
    // "nan", "-nan", "inf" and "-inf" as glibc prints them.
    void appendFixed(double value, int decimals) {
        if (kCapacity - size_ >= kFixedRoom) {
            if (char* end = writeFixedExact(buffer_ + size_, value, decimals)) {
                size_ = static_cast<std::size_t>(end - buffer_);
                return;
            }
        }
        char digits[400];
        const auto r = std::to_chars(digits, digits + sizeof digits, value,
                                     std::chars_format::fixed, decimals);
        append(std::string_view(digits, static_cast<std::size_t>(r.ptr - digits)));
    }
    void appendUnsigned(std::uint64_t value) { appendInteger(value); }
    void appendSigned(std::int64_t value) { appendInteger(value); }
    // "%02u"
    void appendTwoDigits(unsigned value) {
        if (value < 10) append('0');
        appendInteger(value);
    }

  private:
    template <class Int> void appendInteger(Int value) {
        const auto r = std::to_chars(buffer_ + size_, buffer_ + kCapacity, value);
        if (r.ec != std::errc()) {
            overflowed_ = true;
            return;
        }
        size_ = static_cast<std::size_t>(r.ptr - buffer_);
    }

    static constexpr int kFastDecimals = 9;
    // A sign, at most 20 digits and the point.
    static constexpr std::size_t kFixedRoom = 22;
    static constexpr std::array<std::uint64_t, 20> kPowersOfTen = [] {
        std::array<std::uint64_t, 20> powers{};
        std::uint64_t power = 1;
        for (std::uint64_t& p : powers) {
            p = power;
            power *= 10;
        }
        return powers;
    }();
    // The largest mantissa whose product with 10^decimals fits in 64 bits.
    static constexpr std::array<std::uint64_t, kFastDecimals + 1> kLargestMantissa = [] {
        std::array<std::uint64_t, kFastDecimals + 1> largest{};
        for (std::size_t d = 0; d < largest.size(); ++d)
            largest[d] = std::numeric_limits<std::uint64_t>::max() / kPowersOfTen[d];
        return largest;
    }();

#ifdef __SIZEOF_INT128__
    __extension__ typedef unsigned __int128 Wide;
#endif

    // product x 2^exponent rounded to an integer, ties to even, into `scaled`;
    // false when that does not fit in 64 bits.
    template <class Unsigned>
    static bool roundProduct(Unsigned product, int exponent, std::uint64_t& scaled) {
        constexpr int kBits = static_cast<int>(sizeof(Unsigned) * 8);
        if (exponent >= 0) {
            if (exponent >= kBits || product > (~Unsigned{0} >> exponent)) return false;
            product <<= exponent;
        } else if (exponent > -kBits) {
            const int shift = -exponent;
            const Unsigned rest = product & ((Unsigned{1} << shift) - 1);
            const Unsigned half = Unsigned{1} << (shift - 1);
            product >>= shift;
            if (rest > half || (rest == half && (product & 1) != 0)) ++product;
        } else if (exponent == -kBits) {
            return false;
        } else {
            product = 0; // below half a unit of the last decimal
        }
        if constexpr (sizeof(Unsigned) > sizeof(std::uint64_t)) {
            if (product > std::numeric_limits<std::uint64_t>::max()) return false;
        }
        scaled = static_cast<std::uint64_t>(product);
        return true;
    }

    // "%.<decimals>f" in integer arithmetic, for the values whose mantissa
    // times 10^decimals fits in 64 bits (128 where the compiler has them) and
    // whose scaled value fits in 64: every float below 2^34 with up to 9
    // decimals (below 2^50 with up to 4), and the doubles below about 10^13
    // with 6 decimals. The value is m x 2^e exactly; m x 10^decimals x 2^e
    // rounded to an integer, ties to even, is the number printed, with the
    // point before its last `decimals` digits. `out` has kFixedRoom bytes of
    // room. Returns the end of the text, or null for the other values.
    static char* writeFixedExact(char* out, double value, int decimals) {
        if (decimals < 0 || decimals > kFastDecimals) return nullptr;
        const auto bits = std::bit_cast<std::uint64_t>(value);
        const auto biasedExponent = static_cast<int>(bits >> 52 & 0x7FF);
        if (biasedExponent == 0x7FF) return nullptr; // infinities and NaNs
        std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
        int exponent = -1074;
        if (biasedExponent != 0) {
            mantissa |= std::uint64_t{1} << 52;
            exponent = biasedExponent - 1075;
        }
        std::uint64_t scaled = 0; // the value times 10^decimals, rounded
        if (mantissa != 0) {
            const int zeros = std::countr_zero(mantissa);
            mantissa >>= zeros;
            exponent += zeros;
            const std::uint64_t power = kPowersOfTen[static_cast<std::size_t>(decimals)];
            if (mantissa <= kLargestMantissa[static_cast<std::size_t>(decimals)]) {
                if (!roundProduct(mantissa * power, exponent, scaled)) return nullptr;
            } else {
#ifdef __SIZEOF_INT128__
                // A double's whole mantissa: the product takes 128 bits.
                if (!roundProduct(static_cast<Wide>(mantissa) * power, exponent, scaled))
                    return nullptr;
#else
                return nullptr;
#endif
            }
        }
        if ((bits >> 63) != 0) *out++ = '-';
        // The length first, then the digits from the last one backwards, two
        // at a time, straight into `out`.
        const int approximate = std::bit_width(scaled | 1) * 1233 >> 12; // floor(log10) or one more
        int digits =
            approximate + 1 - (scaled < kPowersOfTen[static_cast<std::size_t>(approximate)]);
        if (digits < decimals + 1) digits = decimals + 1;
        char* const end = out + digits + (decimals > 0 ? 1 : 0);
        char* p = end;
        int decimalsLeft = decimals;
        for (; decimalsLeft >= 2; decimalsLeft -= 2) {
            putPair(p -= 2, scaled % 100);
            scaled /= 100;
        }
        if (decimalsLeft == 1) {
            *--p = static_cast<char>('0' + scaled % 10);
            scaled /= 10;
        }
        if (decimals > 0) *--p = '.';
        while (p - out >= 2) {
            putPair(p -= 2, scaled % 100);
            scaled /= 100;
        }
        if (p != out) *--p = static_cast<char>('0' + scaled);
        return end;
    }

    static void putPair(char* p, std::uint64_t value) {
        const std::size_t pair = static_cast<std::size_t>(value) * 2;
        p[0] = kDigitPairs[pair];
        p[1] = kDigitPairs[pair + 1];
    }

    static constexpr char kDigitPairs[] = "00010203040506070809"
                                          "10111213141516171819"
                                          "20212223242526272829"
                                          "30313233343536373839"
                                          "40414243444546474849"
                                          "50515253545556575859"
                                          "60616263646566676869"
                                          "70717273747576777879"
                                          "80818283848586878889"
                                          "90919293949596979899";

    char buffer_[kCapacity];
    std::size_t size_ = 0;
    bool overflowed_ = false;
};

} // namespace xelo
