// Decodes one SBE41 CTD data file with the installed library and prints the
// library's version, the result code with its text and the sample count of
// each phase.
//   xelo_example F1234_042_sbe41.hex
#include <xelo/layouts/sbe41.h>
#include <xelo/xelo_library.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

extern "C" void library_version(char text[16]);
extern "C" const char* sbe41_result_text(std::int32_t code);

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: xelo_example FILE_sbe41.hex\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "xelo_example: cannot open %s\n", argv[1]);
        return 2;
    }
    const std::vector<std::uint8_t> data{std::istreambuf_iterator<char>(in), {}};

    char version[16];
    library_version(version);
    std::printf("library %s\n", version);

    // The caller owns the result area; it is large, so not on the stack.
    const auto result = std::make_unique<xelo::SBE41Result>();
    const std::int32_t code =
        _iRERUDODDecodeDataSBE41(result.get(), data.data(), static_cast<std::int32_t>(data.size()));
    std::printf("result code %d: %s\n", static_cast<int>(code), sbe41_result_text(code));
    if (code != XELO_SBE41_DECODED) return 1;

    const struct {
        const char* label;
        unsigned count;
    } phases[] = {
        {"Descent", result->descentCount},
        {"Park", result->parkCount},
        {"Deep profile", result->deepProfileCount},
        {"Short park", result->shortParkCount},
        {"Ascent", result->ascentCount},
        {"Surface", result->surfaceCount},
    };
    for (const auto& phase : phases)
        std::printf("%s: %u\n", phase.label, phase.count);
    return 0;
}
