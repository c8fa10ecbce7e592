// ECOv2: the four variants through the shared decoder tests, and the report of
// the 3-channel variant through xelo-decode.
#include "support/channel_sensor.h"

namespace xelo::test {
namespace {

// The widths double from ECO (readingWidth 4, sdWidth 2), so the one-channel layout matches
// ECO2ch: channelSdAt 9 + 4 = 13, medianPressureAt 13 + 2 = 15, medianChannelAt 19 and sampleSize
// 23. countAt, areaSize and recordSizes are also the same.
const ChannelCase kECOv2_1{.name = "ECOv2_1ch",
                           .decode = _iRERUDODDecodeDataECOv2,
                           .onState = decodeECOv2,
                           .formatCode = XELO_FORMAT_ECOV2_1CH,
                           .channels = 1,
                           .readingWidth = 4,
                           .sdWidth = 2,
                           .successCode = XELO_ECOV2_1CH_DECODED,
                           .ssEndsIfFiller = false,
                           .sampleSize = 23,
                           .channelSdAt = 13,
                           .medianPressureAt = 15,
                           .medianChannelAt = 19,
                           .countAt = {0, 57502, 69004, 80506, 82808, 140310},
                           .areaSize = 147212,
                           .foreignCodes = {0, 4, 7, 9, 17, 22, 255},
                           .recordSizes = {8, 10, 14, 16, 10},
                           .sample = "F1234_042_ecov2.hex"};
// Each extra channel adds 10 bytes to a sample (4 + 2 + 4), so 23 becomes 33 and the first countAt
// gap is 82502 = 2500 × 33 + 2. recordSizes grow per channel by 4, 6, 8, 10 and 4.
const ChannelCase kECOv2_2{.name = "ECOv2_2ch",
                           .decode = _iRERUDODDecodeDataECOv2,
                           .onState = decodeECOv2,
                           .formatCode = XELO_FORMAT_ECOV2_2CH,
                           .channels = 2,
                           .readingWidth = 4,
                           .sdWidth = 2,
                           .successCode = XELO_ECOV2_2CH_DECODED,
                           .ssEndsIfFiller = false,
                           .sampleSize = 33,
                           .channelSdAt = 17,
                           .medianPressureAt = 21,
                           .medianChannelAt = 25,
                           .countAt = {0, 82502, 99004, 115506, 118808, 201310},
                           .areaSize = 211212,
                           .foreignCodes = {8, 23},
                           .recordSizes = {12, 16, 22, 26, 14},
                           .sample = "F1234_043_ecov2.hex"};
// With three channels, channelSdAt is 9 + 3 × 4 = 21, medianPressureAt is 21 + 3 × 2 = 27 and
// sampleSize is 31 + 12 = 43. areaSize − 262310 = 12902 = 300 × 43 + 2.
const ChannelCase kECOv2_3{.name = "ECOv2_3ch",
                           .decode = _iRERUDODDecodeDataECOv2,
                           .onState = decodeECOv2,
                           .formatCode = XELO_FORMAT_ECOV2_3CH,
                           .channels = 3,
                           .readingWidth = 4,
                           .sdWidth = 2,
                           .successCode = XELO_ECOV2_3CH_DECODED,
                           .ssEndsIfFiller = false,
                           .sampleSize = 43,
                           .channelSdAt = 21,
                           .medianPressureAt = 27,
                           .medianChannelAt = 31,
                           .countAt = {0, 107502, 129004, 150506, 154808, 262310},
                           .areaSize = 275212,
                           .foreignCodes = {9, 22},
                           .recordSizes = {16, 22, 30, 36, 18},
                           .sample = "F1234_044_ecov2.hex"};
// Four channels give the widest sample, 53 bytes: medianChannelAt 37 plus 4 × 4.
const ChannelCase kECOv2_4{.name = "ECOv2_4ch",
                           .decode = _iRERUDODDecodeDataECOv2,
                           .onState = decodeECOv2,
                           .formatCode = XELO_FORMAT_ECOV2_4CH,
                           .channels = 4,
                           .readingWidth = 4,
                           .sdWidth = 2,
                           .successCode = XELO_ECOV2_4CH_DECODED,
                           .ssEndsIfFiller = false,
                           .sampleSize = 53,
                           .channelSdAt = 25,
                           .medianPressureAt = 33,
                           .medianChannelAt = 37,
                           .countAt = {0, 132502, 159004, 185506, 190808, 323310},
                           .areaSize = 339212,
                           .foreignCodes = {6, 10},
                           .recordSizes = {20, 28, 38, 46, 22},
                           .sample = "F1234_045_ecov2.hex"};

// Runs the shared ChannelDecoder tests for each of the four variants, and the lambda names each
// instance after ChannelCase::name.
INSTANTIATE_TEST_SUITE_P(ECOv2, ChannelDecoder,
                         ::testing::Values(kECOv2_1, kECOv2_2, kECOv2_3, kECOv2_4),
                         [](const auto& info) { return std::string(info.param.name); });

constexpr std::uint32_t kBase = 1589529600; // 2020-05-15 08:00:00

// The classic report takes only the three-channel variant (see the next test), so this one file
// covers every record kind with 32-bit signed readings.
TEST(Ecov2Report, WritesEveryKindOfTheThreeChannelVariantAsSignedNumbers) {
    const ChannelCase& c = kECOv2_3;
    Bytes b(XELO_FORMAT_ECOV2_3CH);
    b.tag("[DESCENT](DW)").u32(kBase);
    appendProfileRecord(b, c, DW, 10, values(1234, {1, 2, 3}));
    // Readings are signed 32-bit: 2147483647 stays as it is, 0xFFFFFFFF prints -1 and 0x80000000
    // prints -2147483648. Offsets 10 and 20 put the rows at kBase + 10 and kBase + 30.
    appendProfileRecord(b, c, DW, 20, values(1235, {2147483647, 0xFFFFFFFF, 0x80000000}));
    b.tag("(RW)").u32(kBase + 100);
    appendProfileRecord(b, c, RW, 5, values(2000, {7, 8, 9}));
    b.tag("(AM)(SD)(MD)").u32(kBase + 200);
    // Deviations are signed 16-bit here: 0xFFFF prints -1, 0x7FFF prints 32767 and 0x8000 prints
    // -32768. Median pressure 2002 prints 100.20, and median reading 0xFFFFFFFE prints -2.
    appendProfileRecord(
        b, c, AM_SD_MD, 1,
        values(2001, {10, 11, 12}, {0xFFFF, 0x7FFF, 0x8000}, 2002, {13, 0xFFFFFFFE, 15}));
    b.tag("(AM)(SD)").u32(kBase + 300);
    appendProfileRecord(b, c, AM_SD, 2, values(0, {20, 21, 22}, {1, 2, 3}));
    b.tag("(AM)(MD)").u32(kBase + 400);
    // Pressure 65535 prints 6453.50 and median pressure 1000 prints 0.00. The empty braces mean
    // the record has no deviations.
    appendProfileRecord(b, c, AM_MD, 3, values(65535, {30, 31, 32}, {}, 1000, {33, 34, 35}));
    b.tag("(AM)").u32(kBase + 500);
    // Pressure 999 prints -0.10, just below zero.
    appendProfileRecord(b, c, AM, 4, values(999, {40, 41, 42}));
    b.tag("[PARK]");
    appendParkRecord(b, c, kBase + 3600, values(11000, {50, 51, 52}));
    // The (DW) tag inside [PARK] adds no heading line to the CSV. Both park rows appear under
    // [PARK], and the summary counts them as Park: 2.
    b.tag("(DW)");
    appendParkRecord(b, c, kBase + 7200, values(11001, {53, 54, 55}));
    b.tag("[SURFACE]");
    appendParkRecord(b, c, kBase + 57600, values(1000, {60, 61, 62}));
    // 0xFFFFFFFF prints -1 as the last channel reading, and pressure 1001 prints 0.10.
    appendParkRecord(b, c, kBase + 57700, values(1001, {63, 64, 0xFFFFFFFF}));

    const CliRun outcome = decodeWithCli("F0001_001_ecov2.hex", b);
    EXPECT_EQ(outcome.run.status, 0) << outcome.run.err;
    EXPECT_EQ(outcome.run.err, "");
    // Descent: 7 counts the two (DW) rows and one row for each of the five other descent tags.
    EXPECT_EQ(outcome.run.out, "Decoding result\n- Descent: 7\n- Park: 2\n- Surface: 2\n");
    ASSERT_TRUE(outcome.csv);
    EXPECT_EQ(*outcome.csv,
              "[DESCENT]\r\n"
              "(DW)\r\n"
              "2020-05-15 08:00:10,23.40,1,2,3\r\n"
              "2020-05-15 08:00:30,23.50,2147483647,-1,-2147483648\r\n"
              "(RW)\r\n"
              "2020-05-15 08:01:45,100.00,7,8,9\r\n"
              "(AM)(SD)(MD)\r\n"
              "2020-05-15 08:03:21,100.10,10,11,12,-1,32767,-32768,100.20,13,-2,15\r\n"
              "(AM)(SD)\r\n"
              "2020-05-15 08:05:02,-100.00,20,21,22,1,2,3\r\n"
              "(AM)(MD)\r\n"
              "2020-05-15 08:06:43,6453.50,30,31,32,0.00,33,34,35\r\n"
              "(AM)\r\n"
              "2020-05-15 08:08:24,-0.10,40,41,42\r\n"
              "[PARK]\r\n"
              "2020-05-15 09:00:00,1000.00,50,51,52\r\n"
              "2020-05-15 10:00:00,1000.10,53,54,55\r\n"
              "[SURFACE]\r\n"
              "2020-05-16 00:00:00,0.00,60,61,62\r\n"
              "2020-05-16 00:01:40,0.10,63,64,-1\r\n");
}

TEST(Ecov2Report, OtherVariantsAreUnknownAndFailuresCorrupted) {
    // Builds a one-record park file for any variant, using that variant's FormatCode and setting
    // every channel reading to 9.
    auto parkFile = [](const ChannelCase& c) {
        Bytes b(c.formatCode);
        b.tag("[PARK]");
        appendParkRecord(b, c, kBase, values(1100, std::vector<std::uint32_t>(c.channels, 9)));
        return b;
    };
    Bytes surface(XELO_FORMAT_ECOV2_3CH);
    surface.tag("[SURFACE]");
    // The 300 surface records match the span after the last countAt entry of ECOv2_3, which holds
    // 300 samples.
    for (std::uint32_t i = 0; i < 300; ++i)
        appendParkRecord(surface, kECOv2_3, kBase + i, values(1100, {1, 2, 3}));
    Bytes eco(XELO_FORMAT_ECO_3CH); // an ECO file named as an ECOv2 one
    // Writes an ECO-shaped park record: a 32-bit time, then 16-bit pressure and three 16-bit
    // readings.
    eco.tag("[PARK]").u32(kBase).u16(1100).u16(1).u16(2).u16(3);
    Bytes ssRecord(XELO_FORMAT_ECOV2_3CH);
    // Writes a record under (SS) with two 16-bit fields followed by three 32-bit readings.
    ssRecord.tag("[DESCENT](SS)").u32(kBase).u16(1).u16(1100).u32(1).u32(2).u32(3);

    // The one-, two- and four-channel variants fail with a message naming the variant and the
    // --all-variants option. The rest fail as corrupted. Every case exits with status 1, no output
    // and no CSV.
    const struct {
        const char* what;
        Bytes bytes;
        const char* message;
    } failures[] = {
        {"1 channel (code 19)", parkFile(kECOv2_1),
         "Unknown sensor type: ecov2, 1 channel, is a variant the classic report refuses (use "
         "--all-variants to decode it)\n"},
        {"2 channels (code 20)", parkFile(kECOv2_2),
         "Unknown sensor type: ecov2, 2 channels, is a variant the classic report refuses (use "
         "--all-variants to decode it)\n"},
        {"4 channels (code 22)", parkFile(kECOv2_4),
         "Unknown sensor type: ecov2, 4 channels, is a variant the classic report refuses (use "
         "--all-variants to decode it)\n"},
        {"a full surface (-10)", surface, "The file is corrupted\n"},
        {"an ECO FormatCode (-3)", eco, "The file is corrupted\n"},
        {"a record under (SS) (-3)", ssRecord, "The file is corrupted\n"},
    };
    for (const auto& f : failures) {
        // Each failed expectation is labeled with the case's what string, since all cases share
        // this loop and the same _ecov2.hex file name.
        const CliRun outcome = decodeWithCli("F0001_002_ecov2.hex", f.bytes);
        EXPECT_EQ(outcome.run.status, 1) << f.what;
        EXPECT_EQ(outcome.run.err, f.message) << f.what;
        EXPECT_EQ(outcome.run.out, "") << f.what;
        EXPECT_FALSE(outcome.csv) << f.what;
    }
}

} // namespace
} // namespace xelo::test
