// The one list of sensor families (C and C++). Everything else that lists sensors is
// generated from it or checked against it when compiling: the decoder
// declarations and exports of the library, the programs' bound entries and
// their export names, the decode driver's branches, the fuzz targets and
// the Python package's catalogue.
//
// X(Name, "tag"): `Name` spells the decoder `decode<Name>`, its export
// `_iRERUDODDecodeData<Name>`, the programs' bound entry `k<Name>Entry` and
// the writer's `k<Name>Report`; "tag" is what a data file's name carries
// ("<tag>."), and what the user types after --sensor.
//
// The order is the order in which the driver tests a file name's tags: a tag
// that contains another (ecov2 holds eco) comes before it.
#pragma once

// Sensors decoded by this library.
#define XELO_LIBRARY_SENSORS(X)                                                                    \
    X(SBE41, "sbe41")                                                                              \
    X(DO, "do")                                                                                    \
    X(OCR, "ocr")                                                                                  \
    X(ECOv2, "ecov2")                                                                              \
    X(ECO, "eco")                                                                                  \
    X(CROVER, "crover")                                                                            \
    X(SBEPH, "sbeph")                                                                              \
    X(SUNA, "suna")                                                                                \
    X(UVP6Lpm, "uvp6_lpm")                                                                         \
    X(UVP6Blk, "uvp6_blk")                                                                         \
    X(ExtTrig, "ext_trig")

// Sensors the programs bind and report, whose decoder a library of another
// version provides (this one exports none for them).
#define XELO_OTHER_LIBRARY_SENSORS(X) X(RAMSES, "ramses")

#define XELO_SENSORS(X) XELO_LIBRARY_SENSORS(X) XELO_OTHER_LIBRARY_SENSORS(X)

// The exported name of a sensor's decoder, as a string literal.
#define XELO_DECODER_EXPORT_NAME(Name) "_iRERUDODDecodeData" #Name
