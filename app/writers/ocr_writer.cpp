// OCR report: only the 4-channel variant is written, its counts as unsigned
// 32-bit numbers. The 7- and 14-channel variants decode but have no report.
#include "layouts/ocr.h"
#include "writers/channel_report.h"
#include "writers/sensor_report.h"

namespace xelo {
namespace {

using FourChannels = ChannelReport<OCRSample<4>, FieldType::U32, FieldType::U32>;

constexpr AcceptedCode kAccepted[] = {{XELO_OCR_4CH_DECODED, &FourChannels::kFormat}};
constexpr std::int32_t kUnknownSensor[] = {XELO_OCR_7CH_DECODED, XELO_OCR_14CH_DECODED};

} // namespace

const SensorReport kOCRReport{kAccepted, kUnknownSensor, fileCorrupted};

} // namespace xelo
