// The decoders of the library, each on an explicit module state. The exported
// C functions run them on processState(); the tests that set up or look at
// the phase and mode run them on a state of their own.
#pragma once

#include "framing/module_state.h"
#include "sensor_registry.h"

#include <cstdint>

namespace xelo {

// decode<Name>(state, result, data, length) for every sensor of a list.
#define XELO_DECLARE_DECODER(Name, tag)                                                            \
    std::int32_t decode##Name(ModuleState& state, void* result, const std::uint8_t* data,          \
                              std::int32_t length);
#define XELO_DECLARE_DECODERS(LIST) LIST(XELO_DECLARE_DECODER)

XELO_DECLARE_DECODERS(XELO_LIBRARY_SENSORS)

} // namespace xelo
