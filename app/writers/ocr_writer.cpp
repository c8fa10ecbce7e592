// OCR report: counts as unsigned 32-bit numbers. The classic report writes
// only the 4-channel variant; the 7- and 14-channel ones only on request.
#include "layouts/ocr.h"
#include "writers/channel_report.h"
#include "writers/sensor_report.h"

namespace xelo {
namespace {

template <std::size_t N>
using OcrReport = ChannelReport<OCRSample<N>, FieldType::U32, FieldType::U32>;

constexpr ReportVariant kVariants[] = {
    {XELO_OCR_4CH_DECODED, "4 channels", &OcrReport<4>::kFormat, OcrReport<4>::kCatalogue},
    {XELO_OCR_7CH_DECODED, "7 channels", &OcrReport<7>::kFormat, OcrReport<7>::kCatalogue,
     /*classic=*/false},
    {XELO_OCR_14CH_DECODED, "14 channels", &OcrReport<14>::kFormat, OcrReport<14>::kCatalogue,
     /*classic=*/false},
};

} // namespace

const SensorReport kOCRReport{"ocr", kVariants};

} // namespace xelo
