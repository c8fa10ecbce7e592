// ECO report: all three variants, readings and median readings as signed
// 16-bit numbers, deviations as signed 8-bit numbers.
#include "layouts/eco.h"
#include "writers/channel_report.h"
#include "writers/sensor_report.h"

namespace xelo {
namespace {

template <std::size_t N>
using EcoReport = ChannelReport<ECOSample<N>, FieldType::I16, FieldType::I8>;

constexpr AcceptedCode kAccepted[] = {
    {XELO_ECO_1CH_DECODED, &EcoReport<1>::kFormat},
    {XELO_ECO_2CH_DECODED, &EcoReport<2>::kFormat},
    {XELO_ECO_3CH_DECODED, &EcoReport<3>::kFormat},
};

} // namespace

const SensorReport kECOReport{kAccepted, {}, fileCorrupted};

} // namespace xelo
