// OCR radiometer result areas: 4, 7 or 14 channels (FormatCode 4, 5, 6), each
// reading and deviation an unsigned 32-bit count carried unchanged.
#pragma once

#include "channel_sample.h"

#include <cstddef>

#include "xelo_result_codes.h"

#include <cstdint>

namespace xelo {

// The offset checks below fix each sample at 13 + 12N bytes. It has a 9-byte head, then N
// readings, N deviations, a 4-byte median pressure and N median readings, each reading 4 bytes.
// For N = 4 that is 9 + 16 + 16 + 4 + 16 = 61.
template <std::size_t N> using OCRSample = ChannelSample<N, std::uint32_t, std::uint32_t>;
// The checks below fit six sections of 2500, 500, 500, 100, 2500 and 300 samples, each after a
// 2-byte count. The whole area is therefore 12 + 6400 × stride; for N = 4 that is 12 + 6400 × 61 =
// 390412.
template <std::size_t N> using OCRResult = ChannelResult<OCRSample<N>>;
// Code that walks the area through this ResultLayout must reach the same bytes as code using the
// structs. The checks below compare each size() and countOffset() with sizeof and offsetof.
template <std::size_t N> inline constexpr ResultLayout kOCRLayout = kChannelLayout<OCRSample<N>>;

// The variants, the one list the decoder, the writer and the fuzz targets
// take their FormatCodes, channel counts and success codes from. The
// 14-channel variant's success code is 4, below the others'.
struct OCRVariant {
    std::uint8_t formatCode;
    // ocr.cpp narrows this to 8 bits and uses it as the template argument of kOCRLayout. Each
    // value must therefore be a channel count that has a layout here.
    std::size_t channels;
    std::int32_t successCode;
};
// ocr.cpp reads these entries by position, pairing index 0, 1 and 2 with its own record-size
// lists. Reordering the entries would give a variant another variant's record sizes.
inline constexpr OCRVariant kOCRVariants[] = {
    {XELO_FORMAT_OCR_4CH, 4, XELO_OCR_4CH_DECODED},
    {XELO_FORMAT_OCR_7CH, 7, XELO_OCR_7CH_DECODED},
    {XELO_FORMAT_OCR_14CH, 14, XELO_OCR_14CH_DECODED},
};

static_assert(sizeof(OCRSample<4>) == 61 && kOCRLayout<4>.stride == 61);
static_assert(offsetof(OCRSample<4>, channel) == 9);
static_assert(offsetof(OCRSample<4>, channelSd) == 25);
static_assert(offsetof(OCRSample<4>, medianPressure) == 41);
static_assert(offsetof(OCRSample<4>, medianChannel) == 45);
// parkCount follows the first count and 2500 samples: 2 + 2500 × 61 = 152502.
static_assert(sizeof(OCRResult<4>) == 390412 && kOCRLayout<4>.size() == 390412);
static_assert(offsetof(OCRResult<4>, parkCount) == 152502 &&
              kOCRLayout<4>.countOffset(1) == 152502);
static_assert(offsetof(OCRResult<4>, deepProfileCount) == 183004 &&
              kOCRLayout<4>.countOffset(2) == 183004);
static_assert(offsetof(OCRResult<4>, shortParkCount) == 213506 &&
              kOCRLayout<4>.countOffset(3) == 213506);
static_assert(offsetof(OCRResult<4>, ascentCount) == 219608 &&
              kOCRLayout<4>.countOffset(4) == 219608);
static_assert(offsetof(OCRResult<4>, surfaceCount) == 372110 &&
              kOCRLayout<4>.countOffset(5) == 372110);
static_assert(channelShapeHolds<OCRSample<4>, OCRResult<4>>());

// With N = 7 the deviations start at 9 + 7 × 4 = 37, and the sample is 13 + 84 = 97 bytes.
static_assert(sizeof(OCRSample<7>) == 97 && kOCRLayout<7>.stride == 97);
static_assert(offsetof(OCRSample<7>, channel) == 9);
static_assert(offsetof(OCRSample<7>, channelSd) == 37);
static_assert(offsetof(OCRSample<7>, medianPressure) == 65);
static_assert(offsetof(OCRSample<7>, medianChannel) == 69);
// The total is 12 + 6400 × 97 = 620812.
static_assert(sizeof(OCRResult<7>) == 620812 && kOCRLayout<7>.size() == 620812);
static_assert(offsetof(OCRResult<7>, parkCount) == 242502 &&
              kOCRLayout<7>.countOffset(1) == 242502);
static_assert(offsetof(OCRResult<7>, deepProfileCount) == 291004 &&
              kOCRLayout<7>.countOffset(2) == 291004);
static_assert(offsetof(OCRResult<7>, shortParkCount) == 339506 &&
              kOCRLayout<7>.countOffset(3) == 339506);
static_assert(offsetof(OCRResult<7>, ascentCount) == 349208 &&
              kOCRLayout<7>.countOffset(4) == 349208);
static_assert(offsetof(OCRResult<7>, surfaceCount) == 591710 &&
              kOCRLayout<7>.countOffset(5) == 591710);
static_assert(channelShapeHolds<OCRSample<7>, OCRResult<7>>());

// With N = 14 the deviations start at 9 + 56 = 65, and the sample is 13 + 168 = 181 bytes.
static_assert(sizeof(OCRSample<14>) == 181 && kOCRLayout<14>.stride == 181);
static_assert(offsetof(OCRSample<14>, channel) == 9);
static_assert(offsetof(OCRSample<14>, channelSd) == 65);
static_assert(offsetof(OCRSample<14>, medianPressure) == 121);
static_assert(offsetof(OCRSample<14>, medianChannel) == 125);
// The total is 12 + 6400 × 181 = 1158412, the largest of the three variants.
static_assert(sizeof(OCRResult<14>) == 1158412 && kOCRLayout<14>.size() == 1158412);
static_assert(offsetof(OCRResult<14>, parkCount) == 452502 &&
              kOCRLayout<14>.countOffset(1) == 452502);
static_assert(offsetof(OCRResult<14>, deepProfileCount) == 543004 &&
              kOCRLayout<14>.countOffset(2) == 543004);
static_assert(offsetof(OCRResult<14>, shortParkCount) == 633506 &&
              kOCRLayout<14>.countOffset(3) == 633506);
static_assert(offsetof(OCRResult<14>, ascentCount) == 651608 &&
              kOCRLayout<14>.countOffset(4) == 651608);
static_assert(offsetof(OCRResult<14>, surfaceCount) == 1104110 &&
              kOCRLayout<14>.countOffset(5) == 1104110);
static_assert(channelShapeHolds<OCRSample<14>, OCRResult<14>>());

} // namespace xelo
