// ResultCode values shared by every decoder, from the public header. Success
// codes are per sensor variant and positive; these are the errors.
#pragma once

#include "xelo_result_codes.h"

#include <array>
#include <cstdint>

namespace xelo {

inline constexpr std::int32_t kNoResultArea = XELO_NO_RESULT_AREA;
inline constexpr std::int32_t kFramingError = XELO_FRAMING_ERROR;
inline constexpr std::int32_t kDescentFull = XELO_DESCENT_FULL;
inline constexpr std::int32_t kOtherSectionFull = XELO_SECTION_FULL;

// Overflow code per section for every sensor but SBE41.
inline constexpr std::array<std::int32_t, 6> kCommonOverflowCodes = {
    kDescentFull,      kOtherSectionFull, kOtherSectionFull,
    kOtherSectionFull, kOtherSectionFull, kOtherSectionFull};

} // namespace xelo
