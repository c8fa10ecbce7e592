// RAMSES report: Descent, Park and Ascent; mode lines for RW and DW in the
// profile sections; eight values and the counted list on every line.
#include "layouts/ramses.h"
#include "writers/sensor_report.h"

#include <cstddef>

namespace xelo {
namespace {

constexpr Field kLine[] = {
    f32(offsetof(RAMSESSample, float1), 2),
    integer(offsetof(RAMSESSample, word1), FieldType::U16),
    f32(offsetof(RAMSESSample, float2), 2),
    f32(offsetof(RAMSESSample, float3), 2),
    f32(offsetof(RAMSESSample, float4), 3),
    f32(offsetof(RAMSESSample, float5), 3),
    integer(offsetof(RAMSESSample, word2), FieldType::U16),
    integer(offsetof(RAMSESSample, listCount), FieldType::U8),
    // Never more values than the sample holds, whatever the count says.
    {offsetof(RAMSESSample, listValues), FieldType::U16, 0, kRAMSESListCapacity,
     offsetof(RAMSESSample, listCount)},
};

constexpr std::uint8_t kRwDw = modeMask({RW, DW});

// A RAMSES decoder splits the 620 slots that Park shares with DeepProfile
// and ShortPark as it likes, and sizes Ascent within DecodeBuffer: each
// section is read as far as its region reaches.
constexpr std::uint32_t kParkReach =
    (kRAMSESLayout.countOffset(Ascent) - kRAMSESLayout.arrayOffset(Park)) / kRAMSESLayout.stride;
constexpr std::uint32_t kAscentReach =
    (kDecodeBufferSize - kRAMSESLayout.arrayOffset(Ascent)) / kRAMSESLayout.stride;
static_assert(kParkReach == 620 && kAscentReach == 2912);

constexpr ReportFormat kFormat{
    kRAMSESLayout,
    {true, true, false, false, true, false},
    {kRwDw, 0, 0, 0, kRwDw, 0},
    {kLine, kLine, kLine, kLine, kLine, kLine, kLine},
    kLine,
    {kRAMSESLayout.capacity[Descent], kParkReach, 0, 0, kAscentReach, 0},
};

constexpr CatalogueField kCatalogue[] = {
    {"float1", "1", "real value 1", "", kLine[0]},
    {"word1", "1", "integer value 1", "", kLine[1]},
    {"float2", "1", "real value 2", "", kLine[2]},
    {"float3", "1", "real value 3", "", kLine[3]},
    {"float4", "1", "real value 4", "", kLine[4]},
    {"float5", "1", "real value 5", "", kLine[5]},
    {"word2", "1", "integer value 2", "", kLine[6]},
    {"list_count", "1", "number of list values", "", kLine[7]},
    {"list", "1", "list value", "", kLine[8]},
};

constexpr ReportVariant kVariants[] = {{XELO_RAMSES_DECODED, "", &kFormat, kCatalogue}};

} // namespace

// A failed decode is reported like the other sensors' failures.
const SensorReport kRAMSESReport{"ramses", kVariants};

} // namespace xelo
