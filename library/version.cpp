#include "xelo_library.h"
#include "xelo_version.h"

#include <cstdio>

namespace {
constexpr int kMajorVersion = XELO_VERSION_MAJOR;
constexpr int kMinorVersion = XELO_VERSION_MINOR;
} // namespace

extern "C" void XELO_CDECL _vFDecoderVersion(char* text) {
    if (text == nullptr) return;
    // "v%d.%02d" for 2.0 is 6 bytes with its terminator.
    std::snprintf(text, 16, "v%d.%02d", kMajorVersion, kMinorVersion);
}
