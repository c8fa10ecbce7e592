// ECOv2 bio-optical sensor: 1 to 4 channels of 32-bit readings with 16-bit
// deviations. A record under "(SS)" is a framing error.

#include "layouts/ecov2.h"
#include "decoders.h"
#include "families/channel_sensor.h"

namespace xelo {
namespace {

// Record sizes: Plain, WithSd, WithMd, WithSdMd, ParkLike.
constexpr ChannelVariant kVariants[] = {
    {XELO_FORMAT_ECOV2_1CH, 1, {kECOv2Layout<1>, XELO_ECOV2_1CH_DECODED}, {8, 10, 14, 16, 10}},
    {XELO_FORMAT_ECOV2_2CH, 2, {kECOv2Layout<2>, XELO_ECOV2_2CH_DECODED}, {12, 16, 22, 26, 14}},
    {XELO_FORMAT_ECOV2_3CH, 3, {kECOv2Layout<3>, XELO_ECOV2_3CH_DECODED}, {16, 22, 30, 36, 18}},
    {XELO_FORMAT_ECOV2_4CH, 4, {kECOv2Layout<4>, XELO_ECOV2_4CH_DECODED}, {20, 28, 38, 46, 22}},
};
constexpr ChannelSensor kECOv2{4, 2, 4, SsRecords::Refuse, kVariants};

static_assert(recordSizesHold(kECOv2, kVariants[0]) &&
              sampleHolds<ECOv2Sample<1>>(kECOv2, kVariants[0]));
static_assert(recordSizesHold(kECOv2, kVariants[1]) &&
              sampleHolds<ECOv2Sample<2>>(kECOv2, kVariants[1]));
static_assert(recordSizesHold(kECOv2, kVariants[2]) &&
              sampleHolds<ECOv2Sample<3>>(kECOv2, kVariants[2]));
static_assert(recordSizesHold(kECOv2, kVariants[3]) &&
              sampleHolds<ECOv2Sample<4>>(kECOv2, kVariants[3]));

} // namespace

std::int32_t decodeECOv2(ModuleState& state, void* result, const std::uint8_t* data,
                         std::int32_t length) {
    return decodeChannelSensor(kECOv2, state, result, data, length);
}

} // namespace xelo
