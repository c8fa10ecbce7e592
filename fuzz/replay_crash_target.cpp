// A fuzz target that crashes on inputs starting with "CRASH", for the test
// that the replay names the input that failed.
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    if (size >= 5 && std::memcmp(bytes, "CRASH", 5) == 0) std::abort();
    return 0;
}
