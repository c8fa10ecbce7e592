/* The text of every result code of every sensor: what the programs say when
 * a decoder returns it, for C and C++ callers alike. Header-only, so that
 * no export is added to the library.
 *
 *   const char* text = xelo_result_text("sbe41", code);
 *
 * The sensor is named by its tag ("sbe41", "do", ..., as in a data file's
 * name), because success codes collide across sensors: 4 is a DO decode and
 * a 14-channel OCR decode. A failure that has no text of its own for the
 * sensor is "The file is corrupted"; an unknown sensor is "Unknown sensor
 * type". The returned text is static; it is never NULL. */
#ifndef XELO_RESULT_TEXT_H
#define XELO_RESULT_TEXT_H

#include <stdint.h>
#include <string.h>

#include "sensor_registry.h"
#include "xelo_result_codes.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct XeloResultText {
    const char* sensor; /* tag: "sbe41" */
    int32_t code;
    const char* text;
} XeloResultText;

/* Every success code of every sensor, and the failures that have a text of
 * their own. */
static const XeloResultText xelo_result_texts[] = {
    {"sbe41", XELO_SBE41_DECODED, "SBE41 CTD data decoded"},
    {"sbe41", XELO_DESCENT_FULL, "Too many data to decode (descent to parking)"},
    {"sbe41", XELO_PARK_FULL, "Too many data to decode (parking drift)"},
    {"sbe41", XELO_DEEP_PROFILE_FULL, "Too many data to decode (descent to profile depth)"},
    {"sbe41", XELO_SHORT_PARK_FULL, "Too many data to decode (short park drift)"},
    {"sbe41", XELO_ASCENT_FULL, "Too many data to decode (ascent)"},
    {"sbe41", XELO_SURFACE_FULL, "Too many data to decode (surface)"},
    {"do", XELO_DO_DECODED, "dissolved-oxygen data decoded"},
    {"ocr", XELO_OCR_4CH_DECODED, "OCR radiometer data decoded (4 channels)"},
    {"ocr", XELO_OCR_7CH_DECODED, "OCR radiometer data decoded (7 channels)"},
    {"ocr", XELO_OCR_14CH_DECODED, "OCR radiometer data decoded (14 channels)"},
    {"ecov2", XELO_ECOV2_1CH_DECODED, "ECOv2 data decoded (1 channel)"},
    {"ecov2", XELO_ECOV2_2CH_DECODED, "ECOv2 data decoded (2 channels)"},
    {"ecov2", XELO_ECOV2_3CH_DECODED, "ECOv2 data decoded (3 channels)"},
    {"ecov2", XELO_ECOV2_4CH_DECODED, "ECOv2 data decoded (4 channels)"},
    {"eco", XELO_ECO_1CH_DECODED, "ECO data decoded (1 channel)"},
    {"eco", XELO_ECO_2CH_DECODED, "ECO data decoded (2 channels)"},
    {"eco", XELO_ECO_3CH_DECODED, "ECO data decoded (3 channels)"},
    {"crover", XELO_CROVER_DECODED, "CROVER transmissometer data decoded"},
    {"sbeph", XELO_SBEPH_DECODED, "pH data decoded"},
    {"suna", XELO_SUNA_45_DECODED, "SUNA nitrate data decoded (45 values)"},
    {"suna", XELO_SUNA_90_DECODED, "SUNA nitrate data decoded (90 values)"},
    {"uvp6_lpm", XELO_UVP6_LPM_DECODED, "UVP6 LPM data decoded"},
    {"uvp6_blk", XELO_UVP6_BLK_DECODED, "UVP6 BLK data decoded"},
    {"ext_trig", XELO_EXT_TRIG_DECODED, "external-trigger data decoded"},
    {"ramses", XELO_RAMSES_DECODED, "RAMSES radiometer data decoded"},
};

/* The sensors of the registry, as tags. */
#define XELO_RESULT_TEXT_TAG(Name, tag) tag,
static const char* const xelo_result_text_sensors[] = {XELO_SENSORS(XELO_RESULT_TEXT_TAG)};
#undef XELO_RESULT_TEXT_TAG

static inline const char* xelo_result_text(const char* sensor, int32_t code) {
    size_t i;
    int known = 0;
    if (sensor == NULL) return "Unknown sensor type";
    for (i = 0; i < sizeof xelo_result_text_sensors / sizeof xelo_result_text_sensors[0]; ++i)
        if (strcmp(xelo_result_text_sensors[i], sensor) == 0) known = 1;
    if (!known) return "Unknown sensor type";
    for (i = 0; i < sizeof xelo_result_texts / sizeof xelo_result_texts[0]; ++i)
        if (xelo_result_texts[i].code == code && strcmp(xelo_result_texts[i].sensor, sensor) == 0)
            return xelo_result_texts[i].text;
    return "The file is corrupted";
}

/* Nonzero when `code` is a success code of `sensor`. */
static inline int xelo_result_is_success(const char* sensor, int32_t code) {
    size_t i;
    if (sensor == NULL || code <= 0) return 0;
    for (i = 0; i < sizeof xelo_result_texts / sizeof xelo_result_texts[0]; ++i)
        if (xelo_result_texts[i].code == code && strcmp(xelo_result_texts[i].sensor, sensor) == 0)
            return 1;
    return 0;
}

#ifdef __cplusplus
}
#endif

#endif
