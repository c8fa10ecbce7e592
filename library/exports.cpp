// The exported decoders: one cdecl C function per sensor of the registry,
// `_iRERUDODDecodeData<Name>`, running decode<Name> on the library's
// process-wide module state. Each must also be declared in xelo_library.h,
// which gives it its export attribute; the binding tests look every one up.
#include "decoders.h"
#include "framing/export.h"
#include "sensor_registry.h"

XELO_DEFINE_DECODER_EXPORTS(XELO_LIBRARY_SENSORS)
