/*
 * Builds the byte records fed to the multi-channel sensor decoders and checks the samples those
 * decoders leave in the result area. distinctValues makes one record's values, appendProfileRecord
 * and appendParkRecord lay them out little-endian at the case's widths, and profileRecordSize and
 * parkRecordSize give the matching lengths. expectSample reads a sample back with loadWidth and
 * cutToWidth. Through hasSd and hasMd, the mode decides which blocks a record carries and which
 * sample blocks must hold the values rather than the kept byte.
 */
#include "support/channel_sensor.h"

namespace xelo::test {
namespace {

// Writes the low `width` bytes of value, least significant first; higher bytes are dropped, so
// 0x12345678 at width 2 gives 78 56.
void appendWidth(Bytes& bytes, std::uint32_t value, int width) {
    for (int i = 0; i < width; ++i)
        bytes.u8(static_cast<std::uint8_t>(value >> (8 * i)));
}

void appendAll(Bytes& bytes, const std::vector<std::uint32_t>& values, int width) {
    for (std::uint32_t v : values)
        appendWidth(bytes, v, width);
}

void expectValues(ResultArea& area, std::uint32_t at, const std::vector<std::uint32_t>& values,
                  int width, const char* what) {
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(loadWidth(area.at(at + i * width), width), cutToWidth(values[i], width))
            << what << "[" << i << "]";
}

void expectKept(ResultArea& area, std::uint32_t at, std::uint32_t size, std::uint8_t kept,
                const char* what) {
    for (std::uint32_t i = 0; i < size; ++i)
        EXPECT_EQ(area.u8(at + i), kept) << what << " byte " << i << " was written";
}

float pressureOf(std::uint16_t raw) {
    // The raw value counts tenths above -100, so 1234 gives 23.4; it is computed in long double
    // and rounded once, to float.
    return static_cast<float>(static_cast<long double>(raw) * 0.1L - 100);
}

} // namespace

bool hasSd(std::uint8_t mode) {
    return mode == AM_SD || mode == AM_SD_MD;
}
bool hasMd(std::uint8_t mode) {
    return mode == AM_MD || mode == AM_SD_MD;
}

std::uint32_t cutToWidth(std::uint32_t value, int width) {
    // Width 4 or more keeps every bit, since shifting a 32-bit 1 by 32 is undefined; width 2 masks
    // with 0xFFFF.
    return width >= 4 ? value : value & ((1u << (8 * width)) - 1);
}

std::uint32_t loadWidth(const std::uint8_t* p, int width) {
    std::uint32_t value = 0;
    for (int i = 0; i < width; ++i)
        value |= static_cast<std::uint32_t>(p[i]) << (8 * i);
    return value;
}

ChannelValues distinctValues(const ChannelCase& c, std::uint32_t salt) {
    // Each byte of the block numbers its place: 0x10 + block * 0x40 + byte.
    auto block = [&](int index, int width) {
        std::vector<std::uint32_t> values;
        // The byte index runs on across channels, so no two channels of a block share a byte; with
        // salt 0, block 1 starts at 0x50, and & 0xFF wraps larger sums.
        int byte = 0;
        for (int ch = 0; ch < c.channels; ++ch) {
            std::uint32_t v = 0;
            for (int b = 0; b < width; ++b, ++byte)
                v |= static_cast<std::uint32_t>((0x10 + index * 0x40 + byte + salt) & 0xFF)
                     << (8 * b);
            values.push_back(v);
        }
        return values;
    };
    ChannelValues v;
    // The salt also moves both pressures, so each record in a run differs.
    v.pressure = static_cast<std::uint16_t>(1234 + salt);
    v.channel = block(0, c.readingWidth);
    v.channelSd = block(1, c.sdWidth);
    v.medianPressure = static_cast<std::uint16_t>(2345 + salt);
    v.medianChannel = block(2, c.readingWidth);
    return v;
}

void appendProfileRecord(Bytes& bytes, const ChannelCase& c, std::uint8_t mode, std::uint16_t step,
                         const ChannelValues& v) {
    // Step and pressure are the 4 leading bytes counted in profileRecordSize.
    bytes.u16(step).u16(v.pressure);
    appendAll(bytes, v.channel, c.readingWidth);
    if (hasSd(mode)) appendAll(bytes, v.channelSd, c.sdWidth);
    if (hasMd(mode)) {
        bytes.u16(v.medianPressure);
        appendAll(bytes, v.medianChannel, c.readingWidth);
    }
}

void appendParkRecord(Bytes& bytes, const ChannelCase& c, std::uint32_t time,
                      const ChannelValues& v) {
    bytes.u32(time).u16(v.pressure);
    appendAll(bytes, v.channel, c.readingWidth);
}

std::int32_t profileRecordSize(const ChannelCase& c, std::uint8_t mode) {
    // For example, 3 channels, readingWidth 4 and sdWidth 2 under AM_SD_MD give 4 + 3*(4+2) + 2 +
    // 3*4 = 36.
    return 4 + c.channels * (c.readingWidth + (hasSd(mode) ? c.sdWidth : 0)) +
           (hasMd(mode) ? 2 + c.channels * c.readingWidth : 0);
}

std::int32_t parkRecordSize(const ChannelCase& c) {
    // A 4-byte time and a 2-byte pressure come before the readings.
    return 6 + c.channels * c.readingWidth;
}

void expectSample(ResultArea& area, const ChannelCase& c, int phase, std::uint32_t index,
                  std::uint8_t kind, std::uint32_t time, std::uint8_t mode, const ChannelValues& v,
                  std::uint8_t kept) {
    SCOPED_TRACE(::testing::Message() << c.name << " phase " << phase << " sample " << index);
    // A sample holds the kind at 0, a u32 time at 1 and a float pressure at 5, with readings from
    // 9.
    const std::uint32_t at = c.sampleAt(phase, index);
    EXPECT_EQ(area.u8(at), kind);
    EXPECT_EQ(area.u32(at + 1), time);
    EXPECT_EQ(area.f32(at + 5), pressureOf(v.pressure));
    expectValues(area, at + 9, v.channel, c.readingWidth, "channel");
    const std::uint32_t sdBytes = static_cast<std::uint32_t>(c.channels * c.sdWidth);
    // In the sample, the median pressure is a 4-byte float, where the record carries 2 bytes.
    const std::uint32_t mdBytes = static_cast<std::uint32_t>(4 + c.channels * c.readingWidth);
    // A block the mode does not have must still hold `kept`, so a stray write into it fails the
    // test.
    if (hasSd(mode))
        expectValues(area, at + c.channelSdAt, v.channelSd, c.sdWidth, "channelSd");
    else
        expectKept(area, at + c.channelSdAt, sdBytes, kept, "channelSd");
    if (hasMd(mode)) {
        EXPECT_EQ(area.f32(at + c.medianPressureAt), pressureOf(v.medianPressure));
        expectValues(area, at + c.medianChannelAt, v.medianChannel, c.readingWidth,
                     "medianChannel");
    } else {
        expectKept(area, at + c.medianPressureAt, mdBytes, kept, "median block");
    }
}

PhaseCounts countsOf(ResultArea& area, const ChannelCase& c) {
    PhaseCounts counts{};
    for (int p = 0; p < 6; ++p)
        counts[p] = area.u16(c.countAt[p]);
    return counts;
}

// All other phases count zero, for comparison with countsOf.
PhaseCounts onlyIn(int phase, std::uint16_t count) {
    PhaseCounts counts{};
    counts[phase] = count;
    return counts;
}

} // namespace xelo::test
