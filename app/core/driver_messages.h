// The decode driver's own answers to a file it cannot hand to a decoder. The
// Python package reads them from the catalogue, so they are written once.
#pragma once

#include <string>
#include <string_view>

namespace xelo {

inline constexpr std::string_view kNotHexMessage = "Please select a *.hex file";
inline constexpr std::string_view kFileOpenErrorMessage = "File open error";
inline constexpr std::string_view kUnknownSensorMessage = "Unknown sensor type";

// The loaded library does not export the decoder of a sensor's name tag.
inline std::string noDecoderMessage(std::string_view tag) {
    return "The loaded library has no decoder for \"" + std::string(tag) + "\" files";
}

} // namespace xelo
