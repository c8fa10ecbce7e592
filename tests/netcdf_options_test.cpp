// The user's NetCDF metadata: the flat JSON object of --metadata, the
// NAME=VALUE of --attribute and their checks; the bound of a report's size
// that the write checks the disk against; and the options on a real run.
#include "core/sensor_branches.h"
#include "support/files.h"
#include "support/registry_lists.h"
#include "writers/netcdf_options.h"
#include "writers/netcdf_report.h"
#include "xelo_library.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

namespace xelo {
namespace {

// An attribute as text: "name=text" or "name:int=7" or "name:double=1.5".
std::string shown(const NcAttribute& a) {
    if (a.type == NcType::Char) return a.name + "=" + a.text;
    if (a.type == NcType::Int) return a.name + ":int=" + std::to_string(a.integers.at(0));
    char text[64];
    // %.17g gives enough significant digits to round-trip any double, so 4294967296 prints whole
    // and -1.5e3 prints as -1500 rather than in exponent form.
    std::snprintf(text, sizeof text, "%s:double=%.17g", a.name.c_str(), a.reals.at(0));
    return text;
}

// Parses `json` into a fresh vector and returns each attribute in shown() form, in the order the
// parser produced them; a parse failure is recorded without stopping the test, and whatever the
// vector then holds is returned.
std::vector<std::string> parsed(const std::string& json) {
    std::vector<NcAttribute> attributes;
    std::string error;
    // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
    // returning void.
    EXPECT_TRUE(parseMetadataJson(json, attributes, error)) << json << ": " << error;
    std::vector<std::string> out;
    for (const NcAttribute& a : attributes)
        out.push_back(shown(a));
    return out;
}

TEST(NetcdfMetadata, AFlatObjectGivesTextAndNumbersInItsOrder) {
    EXPECT_EQ(parsed(R"( { "institution" : "Lab \"A\"\n\u00e9\ud83d\ude00", "wmo_id": 6901234,
                          "big": 4294967296, "depth": -1.5e3, "zero": 0, "empty": "" } )"),
              (std::vector<std::string>{"institution=Lab \"A\"\n\xc3\xa9\xf0\x9f\x98\x80",
                                        "wmo_id:int=6901234", "big:double=4294967296",
                                        "depth:double=-1500", "zero:int=0", "empty="}));
    // An empty object parses successfully and yields no attributes.
    EXPECT_EQ(parsed("{}"), std::vector<std::string>{});
    // An integer is a number while a double holds it exactly (2^53); past
    // that it stays text, every digit kept.
    EXPECT_EQ(parsed(R"({"a": 9007199254740992, "b": -9007199254740992, "c": 9007199254740993,
                         "wmo": 99999999999999999999, "d": -99999999999999999999})"),
              (std::vector<std::string>{"a:double=9007199254740992", "b:double=-9007199254740992",
                                        "c=9007199254740993", "wmo=99999999999999999999",
                                        "d=-99999999999999999999"}));
    // Four-byte UTF-8 as it is (U+1F600), and a byte order mark before the
    // object, which RFC 8259 lets a reader skip.
    EXPECT_EQ(parsed("{\"a\": \"\xf0\x9f\x98\x80\"}"),
              std::vector<std::string>{"a=\xf0\x9f\x98\x80"});
    // The three bytes before the brace are the UTF-8 byte order mark; the member after it parses
    // as it would without them.
    EXPECT_EQ(parsed("\xef\xbb\xbf{\"a\": 1}"), std::vector<std::string>{"a:int=1"});
}

// A million attributes: each name checked against those before it, in linear
// time (the speed itself is measured in make bench).
TEST(NetcdfMetadata, AMillionAttributesAreReadAndTheLastRepeatCaught) {
    // Builds {"k0": 0, "k1": 1, ..., "k999999": 999999, then a second "k0" as the last member, so
    // the repeat is only found after every earlier name has been recorded.
    std::string json = "{";
    constexpr int kCount = 1000000;
    for (int i = 0; i < kCount; ++i)
        json += "\"k" + std::to_string(i) + "\": " + std::to_string(i) + ",";
    json += "\"k0\": 1}";
    std::vector<NcAttribute> attributes;
    std::string error;
    EXPECT_FALSE(parseMetadataJson(json, attributes, error));
    // The expected byte is derived from the string's length, so it stays right if kCount changes.
    EXPECT_EQ(error, "\"k0\" is given twice (at byte " + std::to_string(json.size() - 2) + ")");
    // The 9 bytes removed are `,"k0": 1}`, including the comma left by the last loop iteration, so
    // after the brace is appended the object ends with "k999999": 999999}.
    json.resize(json.size() - 9); // the repeat and the brace
    json += "}";
    ASSERT_TRUE(parseMetadataJson(json, attributes, error)) << error;
    // Exactly kCount attributes: k0 through k999999, each once, with nothing left from the failed
    // parse.
    ASSERT_EQ(attributes.size(), static_cast<std::size_t>(kCount));
    EXPECT_EQ(attributes[kCount - 1].name, "k999999");
    EXPECT_EQ(attributes[kCount - 1].integers.at(0), 999999);
}

TEST(NetcdfMetadata, MalformedOrUnfitMetadataIsRefusedWithItsReason) {
    // Each case pairs an input with the exact message it must produce; the message names the
    // 1-based byte where the parser stopped, for instance byte 7 in {"a": true} is the 't'.
    const struct {
        const char* json;
        const char* error;
    } cases[] = {
        {"", "the metadata must be one JSON object (at byte 1)"},
        {"[1]", "the metadata must be one JSON object (at byte 1)"},
        {R"({"a": true})", "the value of \"a\" must be a string or a number (at byte 7)"},
        {R"({"a": {"b": 1}})", "the value of \"a\" must be a string or a number (at byte 7)"},
        {R"({"a": null})", "the value of \"a\" must be a string or a number (at byte 7)"},
        {R"({"a": 01})", "expected ',' or '}' (at byte 8)"},
        {R"({"a": 1e999})", "the number of \"a\" is out of range (at byte 12)"},
        {R"({"a": "x", "a": "y"})", "\"a\" is given twice (at byte 16)"},
        {R"({"a": "x"} {})", "text after the JSON object (at byte 12)"},
        {R"({"a": "x)", "malformed string for \"a\" (at byte 9)"},
        {R"({"a": "\ud800"})", "malformed string for \"a\" (at byte 14)"},
        {R"({"a" "x"})", "expected ':' after \"a\" (at byte 6)"},
        {R"({"_FillValue": 1})", "\"_FillValue\" is not a NetCDF attribute name (a letter, then "
                                 "letters, digits and _.@+-)"},
        {R"({"my attr": 1})",
         "\"my attr\" is not a NetCDF attribute name (a letter, then letters, digits and _.@+-)"},
        {R"({"featureType": "point"})",
         "the attribute \"featureType\" states how the file is laid out; it cannot be set"},
        {R"({"geospatial_lat_min": 3})",
         "the attribute \"geospatial_lat_min\" is computed from the data and --position; it "
         "cannot be set"},
        {R"({"time_coverage_resolution": "PT1S"})",
         "the attribute \"time_coverage_resolution\" is computed from the data and --position; "
         "it cannot be set"},
        {R"({"geospatial_bounds_vertical_crs": "EPSG:5831"})",
         "the attribute \"geospatial_bounds_vertical_crs\" is computed from the data and "
         "--position; it cannot be set"},
        {R"({"history": "x"})", "the attribute \"history\" is written by the program; it cannot "
                                "be set"},
        {R"({"platform_id": "F1"})", "the attribute \"platform_id\" is the float's identity, "
                                     "which --float and --cycle set; it cannot be set"},
        {R"({"cycle": 3})", "the attribute \"cycle\" is the float's identity, which --float "
                            "and --cycle set; it cannot be set"},
        {R"({"a": 1e-999})", "the number of \"a\" is out of range (at byte 13)"},
        {R"({"a": -})", "the value of \"a\" must be a string or a number (at byte 7)"},
        {R"({"a": [1]})", "the value of \"a\" must be a string or a number (at byte 7)"},
        {R"({"a": 1,})", "expected a quoted name (at byte 9)"},
        {R"({"a": 1, 2: 3})", "expected a quoted name (at byte 10)"},
        {R"({ 7: 1})", "expected a quoted name (at byte 3)"},
        {R"({"a": "x")", "expected ',' or '}' (at byte 10)"},
        {R"({"a": "x"} x)", "text after the JSON object (at byte 12)"},
        {R"("a")", "the metadata must be one JSON object (at byte 1)"},
        {"  ", "the metadata must be one JSON object (at byte 3)"},
        // Bytes that are not UTF-8 in a value, and where the first one is:
        // a lone continuation byte, a sequence cut short, an overlong form,
        // an encoded surrogate, a code point past U+10FFFF, a byte never
        // used.
        {"{\"a\": \"ok\x80\"}", "the value of \"a\" is not UTF-8 (at byte 10)"},
        {"{\"a\": \"\xc3(\"}", "the value of \"a\" is not UTF-8 (at byte 8)"},
        {"{\"a\": \"\xc0\xaf\"}", "the value of \"a\" is not UTF-8 (at byte 8)"},
        {"{\"a\": \"x\xed\xa0\x80\"}", "the value of \"a\" is not UTF-8 (at byte 9)"},
        {"{\"a\": \"\xf4\x90\x80\x80\"}", "the value of \"a\" is not UTF-8 (at byte 8)"},
        {"{\"b\": \"\xc3\xa9\", \"a\": \"\xff\"}", "the value of \"a\" is not UTF-8 (at byte 19)"},
        {"{\"a\xff\": 1}", "the metadata is not UTF-8 (at byte 4)"},
    };
    // Each case uses a fresh vector, so the empty() check shows that a refused input adds nothing,
    // even where a valid member such as "b" comes before the bad one.
    for (const auto& c : cases) {
        std::vector<NcAttribute> attributes;
        std::string error;
        EXPECT_FALSE(parseMetadataJson(c.json, attributes, error)) << c.json;
        EXPECT_EQ(error, c.error) << c.json;
        EXPECT_TRUE(attributes.empty()) << c.json;
    }
}

TEST(NetcdfMetadata, AnAssignmentIsANumberOnlyWhenWrittenAsOne) {
    // parseAttributeAssignment splits at the first '=', and the value becomes a number only when
    // it is a JSON number that fits: 0042 has a leading zero and stays text, "42" in quotes is a
    // string and loses its quotes, 2147483648 (2^31) is past an int and becomes a double, and
    // 9007199254740993 (2^53+1) would round and so stays text.
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"wmo_id=6901234", "wmo_id:int=6901234"},
        {"offset=-0.25", "offset:double=-0.25"},
        {"code=0042", "code=0042"}, // not a JSON number: text
        {"code=\"42\"", "code=42"}, // a quoted string: text
        {"title=a=b", "title=a=b"}, // the first '=' ends the name
        {"comment=", "comment="},   // empty text
        {"license=CC-BY 4.0", "license=CC-BY 4.0"},
        {"platform=1e5", "platform:double=100000"},
        {"instrument=CTD:SBE41", "instrument=CTD:SBE41"},
        {"acknowledgement=PT10M", "acknowledgement=PT10M"},
        // An integer a double would round stays text, every digit kept.
        {"wmo=99999999999999999999", "wmo=99999999999999999999"},
        {"wmo=9007199254740993", "wmo=9007199254740993"},
        {"wmo=2147483648", "wmo:double=2147483648"},
        {"note=\"a\\u00e9\"", "note=a\xc3\xa9"},
    };
    for (const auto& c : cases) {
        NcAttribute attribute;
        std::string error;
        EXPECT_TRUE(parseAttributeAssignment(c.text, attribute, error)) << c.text << error;
        EXPECT_EQ(shown(attribute), c.shown);
    }
    NcAttribute attribute;
    std::string error;
    // An empty name is refused with the same message that JSON names get.
    EXPECT_FALSE(parseAttributeAssignment("=x", attribute, error));
    EXPECT_EQ(error,
              "\"\" is not a NetCDF attribute name (a letter, then letters, digits and _.@+-)");
}

TEST(NetcdfMetadata, ALaterAttributeReplacesOneOfTheSameName) {
    std::vector<NcAttribute> attributes;
    std::string error;
    // A second parse into the same vector merges rather than clears: "a" is replaced where it
    // already stood and "c" is appended, giving a=4, b=2, c=3.
    ASSERT_TRUE(parseMetadataJson(R"({"a": "1", "b": "2"})", attributes, error));
    ASSERT_TRUE(parseMetadataJson(R"({"c": "3", "a": "4"})", attributes, error));
    std::vector<std::string> out;
    for (const NcAttribute& a : attributes)
        out.push_back(shown(a));
    EXPECT_EQ(out, (std::vector<std::string>{"a=4", "b=2", "c=3"}));
}

std::string ncdumpHeader(const std::string& path) {
    // ncdump -h prints only the header (dimensions, variables and attributes, no data); a non-zero
    // exit fails the expectation and shows ncdump's stderr.
    const test::RunResult r = test::run({XELO_NCDUMP, "-h", path});
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
}

// The size the write asks the disk for is never below the size of the file
// written, for every bundled sample in both models, with and without the
// user's attributes; and not so far above it that a nearly full disk
// refuses a report that would fit.
TEST(NetcdfSizeBound, EveryFileIsWithinItsBound) {
    // Without the netCDF library nothing can be written, so the test is skipped instead of failed.
    if (!netcdfAvailable()) GTEST_SKIP() << "this build has no netCDF library";
    test::TempDir dir;
    NetcdfOptions withUser;
    // Forty text attributes of 200 characters each, about 8000 bytes of user text, so the bound
    // has to take the user's attributes into account.
    for (int i = 0; i < 40; ++i)
        withUser.fromCommandLine.push_back(
            {"user_attribute_" + std::to_string(i), NcType::Char, std::string(200, 'x'), {}, {}});
    // One decode area is reused for every sample and zeroed before each decode, so no bytes from
    // an earlier sample remain.
    std::vector<std::uint8_t> area(kDecodeBufferSize);
    for (const std::string& name : test::listDir(test::sourceDir() + "/samples")) {
        if (!name.ends_with(".hex")) continue;
        SCOPED_TRACE(name);
        const std::string text = test::readText(test::sourceDir() + "/samples/" + name);
        // The sensor branch is chosen from the file name; a sample that matches no branch fails
        // here.
        const SensorBranch* branch = branchForName(name);
        ASSERT_NE(branch, nullptr);
        const ReportVariant* variant = nullptr;
        // Only decoders for this branch's report run; variantFor maps the decoder's return value
        // to a report variant, and if several decoders match, the last one's variant is kept.
        for (const test::LibraryDecoder& decoder : test::libraryDecoders()) {
            if (decoder.report != branch->report) continue;
            std::fill(area.begin(), area.end(), 0);
            variant = branch->report->variantFor(
                decoder.decode(area.data(), reinterpret_cast<const std::uint8_t*>(text.data()),
                               static_cast<std::int32_t>(text.size())));
        }
        ASSERT_NE(variant, nullptr);
        for (NetcdfModel model : {NetcdfModel::Netcdf4, NetcdfModel::Classic}) {
            for (bool user : {false, true}) {
                // A copy per combination; the no-user case starts from default options, so only
                // the model differs from the defaults.
                NetcdfOptions options = user ? withUser : NetcdfOptions{};
                options.model = model;
                // The file keeps a pointer to `options`, which must outlive it; the format code is
                // the sample's first byte, and a position is given so the position-dependent
                // attributes are part of the size.
                const DecodedFile file{area,
                                       *variant,
                                       branch->report->sensor,
                                       name,
                                       std::uint8_t(text[0]),
                                       "v2.00",
                                       "xelo-decode 2.0.0",
                                       Position{43.7, -7.25},
                                       &options};
                // The same path is used on every pass, so each write replaces the file from the
                // previous combination.
                const std::string path = dir.file("bound.nc");
                std::string error;
                ASSERT_TRUE(writeNetcdfReport(file, path, error)) << error;
                struct stat st {};
                ASSERT_EQ(stat(path.c_str(), &st), 0);
                const std::uint64_t bound = netcdfFileSizeBound(file);
                EXPECT_LE(static_cast<std::uint64_t>(st.st_size), bound);
                // The bound may be at most twice the real size plus 64 KiB (64u << 10 = 65536): a
                // 100000-byte file allows a bound of up to 265536.
                EXPECT_LE(bound, static_cast<std::uint64_t>(st.st_size) * 2 + (64u << 10));
            }
        }
    }
}

// The model and the user's attributes reach the file: the command line wins
// over the file, and the user's text is taken as it is.
TEST(NetcdfSizeBound, TheUsersAttributesAndModelReachTheFile) {
    if (!netcdfAvailable()) GTEST_SKIP() << "this build has no netCDF library";
    test::TempDir dir;
    std::vector<std::uint8_t> area(kDecodeBufferSize, 0);
    // The OCR sample is decoded directly with _iRERUDODDecodeDataOCR and mapped to a variant of
    // kOCRReport.
    const std::string text = test::readText(test::sourceDir() + "/samples/F1234_042_ocr.hex");
    const ReportVariant* variant = kOCRReport.variantFor(
        _iRERUDODDecodeDataOCR(area.data(), reinterpret_cast<const std::uint8_t*>(text.data()),
                               static_cast<std::int32_t>(text.size())));
    ASSERT_NE(variant, nullptr);
    NetcdfOptions options;
    std::string error;
    // The literal "{sensor}" in the institution value must reach the file unchanged, as checked
    // below.
    ASSERT_TRUE(parseMetadataJson(R"({"institution": "From the file {sensor}", "project": "P",
                                     "title": "My title"})",
                                  options.fromFile, error));
    NcAttribute attribute;
    // "project" is set both here and in the JSON; the command-line value must be the one written.
    ASSERT_TRUE(parseAttributeAssignment("project=From the command line", attribute, error));
    options.fromCommandLine.push_back(attribute);
    options.model = NetcdfModel::Classic;
    // No position is given for this file, and the options pointer carries the user's attributes
    // and the classic model.
    const DecodedFile file{area,
                           *variant,
                           "ocr",
                           "F1234_042_ocr.hex",
                           std::uint8_t(text[0]),
                           "v2.00",
                           "xelo-decode 2.0.0",
                           std::nullopt,
                           &options};
    const std::string path = dir.file("F1234_042_ocr.nc");
    ASSERT_TRUE(writeNetcdfReport(file, path, error)) << error;
    const std::string header = ncdumpHeader(path);
    // The user's attributes, plus the OCR channel layout: a two-dimensional double variable over
    // obs and channel_number, with an int coordinate variable for the channel axis.
    for (const char* line :
         {":institution = \"From the file {sensor}\" ;", ":project = \"From the command line\" ;",
          ":title = \"My title\" ;", "double channel(obs, channel_number) ;",
          "channel:C_format = \"%.1f\" ;", "int channel_number(channel_number) ;"})
        EXPECT_NE(header.find(line), std::string::npos) << line << "\n" << header;
    // ncdump -k prints the file's format kind, which confirms that the Classic model was used.
    EXPECT_EQ(test::run({XELO_NCDUMP, "-k", path}).out, "classic\n");
    EXPECT_EQ(header.find("sensor {sensor}"), std::string::npos);
    // The default title, which begins with the sensor name followed by " samples", must not
    // appear, because the user's title replaces it.
    EXPECT_EQ(header.find(":title = \"ocr samples"), std::string::npos);
}

} // namespace
} // namespace xelo
