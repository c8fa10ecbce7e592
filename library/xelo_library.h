/* The C interface of the decoding library XELOLibrary_2_0: cdecl functions
 * with C linkage, looked up by these exact names. */
#ifndef XELO_LIBRARY_H
#define XELO_LIBRARY_H

#include <stdint.h>

#include "xelo_result_codes.h"

#if defined(_WIN32)
/* On Windows each function uses the cdecl convention, the same as the VersionFunction and
   DecodeFunction pointer types below, so a caller that looks an export up by name calls it with a
   matching convention. */
#define XELO_CDECL __cdecl
#if defined(XELO_BUILDING_LIBRARY)
/* Only the build of the library itself marks these functions for export; any other includer gets
   an empty XELO_API, so the declarations stay plain. */
#define XELO_API __declspec(dllexport)
#else
#define XELO_API
#endif
#else
#define XELO_CDECL
#if defined(XELO_BUILDING_LIBRARY)
/* Default visibility keeps these functions exported even when the rest of the library is built
   with hidden symbols. */
#define XELO_API __attribute__((visibility("default")))
#else
#define XELO_API
#endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Writes the library version ("v2.00") as NUL-terminated text. */
typedef void(XELO_CDECL* VersionFunction)(char* text);
/* Decodes one data file into the caller's result area; returns a ResultCode. */
typedef int32_t(XELO_CDECL* DecodeFunction)(void* result, const uint8_t* data, int32_t length);

/* The text is written with snprintf bounded at 16 bytes, so `text` must point to at least 16
   writable bytes; a null `text` writes nothing. */
XELO_API void XELO_CDECL _vFDecoderVersion(char* text);
/* Each decoder export is named as XELO_DECODER_EXPORT_NAME of sensor_registry.h spells it, one for
   each XELO_LIBRARY_SENSORS entry; RAMSES has none here. */
XELO_API int32_t XELO_CDECL _iRERUDODDecodeDataSBE41(void* result, const uint8_t* data,
                                                     int32_t length);
XELO_API int32_t XELO_CDECL _iRERUDODDecodeDataDO(void* result, const uint8_t* data,
                                                  int32_t length);
XELO_API int32_t XELO_CDECL _iRERUDODDecodeDataOCR(void* result, const uint8_t* data,
                                                   int32_t length);
XELO_API int32_t XELO_CDECL _iRERUDODDecodeDataECO(void* result, const uint8_t* data,
                                                   int32_t length);
XELO_API int32_t XELO_CDECL _iRERUDODDecodeDataECOv2(void* result, const uint8_t* data,
                                                     int32_t length);
XELO_API int32_t XELO_CDECL _iRERUDODDecodeDataCROVER(void* result, const uint8_t* data,
                                                      int32_t length);
XELO_API int32_t XELO_CDECL _iRERUDODDecodeDataSBEPH(void* result, const uint8_t* data,
                                                     int32_t length);
/* One export serves both SUNA variants: the first byte (FormatCode 12 or 13) picks the list
   length, and any other first byte is refused before the area is touched. */
XELO_API int32_t XELO_CDECL _iRERUDODDecodeDataSUNA(void* result, const uint8_t* data,
                                                    int32_t length);
XELO_API int32_t XELO_CDECL _iRERUDODDecodeDataUVP6Lpm(void* result, const uint8_t* data,
                                                       int32_t length);
XELO_API int32_t XELO_CDECL _iRERUDODDecodeDataUVP6Blk(void* result, const uint8_t* data,
                                                       int32_t length);
XELO_API int32_t XELO_CDECL _iRERUDODDecodeDataExtTrig(void* result, const uint8_t* data,
                                                       int32_t length);

#ifdef __cplusplus
}
#endif

#endif
