/* The science library of XELO Decoder (xelo_science): real-time quality
 * control and the TEOS-10 seawater properties of a file's samples, the same
 * code the programs' reports run (app/quality, app/seawater), for callers in
 * other languages (the Python package calls it through ctypes).
 *
 * The interface is versioned: xelo_science_abi_version() answers
 * XELO_SCIENCE_ABI_VERSION of the header the library was built with. A
 * caller checks it before the first call; a change to any function below
 * raises it. Every array is the caller's; the library keeps no state and
 * every function may be called from any thread. */
#ifndef XELO_SCIENCE_H
#define XELO_SCIENCE_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#define XELO_SCIENCE_CDECL __cdecl
#if defined(XELO_BUILDING_SCIENCE)
#define XELO_SCIENCE_API __declspec(dllexport)
#else
#define XELO_SCIENCE_API __declspec(dllimport)
#endif
#else
#define XELO_SCIENCE_CDECL
#if defined(XELO_BUILDING_SCIENCE)
#define XELO_SCIENCE_API __attribute__((visibility("default")))
#else
#define XELO_SCIENCE_API
#endif
#endif

#define XELO_SCIENCE_ABI_VERSION 1

/* The flag columns of xelo_science_assess, in this order. */
#define XELO_SCIENCE_FLAG_TIME 0
#define XELO_SCIENCE_FLAG_POSITION 1
#define XELO_SCIENCE_FLAG_PRESSURE 2
#define XELO_SCIENCE_FLAG_TEMPERATURE 3
#define XELO_SCIENCE_FLAG_SALINITY 4
#define XELO_SCIENCE_FLAG_COLUMNS 5

/* The errors xelo_science_assess answers (below zero). */
#define XELO_SCIENCE_E_ARGUMENT (-1) /* a required array is missing */
#define XELO_SCIENCE_E_MEMORY (-2)   /* no memory for the work arrays */

#ifdef __cplusplus
extern "C" {
#endif

/* XELO_SCIENCE_ABI_VERSION of the library's header. */
XELO_SCIENCE_API uint32_t XELO_SCIENCE_CDECL xelo_science_abi_version(void);

/* The number of derived values, and the name of derived value `index`
 * ("reference_salinity", "sigma0", "depth", ...; NULL past the last): the
 * rows of `derived` and `derived_flags` below are in this order. A caller
 * finds a value by its name, never by its row. */
XELO_SCIENCE_API int32_t XELO_SCIENCE_CDECL xelo_science_derived_count(void);
XELO_SCIENCE_API const char* XELO_SCIENCE_CDECL xelo_science_derived_name(int32_t index);

/* Runs quality control over `count` samples given as columns, in the
 * order of a report (phase by phase, each in recorded order):
 *
 *   time         seconds since 1970, UTC
 *   phase        the cycle phase (0 descent ... 5 surface)
 *   pressure     dbar;            NULL: the sensor does not measure it
 *   temperature  degC (ITS-90);   NULL: the sensor does not measure it
 *   salinity     PSS-78;          NULL: the sensor does not measure it
 *                (NaN where a sample lacks the value)
 *   now          the time of decoding, seconds since 1970 (the impossible
 *                date test's latest time)
 *   position     NULL, or {latitude, longitude} in degrees the user gave
 *   derive       non-zero: also derive the seawater properties (with
 *                pressure, temperature and salinity; depth with a position)
 *
 * and fills:
 *
 *   flags          XELO_SCIENCE_FLAG_COLUMNS * count flags, column by
 *                  column (flags[XELO_SCIENCE_FLAG_SALINITY * count + i] is
 *                  sample i's salinity flag), on the scale 0 no QC, 1 good,
 *                  2 probably good, 3 probably bad, 4 bad, 9 missing
 *   first_bad      NULL, or count tests: the first test (0 for the first
 *                  applied, as the catalogue lists them) that flagged the
 *                  sample 3 or 4, -1 where none did
 *   derived        NULL, or xelo_science_derived_count() * count values,
 *                  row by row (NaN where not derived)
 *   derived_flags  NULL, or as many flags: the worst flag of the values each
 *                  is derived from, 9 where it is not derived
 *
 * Answers the derived values filled as bits (bit d: row d of `derived`), 0
 * when none was, or an XELO_SCIENCE_E_ error. */
XELO_SCIENCE_API int32_t XELO_SCIENCE_CDECL xelo_science_assess(
    size_t count, const uint32_t* time, const uint8_t* phase, const double* pressure,
    const double* temperature, const double* salinity, uint32_t now, const double* position,
    int32_t derive, uint8_t* flags, int8_t* first_bad, double* derived, uint8_t* derived_flags);

/* Reference Salinity (g/kg) and Conservative Temperature (degC) of `count`
 * samples of practical salinity, in-situ temperature (degC, ITS-90) and sea
 * pressure (dbar), as the derived values of xelo_science_assess; NaN where
 * an input is NaN. Answers 0, or XELO_SCIENCE_E_ARGUMENT for a missing
 * array. */
XELO_SCIENCE_API int32_t XELO_SCIENCE_CDECL xelo_science_reference_state(
    size_t count, const double* practical_salinity, const double* temperature,
    const double* pressure, double* reference_salinity, double* conservative_temperature);

/* The potential density anomaly referenced to 0 dbar (kg/m3) of `count`
 * pairs of Reference Salinity (g/kg) and Conservative Temperature (degC).
 * Answers 0, or XELO_SCIENCE_E_ARGUMENT for a missing array. */
XELO_SCIENCE_API int32_t XELO_SCIENCE_CDECL
xelo_science_sigma0(size_t count, const double* reference_salinity,
                    const double* conservative_temperature, double* sigma0);

#ifdef __cplusplus
}
#endif

#endif
