// The plain way to write an SBE41 report, the yardstick of `make bench`: one
// call of the library's decoder, then one snprintf and one write per line.
// Usage: xelo_printf_baseline LIBRARY DATA_FILE REPORT_FILE
#include "xelo_result_codes.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

using Decode = std::int32_t (*)(void* result, const std::uint8_t* data, std::int32_t length);

// Each sample record is 37 bytes: the kind byte at 0, a u32 time at 1, then eight f32 fields at 5,
// 9, 13, 17, 21, 25, 29 and 33 (33 + 4 = 37).
constexpr std::size_t kStride = 37;
// Slots per phase section, in Descent-to-Surface order; a section takes 2 + capacity * 37 bytes,
// e.g. Descent 2 + 4500 * 37 = 166502, so Park's count sits at offset 166502.
constexpr std::size_t kCapacity[6] = {4500, 500, 1500, 100, 4500, 300};
const char* const kPhaseTags[6] = {"[DESCENT]",    "[PARK]",   "[DEEP_PROFILE]",
                                   "[SHORT_PARK]", "[ASCENT]", "[SURFACE]"};
// Indexed by the sample's kind byte, 0 to 6.
const char* const kModeTags[7] = {"(SS)",     "(RW)",         "(AM)", "(AM)(SD)",
                                  "(AM)(MD)", "(AM)(SD)(MD)", "(DW)"};

// Little-endian: bytes 0x34 0x12 give 0x1234.
std::uint32_t u16(const std::uint8_t* p) {
    return p[0] | (p[1] << 8);
}
std::uint32_t u32(const std::uint8_t* p) {
    return u16(p) | (u16(p + 2) << 16);
}
// The u32 bits are copied into a float with memcpy rather than cast through a pointer, which would
// break strict aliasing.
double f32(const std::uint8_t* p) {
    float f;
    const std::uint32_t bits = u32(p);
    std::memcpy(&f, &bits, 4);
    return f;
}

// Shared with writeLine: every snprintf formats into line, and writeLine sends it to fd.
int fd = -1;
char line[512];

// Takes snprintf's return value directly; a negative length or a short write ends the program with
// status 1.
void writeLine(int length) {
    if (length < 0 || write(fd, line, static_cast<std::size_t>(length)) != length) {
        std::perror("write");
        std::exit(1);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s LIBRARY DATA_FILE REPORT_FILE\n", argv[0]);
        return 2;
    }
    // RTLD_NOW resolves every symbol at load, so a library with missing symbols fails here instead
    // of during the run.
    void* library = dlopen(argv[1], RTLD_NOW);
    const auto decode =
        library ? reinterpret_cast<Decode>(dlsym(library, "_iRERUDODDecodeDataSBE41")) : nullptr;
    if (!decode) {
        std::fprintf(stderr, "no SBE41 decoder in %s\n", argv[1]);
        return 1;
    }
    // Only the first 262144 bytes of the file are read and passed to the decoder.
    std::vector<std::uint8_t> data(262144);
    std::FILE* in = std::fopen(argv[2], "rb");
    if (!in) return 1;
    const std::size_t length = std::fread(data.data(), 1, data.size(), in);
    std::fclose(in);
    // Static, because 2 MiB would be too large for the stack.
    static std::uint8_t area[2097152];
    if (decode(area, data.data(), static_cast<std::int32_t>(length)) != XELO_SBE41_DECODED)
        return 1;

    fd = open(argv[3], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return 1;
    // Byte offset of the current phase's section; it advances even for empty phases, so later
    // sections are still found.
    std::size_t section = 0;
    for (int phase = 0; phase < 6; ++phase) {
        const std::uint8_t* samples = area + section + 2;
        const std::uint32_t count = u16(area + section);
        section += 2 + kCapacity[phase] * kStride;
        if (count == 0) continue;
        writeLine(std::snprintf(line, sizeof line, "%s\r\n", kPhaseTags[phase]));
        // Only Descent, Deep profile and Ascent read the kind byte; park-like sections are treated
        // as kind 1 and get no mode tags.
        const bool profile = phase == 0 || phase == 2 || phase == 4;
        // 255 is no valid kind, so the first sample of a profile section always differs and gets
        // its tag.
        unsigned previousKind = 255;
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint8_t* s = samples + i * kStride;
            const unsigned kind = profile ? s[0] : 1u;
            // A tag is written when the kind changes and lies in the table; kind 0 is tagged only
            // in Ascent. Kinds 1, 1, 3 in Descent give "(RW)" before the first line and "(AM)(SD)"
            // before the third.
            if (profile && kind != previousKind && kind <= 6 && (kind != 0 || phase == 4))
                writeLine(std::snprintf(line, sizeof line, "%s\r\n", kModeTags[kind]));
            previousKind = kind;
            // Seconds since the epoch, broken down in UTC.
            const std::time_t time = u32(s + 1);
            std::tm t{};
            gmtime_r(&time, &t);
            char* at = line;
            const std::size_t room = sizeof line;
            int n = 0;
            const int y = t.tm_year + 1900, mo = t.tm_mon + 1;
            // Kind 3 adds the fields at 17 and 21, kind 4 those at 25, 29 and 33, kind 5 all five;
            // every other kind gets the three at 5, 9 and 13.
            switch (kind) {
            case 3:
                n = std::snprintf(at, room,
                                  "%d-%02d-%02d %02d:%02d:%02d,%.2f,%.4f,%.3f,%.4f,%.4f\r\n", y, mo,
                                  t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, f32(s + 5), f32(s + 9),
                                  f32(s + 13), f32(s + 17), f32(s + 21));
                break;
            case 4:
                n = std::snprintf(at, room,
                                  "%d-%02d-%02d %02d:%02d:%02d,%.2f,%.4f,%.3f,%.2f,%.4f,%.3f\r\n",
                                  y, mo, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, f32(s + 5),
                                  f32(s + 9), f32(s + 13), f32(s + 25), f32(s + 29), f32(s + 33));
                break;
            case 5:
                n = std::snprintf(
                    at, room,
                    "%d-%02d-%02d %02d:%02d:%02d,%.2f,%.4f,%.3f,%.4f,%.4f,%.2f,%.4f,%.3f\r\n", y,
                    mo, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, f32(s + 5), f32(s + 9),
                    f32(s + 13), f32(s + 17), f32(s + 21), f32(s + 25), f32(s + 29), f32(s + 33));
                break;
            default:
                n = std::snprintf(at, room, "%d-%02d-%02d %02d:%02d:%02d,%.2f,%.4f,%.3f\r\n", y, mo,
                                  t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, f32(s + 5), f32(s + 9),
                                  f32(s + 13));
            }
            writeLine(n);
        }
    }
    return close(fd) == 0 ? 0 : 1;
}
