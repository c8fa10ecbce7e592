// ECOv2 report: readings and median readings as signed 32-bit numbers,
// deviations as signed 16-bit numbers. The classic report writes only the
// 3-channel variant; the 1-, 2- and 4-channel ones only on request.
#include "layouts/ecov2.h"
#include "writers/channel_report.h"
#include "writers/sensor_report.h"

namespace xelo {
namespace {

template <std::size_t N>
using Ecov2Report = ChannelReport<ECOv2Sample<N>, FieldType::I32, FieldType::I16>;

constexpr ReportVariant kVariants[] = {
    {XELO_ECOV2_1CH_DECODED, "1 channel", &Ecov2Report<1>::kFormat, Ecov2Report<1>::kCatalogue,
     /*classic=*/false},
    {XELO_ECOV2_2CH_DECODED, "2 channels", &Ecov2Report<2>::kFormat, Ecov2Report<2>::kCatalogue,
     /*classic=*/false},
    {XELO_ECOV2_3CH_DECODED, "3 channels", &Ecov2Report<3>::kFormat, Ecov2Report<3>::kCatalogue},
    {XELO_ECOV2_4CH_DECODED, "4 channels", &Ecov2Report<4>::kFormat, Ecov2Report<4>::kCatalogue,
     /*classic=*/false},
};

} // namespace

const SensorReport kECOv2Report{"ecov2", kVariants};

} // namespace xelo
