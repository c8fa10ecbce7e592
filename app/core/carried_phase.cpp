/*
 * Finds out, by probing the loaded decoder library, whether decoding a given data file sets the
 * library's phase from the file's own first tag. PhaseCarry feeds small built inputs through the
 * library's SBE41 entry into the shared DecodeBuffer. setDescent sends a lone Descent tag;
 * currentPhase sends a mode tag and one record, then checks which phase section's count came out
 * as one. readsTags puts the library in Descent, shows a branch's decoder an Ascent tag and checks
 * whether the phase moved, caching the answer per entry and format. startsAfresh repeats the
 * driver's checks, reads the file's head, and asks readsTags only when the data open with a phase
 * tag.
 */
#include "core/carried_phase.h"

#include "core/paths.h"
#include "core/platform_files.h"
#include "core/sensor_branches.h"
#include "framing/tags.h"
#include "xelo_library.h"

#include <cstring>
#include <span>
#include <string_view>
#include <vector>

namespace xelo {
namespace {

// The probes speak the SBE41 decoder's plain format (FormatCode 2): a
// phase tag alone, and one (AM) record after a time base, which lands in
// the section of the current phase.
constexpr std::uint8_t kProbeFormat = 2;
// The return that the SBE41 probe decode must give; it also selects the report variant whose
// layout locates the per-phase counts.
constexpr std::int32_t kProbeSuccess = 3;
// A time base of 0, then one record.
constexpr std::uint8_t kProbeRecord[] = {0,    0,    0,    0,    0x0A, 0x00,
                                         0x72, 0x17, 0xC1, 0x43, 0x07, 0x87};

// A FormatCode, a tag and `more` bytes after it.
std::vector<std::uint8_t> tagAfterFormat(std::uint8_t format, std::string_view tag,
                                         std::span<const std::uint8_t> more = {}) {
    // The format byte sits at [0], the tag's text from [1], then `more`; a 3-character tag with
    // the 12-byte record makes 16 bytes.
    std::vector<std::uint8_t> data(1 + tag.size() + more.size());
    data[0] = format;
    std::memcpy(data.data() + 1, tag.data(), tag.size());
    if (!more.empty()) std::memcpy(data.data() + 1 + tag.size(), more.data(), more.size());
    return data;
}

} // namespace

PhaseCarry::PhaseCarry(ProgramState& state) : state_(state) {}

PhaseCarry::~PhaseCarry() {
    // Only a PhaseCarry that has probed puts the phase back, so one that never probed leaves the
    // library as it found it.
    if (probed_) setDescent();
}

void PhaseCarry::setDescent() {
    const auto decode = reinterpret_cast<DecodeFunction>(state_.library.entries[kSBE41Entry]);
    if (!decode) return;
    std::vector<std::uint8_t> data = tagAfterFormat(kProbeFormat, phaseTagText(Descent));
    decode(state_.DecodeBuffer, data.data(), static_cast<std::int32_t>(data.size()));
}

int PhaseCarry::currentPhase() {
    const auto decode = reinterpret_cast<DecodeFunction>(state_.library.entries[kSBE41Entry]);
    const ReportVariant* variant = kSBE41Report.variantFor(kProbeSuccess);
    if (!decode || !variant) return -1;
    std::vector<std::uint8_t> data = tagAfterFormat(kProbeFormat, modeTagText(AM), kProbeRecord);
    if (decode(state_.DecodeBuffer, data.data(), static_cast<std::int32_t>(data.size())) !=
        kProbeSuccess)
        return -1;
    const ResultLayout& layout = variant->format->layout;
    int found = -1;
    for (int phase = 0; phase < kPhaseCount; ++phase) {
        std::uint16_t count = 0;
        std::memcpy(&count, state_.DecodeBuffer + layout.countOffset(phase), sizeof count);
        if (count == 0) continue;
        // A count above one, or a second phase holding samples, means the probe's single record
        // did not land in one section, so the phase is reported unknown.
        if (count != 1 || found >= 0) return -1;
        found = phase;
    }
    return found;
}

bool PhaseCarry::readsTags(const SensorBranch& branch, std::uint8_t format) {
    const auto key = std::make_pair(static_cast<int>(branch.entry), format);
    if (const auto it = known_.find(key); it != known_.end()) return it->second;
    // From Descent, the decoder is shown an ascent tag alone: if it reads
    // it, the phase is Ascent afterwards.
    probed_ = true;
    const auto decode = reinterpret_cast<DecodeFunction>(state_.library.entries[branch.entry]);
    bool reads = false;
    setDescent();
    // The decoder must exist and the probe must confirm Descent first; otherwise `reads` stays
    // false and the result is cached as false.
    if (decode && currentPhase() == Descent) {
        // Descent is set again after the probe, so the Ascent tag is shown to the decoder from a
        // freshly set Descent whatever the probe left.
        setDescent();
        std::vector<std::uint8_t> data = tagAfterFormat(format, phaseTagText(Ascent));
        decode(state_.DecodeBuffer, data.data(), static_cast<std::int32_t>(data.size()));
        reads = currentPhase() == Ascent;
    }
    // The library leaves every probe in Descent, the same state the destructor restores.
    setDescent();
    known_[key] = reads;
    return reads;
}

bool PhaseCarry::startsAfresh(const std::string& path, const SensorBranch* sensor) {
    // The driver's own checks before it calls a decoder.
    if (path.size() >= kFileNameBufferSize || path.find(".hex") == std::string::npos) return false;
    // With the classic format asked for, names ending in csv are skipped before any decode.
    if ((state_.request.formats & ClassicOutput) != 0 && nameEndsWith(path, "csv")) return false;
    const SensorBranch* branch = sensor ? sensor : branchForName(fileNameOnly(path));
    if (!branch || !state_.library.entries[branch->entry]) return false;

    std::uint8_t head[32] = {};
    std::int64_t size = -1;
    {
        FileError error;
        auto input = state_.fileSystem->openForReading(path, error);
        if (!input) return false;
        size = input->read(head, sizeof head, error);
    }
    // At least the format byte and one data byte are needed; head[0] is the FormatCode handed to
    // readsTags and the data checked for a phase tag start after it.
    if (size < 2) return false;
    const std::string_view data(reinterpret_cast<const char*>(head) + 1,
                                static_cast<std::size_t>(size) - 1);
    bool phaseTag = false;
    for (const Tag& tag : kPhaseTags)
        phaseTag = phaseTag || data.starts_with(tag.text);
    return phaseTag && readsTags(*branch, head[0]);
}

} // namespace xelo
