/*
 * Holds, as compile-time data, what each exported decoder promises the fuzz targets: its name,
 * bound entry, decode function, variants (FormatCode, success code, layout), whether an unknown
 * FormatCode is refused before the area is touched, and a mask per section of the kinds it may
 * store. A static_assert ties the table's names and order to the sensor registry, so a sensor
 * added there without a row here fails to compile. decoderCatalog hands the table out as a span
 * over static storage, and findDecoder searches it by name.
 */
#include "decoder_catalog.h"

#include "core/library_binding.h"
#include "layouts/crover.h"
#include "layouts/do.h"
#include "layouts/eco.h"
#include "layouts/ecov2.h"
#include "layouts/ext_trig.h"
#include "layouts/ocr.h"
#include "layouts/sbe41.h"
#include "layouts/sbeph.h"
#include "layouts/suna.h"
#include "layouts/uvp6_blk.h"
#include "layouts/uvp6_lpm.h"
#include "sensor_registry.h"
#include "xelo_result_codes.h"

#include <iterator>

namespace xelo::fuzz {
namespace {

// Both FormatCodes share one success code and layout, so either first byte leads to the same
// checks.
constexpr Variant kSBE41[] = {{XELO_FORMAT_SBE41, XELO_SBE41_DECODED, kSBE41Layout},
                              {XELO_FORMAT_SBE41_PLAIN, XELO_SBE41_DECODED, kSBE41Layout}};
constexpr Variant kDO[] = {{XELO_FORMAT_DO, XELO_DO_DECODED, kDOLayout}};
// A template, so that v.channels is a constant expression and can select the kOCRLayout instance.
template <std::size_t V> constexpr Variant ocrVariant() {
    constexpr OCRVariant v = kOCRVariants[V];
    return {v.formatCode, v.successCode, kOCRLayout<v.channels>};
}
constexpr Variant kOCR[] = {ocrVariant<0>(), ocrVariant<1>(), ocrVariant<2>()};
// Fails to compile if an OCR variant is added to kOCRVariants without a row here.
static_assert(std::size(kOCR) == std::size(kOCRVariants));
constexpr Variant kECO[] = {{XELO_FORMAT_ECO_1CH, XELO_ECO_1CH_DECODED, kECOLayout<1>},
                            {XELO_FORMAT_ECO_2CH, XELO_ECO_2CH_DECODED, kECOLayout<2>},
                            {XELO_FORMAT_ECO_3CH, XELO_ECO_3CH_DECODED, kECOLayout<3>}};
constexpr Variant kECOv2[] = {{XELO_FORMAT_ECOV2_1CH, XELO_ECOV2_1CH_DECODED, kECOv2Layout<1>},
                              {XELO_FORMAT_ECOV2_2CH, XELO_ECOV2_2CH_DECODED, kECOv2Layout<2>},
                              {XELO_FORMAT_ECOV2_3CH, XELO_ECOV2_3CH_DECODED, kECOv2Layout<3>},
                              {XELO_FORMAT_ECOV2_4CH, XELO_ECOV2_4CH_DECODED, kECOv2Layout<4>}};
constexpr Variant kCROVER[] = {{XELO_FORMAT_CROVER, XELO_CROVER_DECODED, kCROVERLayout}};
constexpr Variant kSBEPH[] = {{XELO_FORMAT_SBEPH, XELO_SBEPH_DECODED, kSBEPHLayout}};
constexpr Variant kSUNA[] = {{XELO_FORMAT_SUNA_45, XELO_SUNA_45_DECODED, kSUNAShortLayout},
                             {XELO_FORMAT_SUNA_90, XELO_SUNA_90_DECODED, kSUNALongLayout}};
constexpr Variant kUVP6Lpm[] = {{XELO_FORMAT_UVP6_LPM, XELO_UVP6_LPM_DECODED, kUVP6LpmLayout}};
constexpr Variant kUVP6Blk[] = {{XELO_FORMAT_UVP6_BLK, XELO_UVP6_BLK_DECODED, kUVP6BlkLayout}};
constexpr Variant kExtTrig[] = {{XELO_FORMAT_EXT_TRIG, XELO_EXT_TRIG_DECODED, kExtTrigLayout}};

// Per the header, bit k allows kind k; kAnyMode sets all seven, unlike kProfileModes, which leaves
// out SS.
constexpr std::uint8_t kAnyMode = modeMask({SS, RW, AM, AM_SD, AM_MD, AM_SD_MD, DW});
constexpr std::uint8_t kRwDw = modeMask({RW, DW});
constexpr std::uint8_t kRwAmDw = modeMask({RW, AM, DW});
// Profile sections hold the modes, park-like ones RW.
constexpr std::array<std::uint8_t, 6> kModesAndRw = {kProfileModes, kRwOnly,       kProfileModes,
                                                     kRwOnly,       kProfileModes, kRwOnly};

// The six masks follow section order: Descent, Park, Deep profile, Short park, Ascent, Surface.
// sbe41 alone accepts SS in Ascent and RW in Surface; crover, sbeph, suna and both uvp6 rows store
// nothing in Surface. The boolean is true only for ocr, ecov2, eco and suna.
constexpr DecoderInfo kCatalog[] = {
    {"sbe41",
     kSBE41Entry,
     &_iRERUDODDecodeDataSBE41,
     kSBE41,
     false,
     {kProfileModes, kRwOnly, kProfileModes, kRwOnly, kAnyMode, kRwOnly}},
    {"do", kDOEntry, &_iRERUDODDecodeDataDO, kDO, false, kModesAndRw},
    {"ocr", kOCREntry, &_iRERUDODDecodeDataOCR, kOCR, true, kModesAndRw},
    {"ecov2", kECOv2Entry, &_iRERUDODDecodeDataECOv2, kECOv2, true, kModesAndRw},
    {"eco", kECOEntry, &_iRERUDODDecodeDataECO, kECO, true, kModesAndRw},
    {"crover",
     kCROVEREntry,
     &_iRERUDODDecodeDataCROVER,
     kCROVER,
     false,
     {kProfileModes, kRwOnly, kProfileModes, kRwOnly, kProfileModes, kNone}},
    {"sbeph",
     kSBEPHEntry,
     &_iRERUDODDecodeDataSBEPH,
     kSBEPH,
     false,
     {kProfileModes, kRwOnly, kProfileModes, kRwOnly, kProfileModes, kNone}},
    {"suna",
     kSUNAEntry,
     &_iRERUDODDecodeDataSUNA,
     kSUNA,
     true,
     {kRwDw, kRwOnly, kRwDw, kRwOnly, kRwDw, kNone}},
    {"uvp6_lpm",
     kUVP6LpmEntry,
     &_iRERUDODDecodeDataUVP6Lpm,
     kUVP6Lpm,
     false,
     {kRwAmDw, kRwOnly, kRwAmDw, kRwOnly, kRwAmDw, kNone}},
    {"uvp6_blk",
     kUVP6BlkEntry,
     &_iRERUDODDecodeDataUVP6Blk,
     kUVP6Blk,
     false,
     {kRwOnly, kRwOnly, kRwOnly, kRwOnly, kRwOnly, kNone}},
    {"ext_trig",
     kExtTrigEntry,
     &_iRERUDODDecodeDataExtTrig,
     kExtTrig,
     false,
     {kRwOnly, kRwOnly, kRwOnly, kRwOnly, kRwOnly, kNone}},
};

// The catalogue follows the registry: one decoder per sensor the library
// decodes, in the registry's order, each under its tag.
constexpr std::string_view kLibraryTags[] = {
#define XELO_TAG(Name, tag) tag,
    XELO_LIBRARY_SENSORS(XELO_TAG)
#undef XELO_TAG
};
// constexpr, so that the static_assert below can run it; it checks the sizes first so that the
// indexing stays in range.
constexpr bool followsRegistry() {
    if (std::size(kCatalog) != std::size(kLibraryTags)) return false;
    for (std::size_t i = 0; i < std::size(kCatalog); ++i)
        if (kCatalog[i].name != kLibraryTags[i]) return false;
    return true;
}
static_assert(followsRegistry(), "fuzz/decoder_catalog.cpp lists every sensor of the registry");

} // namespace

// The span views a static array, so it stays valid for the whole program.
std::span<const DecoderInfo> decoderCatalog() {
    return kCatalog;
}

// Returns the first row whose name matches, or null for an unknown name.
const DecoderInfo* findDecoder(std::string_view name) {
    for (const DecoderInfo& info : decoderCatalog())
        if (info.name == name) return &info;
    return nullptr;
}

} // namespace xelo::fuzz
