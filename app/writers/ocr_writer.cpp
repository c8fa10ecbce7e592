// OCR report: counts as unsigned 32-bit numbers. The classic report writes
// only the 4-channel variant; the 7- and 14-channel ones only on request.
#include "layouts/ocr.h"
#include "writers/channel_report.h"
#include "writers/sensor_report.h"

#include <iterator>
#include <string_view>

namespace xelo {
namespace {

template <std::size_t N>
using OcrReport = ChannelReport<OCRSample<N>, FieldType::U32, FieldType::U32>;

// Each variant of kOCRVariants; only the first is a classic report.
template <std::size_t V> consteval ReportVariant variant(std::string_view label, bool classic) {
    constexpr OCRVariant v = kOCRVariants[V];
    return {v.successCode, label, &OcrReport<v.channels>::kFormat,
            OcrReport<v.channels>::kCatalogue, classic};
}
constexpr ReportVariant kVariants[] = {
    variant<0>("4 channels", true),
    variant<1>("7 channels", false),
    variant<2>("14 channels", false),
};
static_assert(std::size(kVariants) == std::size(kOCRVariants));

} // namespace

const SensorReport kOCRReport{"ocr", kVariants};

} // namespace xelo
