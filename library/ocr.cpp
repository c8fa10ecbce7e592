// OCR radiometer: 4, 7 or 14 channels of unsigned 32-bit counts, with 32-bit
// deviations. Records under "(SS)" are not decoded: only filler may follow.

#include "layouts/ocr.h"
#include "decoders.h"
#include "families/channel_sensor.h"

#include <array>
#include <iterator>

namespace xelo {
namespace {

// Each variant of kOCRVariants with its record sizes: Plain, WithSd, WithMd,
// WithSdMd, ParkLike.
template <std::size_t V>
constexpr ChannelVariant variant(std::array<std::int32_t, kRecordShapeCount> sizes) {
    constexpr OCRVariant v = kOCRVariants[V];
    return {v.formatCode,
            static_cast<std::uint8_t>(v.channels),
            {kOCRLayout<v.channels>, v.successCode},
            sizes};
}
constexpr ChannelVariant kVariants[] = {
    variant<0>({20, 36, 38, 54, 22}),
    variant<1>({32, 60, 62, 90, 34}),
    variant<2>({60, 116, 118, 174, 62}),
};
static_assert(std::size(kVariants) == std::size(kOCRVariants));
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
