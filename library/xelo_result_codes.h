/* The result codes of the decoders of XELOLibrary_2_0, and the FormatCode
 * (first byte of a data file) of each sensor variant.
 *
 * A decoder returns a positive code when the result area holds a complete
 * decode; the code names the variant decoded. A negative code is an error
 * and the area must not be used. */
#ifndef XELO_RESULT_CODES_H
#define XELO_RESULT_CODES_H

/* Errors of every decoder. */
#define XELO_NO_RESULT_AREA (-1) /* the result pointer is null */
#define XELO_FRAMING_ERROR (-3)  /* tags, FormatCode or a record break the framing */
#define XELO_DESCENT_FULL (-4)   /* the Descent section is full */
#define XELO_SECTION_FULL (-10)  /* another section is full (every sensor but SBE41) */
/* SBE41 names each full section. */
#define XELO_PARK_FULL (-5)
#define XELO_DEEP_PROFILE_FULL (-6)
#define XELO_SHORT_PARK_FULL (-7)
#define XELO_ASCENT_FULL (-8)
#define XELO_SURFACE_FULL (-9)

/* FormatCodes and the success code of each variant. */
#define XELO_FORMAT_SBE41 1 /* with extra resolution bits */
#define XELO_FORMAT_SBE41_PLAIN 2
#define XELO_SBE41_DECODED 3

#define XELO_FORMAT_DO 3
#define XELO_DO_DECODED 4

#define XELO_FORMAT_OCR_4CH 4
#define XELO_FORMAT_OCR_7CH 5
#define XELO_FORMAT_OCR_14CH 6
#define XELO_OCR_4CH_DECODED 5
#define XELO_OCR_7CH_DECODED 6
#define XELO_OCR_14CH_DECODED 4

#define XELO_FORMAT_ECO_1CH 7
#define XELO_FORMAT_ECO_2CH 8
#define XELO_FORMAT_ECO_3CH 9
#define XELO_ECO_1CH_DECODED 8
#define XELO_ECO_2CH_DECODED 9
#define XELO_ECO_3CH_DECODED 10

#define XELO_FORMAT_CROVER 10
#define XELO_CROVER_DECODED 11

#define XELO_FORMAT_SBEPH 11
#define XELO_SBEPH_DECODED 12

#define XELO_FORMAT_SUNA_45 12 /* 45 list values */
#define XELO_FORMAT_SUNA_90 13 /* 90 list values */
#define XELO_SUNA_45_DECODED 13
#define XELO_SUNA_90_DECODED 14

#define XELO_FORMAT_UVP6_LPM 14
#define XELO_UVP6_LPM_DECODED 15

#define XELO_FORMAT_UVP6_BLK 17
#define XELO_UVP6_BLK_DECODED 18

#define XELO_FORMAT_ECOV2_1CH 18
#define XELO_FORMAT_ECOV2_2CH 19
#define XELO_FORMAT_ECOV2_3CH 20
#define XELO_FORMAT_ECOV2_4CH 21
#define XELO_ECOV2_1CH_DECODED 19
#define XELO_ECOV2_2CH_DECODED 20
#define XELO_ECOV2_3CH_DECODED 21
#define XELO_ECOV2_4CH_DECODED 22

#define XELO_FORMAT_EXT_TRIG 22
#define XELO_EXT_TRIG_DECODED 23

/* A RAMSES decoder is not part of this library; the programs write the
 * report of a library that has one and returns this code. */
#define XELO_RAMSES_DECODED 24

#endif
