// ECO report: all three variants, readings and median readings as signed
// 16-bit numbers, deviations as signed 8-bit numbers.
#include "layouts/eco.h"
#include "writers/channel_report.h"
#include "writers/sensor_report.h"

namespace xelo {
namespace {

template <std::size_t N>
using EcoReport = ChannelReport<ECOSample<N>, FieldType::I16, FieldType::I8>;

constexpr ReportVariant kVariants[] = {
    {XELO_ECO_1CH_DECODED, "1 channel", &EcoReport<1>::kFormat, EcoReport<1>::kCatalogue},
    {XELO_ECO_2CH_DECODED, "2 channels", &EcoReport<2>::kFormat, EcoReport<2>::kCatalogue},
    {XELO_ECO_3CH_DECODED, "3 channels", &EcoReport<3>::kFormat, EcoReport<3>::kCatalogue},
};

} // namespace

const SensorReport kECOReport{"eco", kVariants};

} // namespace xelo
