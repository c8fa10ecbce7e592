// OCR radiometer: 4, 7 or 14 channels of unsigned 32-bit counts, with 32-bit
// deviations. Records under "(SS)" are not decoded: only filler may follow.

#include "layouts/ocr.h"
#include "decoders.h"
#include "families/channel_sensor.h"

namespace xelo {
namespace {

// The 14-channel variant's success code is 4, below the others'.
// Record sizes: Plain, WithSd, WithMd, WithSdMd, ParkLike.
constexpr ChannelVariant kVariants[] = {
    {XELO_FORMAT_OCR_4CH, 4, {kOCRLayout<4>, XELO_OCR_4CH_DECODED}, {20, 36, 38, 54, 22}},
    {XELO_FORMAT_OCR_7CH, 7, {kOCRLayout<7>, XELO_OCR_7CH_DECODED}, {32, 60, 62, 90, 34}},
    {XELO_FORMAT_OCR_14CH, 14, {kOCRLayout<14>, XELO_OCR_14CH_DECODED}, {60, 116, 118, 174, 62}},
};
constexpr ChannelSensor kOCR{4, 4, 4, SsRecords::EndIfFiller, kVariants};

static_assert(recordSizesHold(kOCR, kVariants[0]) && sampleHolds<OCRSample<4>>(kOCR, kVariants[0]));
static_assert(recordSizesHold(kOCR, kVariants[1]) && sampleHolds<OCRSample<7>>(kOCR, kVariants[1]));
static_assert(recordSizesHold(kOCR, kVariants[2]) &&
              sampleHolds<OCRSample<14>>(kOCR, kVariants[2]));

} // namespace

std::int32_t decodeOCR(ModuleState& state, void* result, const std::uint8_t* data,
                       std::int32_t length) {
    return decodeChannelSensor(kOCR, state, result, data, length);
}

} // namespace xelo
