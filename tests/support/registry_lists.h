// The sensors of the registry as the tests walk them. Every test that goes
// over "every sensor" takes its list from here, so that a sensor added to the
// registry is tested without another list to keep.
#pragma once

#include "sensor_registry.h"
#include "writers/sensor_report.h"
#include "xelo_library.h"

#include <string>
#include <vector>

namespace xelo::test {

// Every sensor's tag ("sbe41"), in the registry's order.
inline std::vector<std::string> registryTags() {
#define XELO_TEST_TAG(Name, tag) tag,
    return {XELO_SENSORS(XELO_TEST_TAG)};
#undef XELO_TEST_TAG
}

// The tags of the sensors this library decodes, in the registry's order.
inline std::vector<std::string> librarySensorTags() {
#define XELO_TEST_TAG(Name, tag) tag,
    return {XELO_LIBRARY_SENSORS(XELO_TEST_TAG)};
#undef XELO_TEST_TAG
}

// The tags as the program lists them to the user: "sbe41, do, ...".
inline std::string registryTagList() {
    std::string names;
    for (const std::string& tag : registryTags())
        names += (names.empty() ? "" : ", ") + tag;
    return names;
}

// A decoder this library exports, with its sensor's writer.
struct LibraryDecoder {
    const char* tag;
    DecodeFunction decode;
    const SensorReport* report;
};

inline std::vector<LibraryDecoder> libraryDecoders() {
#define XELO_TEST_DECODER(Name, tag) {tag, _iRERUDODDecodeData##Name, &k##Name##Report},
    return {XELO_LIBRARY_SENSORS(XELO_TEST_DECODER)};
#undef XELO_TEST_DECODER
}

} // namespace xelo::test
