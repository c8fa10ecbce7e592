// The natural logarithm and the sine that the seawater properties need, in
// portable double arithmetic: the same bits on every platform, and no call
// into the C library's libm, so that xelo-decode starts without loading it.
// Both are within one unit in the last place of the exact value.
#pragma once

namespace xelo::elementary {

// ln x for every double: -inf at 0, NaN below 0 and for NaN, +inf at +inf.
double log(double x);

// sin x, for |x| <= 2^20 (latitudes in radians lie far inside); NaN beyond,
// and for infinities and NaN.
double sin(double x);

} // namespace xelo::elementary
