// Fuzz target for one exported decoder (XELO_FUZZ_DECODER names it). The
// data come in an exact-size heap block (from libFuzzer or the replay main)
// and the result area an exact-size block of
// the export's largest layout, prefilled with a pattern, so any access
// outside them is caught. Then the promises every caller relies on:
// - a success code is the variant's own, with every count below its
//   section's capacity and every stored kind one the section may hold;
// - no section counts more records than the data have bytes (every record
//   takes at least one);
// - slots past a section's count, and every byte past the variant's layout,
//   keep the pattern (the last slot of a section is never written);
// - an unknown FormatCode leaves the area untouched where the decoder
//   refuses it first;
// - the same input from the same module state decodes to the same code,
//   module state and area.
//
// Speed: the areas (up to 1.2 MB) live for the whole run and hold the pattern
// between inputs; only the bytes a decode wrote get it back. After each
// decode, memcmp (one pass at memory speed, not a byte loop that the fuzzer
// instruments) compares with the pattern the bytes the decode could reach:
// in each section the slots up to one past the most records the data can
// hold. On one input in kFullCheckSample, chosen by a hash of its bytes so
// that a finding replays alone, the whole area is compared and the input is
// decoded a second time for the determinism check.
#include "decoder_catalog.h"
#include "framing/bytes.h"
#include "framing/module_state.h"
#include "xelo_result_text.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace {

constexpr std::uint8_t kPattern = 0xC3;
constexpr std::size_t kFullCheckSample = 8;

void require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "broken promise: %s\n", what);
    std::abort();
}

const xelo::fuzz::DecoderInfo& target() {
    static const xelo::fuzz::DecoderInfo* info = xelo::fuzz::findDecoder(XELO_FUZZ_DECODER);
    require(info != nullptr, "unknown decoder name");
    return *info;
}

// The result area, exact-size for the export's largest layout, a second one
// for the determinism check, and the pattern to compare them with.
struct Areas {
    std::size_t size;
    std::unique_ptr<std::uint8_t[]> pattern, first, second;

    explicit Areas(std::size_t bytes)
        : size(bytes), pattern(filled(bytes)), first(filled(bytes)), second(filled(bytes)) {}

    static std::unique_ptr<std::uint8_t[]> filled(std::size_t bytes) {
        std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[bytes]);
        std::memset(block.get(), kPattern, bytes);
        return block;
    }
    // True when [from, to) of `area` holds the pattern.
    bool untouched(const std::uint8_t* area, std::size_t from, std::size_t to) const {
        return from >= to || std::memcmp(area + from, pattern.get() + from, to - from) == 0;
    }
};

Areas& sharedAreas() {
    static Areas instance([] {
        std::size_t size = 0;
        for (const auto& v : target().variants)
            size = std::max<std::size_t>(size, v.layout.size());
        return size;
    }());
    return instance;
}

bool sameState(const xelo::ModuleState& a, const xelo::ModuleState& b) {
    return a.RemainingBytes == b.RemainingBytes && a.CurrentPhase == b.CurrentPhase &&
           a.CurrentMode == b.CurrentMode;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    if (size > 262144) return 0;
    const auto& info = target();
    Areas& areas = sharedAreas();
    std::uint8_t* const area = areas.first.get();
    // The library's hash: not instrumented, so it costs little on long inputs.
    const bool fullCheck =
        std::hash<std::string_view>{}({reinterpret_cast<const char*>(bytes), size}) %
            kFullCheckSample ==
        0;

    xelo::ModuleState& state = xelo::processState();
    // Start from a phase and mode chosen by the input's last byte, as a
    // previous call would have left them.
    const xelo::ModuleState start{0, static_cast<std::uint8_t>(size ? bytes[size - 1] % 6 : 0),
                                  static_cast<std::uint8_t>(size ? bytes[size - 1] / 6 % 7 : 0)};
    state = start;
    const std::int32_t code = info.decode(area, bytes, static_cast<std::int32_t>(size));
    const xelo::ModuleState after = state;
    require(after.CurrentPhase < 6 && after.CurrentMode < 7, "module state out of range");
    // Never -1: the area is not null.
    require(code == -3 || code == -4 || (code <= -5 && code >= -10) || code > 0,
            "a code outside the scheme");
    if (fullCheck) {
        state = start;
        const std::int32_t code2 =
            info.decode(areas.second.get(), bytes, static_cast<std::int32_t>(size));
        require(code == code2, "the same input gave two codes");
        require(sameState(after, state), "the same input left two module states");
        require(std::memcmp(area, areas.second.get(), areas.size) == 0,
                "the same input gave two areas");
    }

    const xelo::fuzz::Variant* variant = nullptr;
    if (size > 0)
        for (const auto& v : info.variants)
            if (v.formatCode == bytes[0]) variant = &v;
    if (code > 0)
        require(variant != nullptr && code == variant->successCode, "success with a foreign code");
    // The C header's table of result texts agrees with each sensor of the
    // registry: it calls a code a success exactly when the decoder does.
    // (The tests' own toy decoders are no sensor of it.)
    const std::string sensor(info.name);
    if (std::strcmp(xelo_result_text(sensor.c_str(), code), "Unknown sensor type") != 0)
        require((xelo_result_is_success(sensor.c_str(), code) != 0) == (code > 0),
                "the result texts disagree with the decoder about success");
    if (!variant && info.unknownFormatLeavesAreaUntouched) {
        require(code == -3, "an unknown FormatCode was not refused");
        require(areas.untouched(area, 0, areas.size), "an unknown FormatCode touched the area");
        require(after.CurrentPhase == start.CurrentPhase && after.CurrentMode == start.CurrentMode,
                "an unknown FormatCode changed the module state");
        return 0;
    }

    const xelo::ResultLayout& layout = variant ? variant->layout : info.variants[0].layout;
    if (fullCheck)
        require(areas.untouched(area, layout.size(), areas.size), "write past the layout");
    // Below `written[phase]` are the only bytes of a section that the decode
    // may have changed: its count and the slots below it.
    std::uint32_t written[6] = {};
    for (int phase = 0; phase < 6; ++phase) {
        const std::uint32_t count = xelo::loadU16(area + layout.countOffset(phase));
        const std::uint32_t capacity = layout.capacity[phase];
        require(count <= capacity, "a count beyond its capacity");
        // A count may pass the records stored by one (an overflow), and the
        // records take a byte each after the FormatCode.
        require(count <= size, "more records than bytes of data");
        // The last slot of a section is never written, nor any slot past the count.
        const std::uint32_t reachable = capacity == 0 ? 0 : std::min(count, capacity - 1);
        written[phase] = layout.sampleOffset(phase, reachable);
        // One slot past the most the data can fill, so that a record that
        // spills over its slot shows.
        const std::uint32_t compared =
            fullCheck ? capacity
                      : static_cast<std::uint32_t>(std::min<std::size_t>(capacity, size + 1));
        require(areas.untouched(area, written[phase], layout.sampleOffset(phase, compared)),
                "a slot past the count or the last slot was written");
        if (code <= 0) continue;
        require(count < capacity || (capacity == 0 && count == 0), "success with a full section");
        const std::uint8_t* kind = area + layout.arrayOffset(phase);
        for (std::uint32_t slot = 0; slot < count; ++slot, kind += layout.stride)
            require(*kind < 7 && (info.storableKinds[phase] >> *kind & 1u),
                    "a kind the section cannot hold");
    }

    // Give the written bytes the pattern back for the next input (the second
    // area, when used, equals the first).
    for (int phase = 0; phase < 6; ++phase) {
        const std::uint32_t from = layout.countOffset(phase);
        std::memset(area + from, kPattern, written[phase] - from);
        if (fullCheck) std::memset(areas.second.get() + from, kPattern, written[phase] - from);
    }
    return 0;
}
