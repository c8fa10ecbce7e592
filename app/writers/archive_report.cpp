/*
 * Turns the assembled samples of one sensor into real-time profiles and writes them as netCDF
 * archive files, either core or b-file. sensorProfile picks one phase's samples and builds a
 * Profile from them. A CTD profile gets PRES, TEMP and PSAL with their quality flags. Any other
 * sensor's profile gets its pressure, the b parameters its fields map to, and CHLA, along with the
 * tests, end time and sampling scheme. writeArchiveFile creates the file, and Writer defines
 * dimensions, globals and variables from the CDL tables before it fills them. belongsIn decides
 * for both steps which parameters go in which file. A build without netCDF only reports an error.
 */
#include "writers/archive_report.h"

#include "archive_tables.h"
#include "framing/bytes.h"
#include "framing/module_state.h"
#include "quality/realtime_qc.h"
#include "writers/calendar.h"
#include "writers/report_writing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <set>
#include <span>

#ifdef XELO_HAVE_NETCDF
#include "writers/netcdf_api.h"
#endif

namespace xelo::archive {
namespace {

// NaN marks a value that the sample's line does not carry or that cannot be stored. Later steps
// test isfinite on it to write a '9' flag or the parameter's fill value.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The number of each real-time test in the quality-control manual (the
// numbers app/quality/realtime_qc.h cites), whose bit 2^n HISTORY_QCTEST
// sets.
static_assert(quality::kTestCount == 8, "a new test needs its number here");
// Indexed by the value of the quality::Test enum. The static_assert above keeps the length in step
// with the test count.
constexpr int kTestNumber[quality::kTestCount] = {2, 3, 6, 8, 9, 12, 13, 14};

// Each test sets one bit of a 64-bit mask. A test numbered 9 sets 1 << 9 = 0x200, which testMask
// prints as "0000000000000200".
std::uint64_t testBit(quality::Test test) {
    return std::uint64_t{1} << kTestNumber[static_cast<std::size_t>(test)];
}

// The value of the catalogue field named `name` in `sample`, NaN where the
// sample's line does not carry it.
double fieldValue(const ReportVariant& variant, std::string_view name, int phase,
                  const std::uint8_t* sample) {
    // The first catalogue entry with the name decides. If the sample's line kind (its first byte)
    // does not list the field among its analysis fields, or the sample holds no value of it, the
    // result is NaN and no bytes are read.
    for (const CatalogueField& entry : variant.fields) {
        if (entry.name != name) continue;
        const Field& field = entry.field;
        if (!lineCarries(variant.format->analysisFields(phase, sample[0]), field)) return kNaN;
        if (field.valueCount(sample) == 0) return kNaN;
        const std::uint8_t* at = sample + field.offset;
        // Only F32 is widened from a float; a field of any other type is read as F64.
        return field.type == FieldType::F32 ? static_cast<double>(loadF32(at)) : loadF64(at);
    }
    return kNaN;
}

// The fields whose measurement our format states, and their parameter of
// table R03. Every other field needs the metadata's "parameters".
constexpr std::pair<std::string_view, std::string_view> kKnownFields[] = {
    {"do.temperature", "TEMP_DOXY"}, // the temperature of the oxygen sensor
};

// The vertical sampling scheme of table R16 that the samples' modes say:
// averaged bins, spot samples, or both.
std::string samplingFromModes(bool primary, bool averaged, bool discrete) {
    // Both averaged and spot samples give the MIX code, averaged samples alone give AVG, and
    // anything else gives DIS. The primary flag picks the PR prefix over SEC, so a secondary
    // sensor with only spot samples gets "SECDIS".
    const std::string_view code = averaged && discrete ? (primary ? "PRMIX" : "SECMIX")
                                  : averaged           ? (primary ? "PRAVG" : "SECAVG")
                                                       : (primary ? "PRDIS" : "SECDIS");
    // Returns the row's label, not the code itself, or an empty string if the table has no such
    // code.
    for (const Code& c : kR16)
        if (c.code == code) return std::string(c.label);
    return {};
}

// CHLA from the chlorophyll fluorometer's counts, as the community's
// real-time processing defines it:
//
//   Schmechtig, C., Poteau, A., Claustre, H., D'Ortenzio, F., Dall'Olmo, G.
//   and Boss, E.: Processing Bio-Argo chlorophyll-A concentration at the DAC
//   level, version 1.x, doi:10.13155/39468, section 2 (real time):
//   CHLA = (FLUORESCENCE_CHLA - DARK_CHLA) x SCALE_CHLA
//
// with its real-time range test (the same document and the biogeochemical
// quality-control manual): a CHLA outside -0.1 to 100 mg/m3 is flagged 4;
// one inside, 1. The real-time value is not adjusted (CHLA_ADJUSTED is fill).
constexpr double kChlaMin = -0.1;
// Both bounds are inclusive: a CHLA of exactly -0.1 or 100 is flagged 1.
constexpr double kChlaMax = 100.0;

// Appends CHLA only when the profile holds FLUORESCENCE_CHLA. Without both calibration values it
// records the reason in leftOut and leaves the profile unchanged. Example: counts 60 with dark 50
// and scale 0.0073 give 0.073 mg/m3, flag '1'. Counts 20000 give 19950 x 0.0073 = 145.6, which is
// above 100, so flag '4'.
void addChla(Profile& p, const FloatMetadata& metadata, std::set<std::string>& leftOut) {
    const auto counts =
        std::find_if(p.parameters.begin(), p.parameters.end(),
                     [](const ProfileParameter& q) { return q.name == "FLUORESCENCE_CHLA"; });
    if (counts == p.parameters.end()) return;
    if (!metadata.darkChla || !metadata.scaleChla) {
        leftOut.insert("CHLA: not computed, the metadata has no DARK_CHLA and SCALE_CHLA");
        return;
    }
    ProfileParameter chla;
    // The name comes from the R03 row, so it is spelled as the table spells it.
    chla.name = findParameter("CHLA")->name;
    // Produces one CHLA value per count, so CHLA's levels line up index by index with the counts.
    // A non-finite count gives NaN with flag '9'.
    for (const double c : counts->values) {
        const double value =
            std::isfinite(c) ? (c - *metadata.darkChla) * *metadata.scaleChla : kNaN;
        chla.values.push_back(value);
        chla.flags.push_back(!std::isfinite(value)                  ? '9'
                             : value < kChlaMin || value > kChlaMax ? '4'
                                                                    : '1');
    }
    p.parameters.push_back(std::move(chla));
}

} // namespace

// Example: WMO "6990526", cycle 7, descent, b-file gives "BR6990526_007D.nc". An ascent core file
// of cycle 123 gives "R6990526_123.nc". Cycles of four or more digits print all of them.
std::string archiveFileName(std::string_view wmo, std::int32_t cycle, Direction direction,
                            bool bFile) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%03ld", static_cast<long>(cycle));
    return std::string(bFile ? "B" : "") + "R" + std::string(wmo) + "_" + digits +
           (direction == Direction::Descent ? "D" : "") + ".nc";
}

char profileGrade(const std::vector<char>& flags) {
    // Table RP2: the share of levels with good data (flags 1, 2, 5, 8) among
    // the levels that hold a flag other than missing (9) or no QC (0).
    std::size_t counted = 0;
    std::size_t good = 0;
    for (const char f : flags) {
        // Blank slots, missing values and "no QC" flags neither help nor hurt the grade.
        if (f == ' ' || f == '9' || f == '0') continue;
        ++counted;
        if (f == '1' || f == '2' || f == '5' || f == '8') ++good;
    }
    // With no assessed level the grade is blank, the same as the fill of PROFILE_<param>_QC.
    if (counted == 0) return ' ';
    if (good == counted) return 'A';
    // Whole-number comparisons: good / counted >= 3/4 and so on.
    if (4 * good >= 3 * counted) return 'B';
    if (2 * good >= counted) return 'C';
    if (4 * good >= counted) return 'D';
    if (good > 0) return 'E';
    return 'F';
}

std::string testMask(std::uint64_t tests) {
    char text[20];
    // Gives 16 zero-padded upper-case hex digits, exactly the width of HISTORY_QCTEST: a mask of
    // 0x4344 prints as "0000000000004344".
    std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(tests));
    return text;
}

// Returns false only when quality control left a finite core value unassessed, with the reason in
// error. A true return with an empty profile means the phase has no samples, or a non-CTD sensor
// has no mapped b parameter. Reasons why fields were not written accumulate in leftOut.
bool sensorProfile(const AssembledDataset& data, Direction direction, const FloatMetadata& metadata,
                   bool primary, std::optional<Profile>& profile, std::set<std::string>& leftOut,
                   std::string& error) {
    // Maps the Direction enum onto the phase values stored in each sample.
    const std::uint8_t phase =
        direction == Direction::Ascent ? std::uint8_t{Ascent} : std::uint8_t{Descent};
    // Keeps indices rather than samples, because the quality flags run parallel to data.samples
    // and are looked up by the same index.
    std::vector<std::size_t> samples;
    for (std::size_t i = 0; i < data.samples.size(); ++i)
        if (data.samples[i].phase == phase) samples.push_back(i);
    profile.reset();
    if (samples.empty()) return true;
    // The format orders levels from the surface down: an ascent's samples
    // are read back from its last (shallowest) one.
    if (direction == Direction::Ascent) std::reverse(samples.begin(), samples.end());
    // Quality flags are used only when there is exactly one per sample; otherwise every sample is
    // treated as NoQc.
    const bool flagged = data.quality.flags.size() == data.samples.size();
    const std::string sensor(data.head.sensor);
    // Only the sensor named "sbe41" counts as the CTD. It alone gets TEMP and PSAL, and it skips
    // the b parameters.
    const bool ctd = sensor == "sbe41";

    Profile p;
    p.sensor = sensor;
    p.levels = samples.size();
    struct Core {
        std::string_view parameter;
        std::string_view field;
        std::uint8_t quality::SampleFlags::*flag;
    };
    // The member pointers select each parameter's own flag from a sample's SampleFlags.
    constexpr Core kCore[] = {{"PRES", "pressure", &quality::SampleFlags::pressure},
                              {"TEMP", "temperature", &quality::SampleFlags::temperature},
                              {"PSAL", "salinity", &quality::SampleFlags::salinity}};
    // Another sensor's profile holds its own pressure levels, and its b
    // parameters.
    for (const Core& core : std::span(kCore).first(ctd ? 3 : 1)) {
        ProfileParameter parameter;
        parameter.name = core.parameter;
        // The row's valid range decides below which values can be stored.
        const ParameterRow& row = *findParameter(core.parameter);
        for (const std::size_t i : samples) {
            const AssembledSample& s = data.samples[i];
            const double value = fieldValue(data.head.variant, core.field, s.phase, s.bytes);
            const std::uint8_t flag =
                flagged ? data.quality.flags[i].*core.flag : std::uint8_t{quality::NoQc};
            // A value the line lacks, or one flagged missing, becomes NaN with flag '9'. The NoQc
            // check that follows then never sees it.
            if (!std::isfinite(value) || flag == quality::Missing) {
                parameter.values.push_back(kNaN);
                parameter.flags.push_back('9');
                continue;
            }
            // A core parameter in real time carries the result of its tests,
            // never "no QC".
            if (flag == quality::NoQc) {
                error = "quality control left the " + std::string(core.field) + " of a " + sensor +
                        " sample unassessed";
                return false;
            }
            // A value beyond the format's valid range cannot be stored: it
            // becomes the fill value. A bad flag stays (table RD2 has bad
            // values "replaced by FillValue"); any other becomes missing (9).
            if ((row.hasValidMin && value < row.validMin) ||
                (row.hasValidMax && value > row.validMax)) {
                const bool bad = flag == quality::ProbablyBad || flag == quality::Bad;
                parameter.values.push_back(kNaN);
                // Adding the flag to '0' turns a numeric flag from 0 to 9 into its digit
                // character.
                parameter.flags.push_back(bad ? static_cast<char>('0' + flag) : '9');
                ++p.replacedByFill;
                continue;
            }
            parameter.values.push_back(value);
            parameter.flags.push_back(static_cast<char>('0' + flag));
        }
        p.parameters.push_back(std::move(parameter));
    }

    // The b parameters: each field whose meaning is known, by the metadata's
    // "parameters" or by what our format states.
    bool anyB = false;
    if (!ctd) {
        for (const CatalogueField& entry : data.head.variant.fields) {
            // Pressure was already written as PRES in the core loop.
            if (entry.name == "pressure") continue;
            // Only fields whose role is a plain value become parameters; fields that hold
            // statistics are noted as left out.
            if (fieldStatistic(entry.name).role != FieldRole::Value) {
                leftOut.insert(sensor + "." + std::string(entry.name) +
                               ": the statistics of a level's samples are not written");
                continue;
            }
            const Field& field = entry.field;
            const std::string whole = sensor + "." + std::string(entry.name);
            // A field of several values mapped as a whole: a spectrum.
            if (field.repeat > 1) {
                if (const auto it = metadata.parameters.find(whole);
                    it != metadata.parameters.end()) {
                    leftOut.insert(whole + ": " + it->second +
                                   (findParameter(it->second)->spectrum
                                        ? " needs the N_VALUES dimension, which is not written yet"
                                        : " holds one value per level, not a field of " +
                                              std::to_string(field.repeat) + " values"));
                    continue;
                }
            }
            unsigned unmapped = 0;
            for (unsigned r = 0; r < field.repeat; ++r) {
                // Example: a field "counts" with repeat 3 is looked up as "<sensor>.counts_1" to
                // "<sensor>.counts_3". A single-value field keeps its bare name.
                const std::string name =
                    std::string(entry.name) +
                    (field.repeat > 1 ? "_" + std::to_string(r + 1) : std::string());
                const std::string key = sensor + "." + name;
                std::string_view mapped;
                // The metadata's mapping is tried first, so it overrides kKnownFields, including
                // "do.temperature".
                if (const auto it = metadata.parameters.find(key); it != metadata.parameters.end())
                    mapped = it->second;
                else
                    for (const auto& [known, parameter] : kKnownFields)
                        if (known == key) mapped = parameter;
                // Unmapped values are only counted here and reported once per field after the
                // loop.
                if (mapped.empty()) {
                    ++unmapped;
                    continue;
                }
                const ParameterRow& row = *findParameter(mapped);
                // A core or intermediate-core mapping is refused, since those parameters are
                // written only from the CTD's profile.
                if (row.category == Category::Core || row.category == Category::IntermediateCore) {
                    leftOut.insert(key + ": " + std::string(mapped) +
                                   " is a core parameter, which comes from the CTD");
                    continue;
                }
                if (row.spectrum) {
                    leftOut.insert(key + ": " + std::string(mapped) +
                                   " needs the N_VALUES dimension, which is not written yet");
                    continue;
                }
                ProfileParameter parameter;
                parameter.name = row.name;
                // Where no real file shows the parameter's print format, it
                // is the one our format prints the field with.
                if (!row.hasFormat) {
                    const bool real = field.type == FieldType::F32 || field.type == FieldType::F64;
                    parameter.cFormat =
                        real ? "%." + std::to_string(field.decimals) + "f" : std::string("%d");
                    parameter.fortranFormat =
                        real ? "F." + std::to_string(field.decimals) : std::string("I");
                    // 1 / 10^d: 10^d is exact in a double, so the quotient is the
                    // correctly rounded 10^-d, without the maths library
                    // that the program does not load at start.
                    double power = 1.0;
                    for (int d = 0; d < field.decimals; ++d)
                        power *= 10.0;
                    parameter.resolution = real ? 1.0 / power : 1.0;
                }
                // Value r of the field sits r widths of its type past the field's offset. It is
                // read only when the sample's line carries the field and holds more than r values.
                for (const std::size_t i : samples) {
                    const AssembledSample& s = data.samples[i];
                    double value = kNaN;
                    if (lineCarries(data.head.variant.format->analysisFields(s.phase, s.bytes[0]),
                                    field) &&
                        r < field.valueCount(s.bytes)) {
                        const std::uint8_t* at =
                            s.bytes + field.offset + r * fieldWidth(field.type);
                        value = fieldNumber(field.type, at);
                    }
                    // A value is stored only if it is finite and inside the row's range. A finite
                    // value outside the range becomes fill and is counted; a missing one is not
                    // counted.
                    const bool stored = std::isfinite(value) &&
                                        (!row.hasValidMin || value >= row.validMin) &&
                                        (!row.hasValidMax || value <= row.validMax);
                    if (std::isfinite(value) && !stored) ++p.replacedByFill;
                    parameter.values.push_back(stored ? value : kNaN);
                    // Real time tests no raw b parameter: "no QC" (0).
                    parameter.flags.push_back(stored ? '0' : '9');
                }
                p.parameters.push_back(std::move(parameter));
                anyB = true;
            }
            if (unmapped > 0)
                leftOut.insert(
                    (field.repeat > 1
                         ? whole + "_1 to " + whole + "_" + std::to_string(field.repeat)
                         : whole) +
                    ": our format does not say what it measures (name its R03 parameter in the "
                    "metadata's \"parameters\")");
        }
        // A non-CTD sensor without a single mapped b parameter yields no profile: profile stays
        // reset and the call still succeeds.
        if (!anyB) return true;
        // Comes after the raw parameters, because it reads the FLUORESCENCE_CHLA just appended.
        addChla(p, metadata, leftOut);
    }

    bool averaged = false;
    bool discrete = false;
    for (const std::size_t i : samples) {
        const std::uint8_t kind = data.samples[i].bytes[0];
        (kind >= AM && kind <= AM_SD_MD ? averaged : discrete) = true;
        // Only each sample's first failed test is recorded, and testsFailed is the OR of those
        // tests over all samples.
        if (flagged && data.quality.flags[i].firstBad)
            p.testsFailed |= testBit(*data.quality.flags[i].firstBad);
    }
    // JULD: the time the profile ended, its last sample's.
    const std::size_t last = direction == Direction::Ascent ? samples.front() : samples.back();
    const std::uint32_t end = loadU32(data.samples[last].bytes + 1);
    // Bytes 1 to 4 hold the sample's time. A zero time leaves endTime unset, and fill() then
    // writes the fill JULD with QC '9'.
    if (end != 0) {
        p.endTime = end;
        // Without quality flags the time's QC is '0'.
        p.timeQc = flagged ? static_cast<char>('0' + data.quality.flags[last].time) : '0';
    }
    for (std::size_t t = 0; t < quality::kTestCount; ++t) {
        const auto test = static_cast<quality::Test>(t);
        // The location test runs on the position the run gave.
        if (test == quality::Test::ImpossibleLocation && !data.quality.position) continue;
        p.testsPerformed |= testBit(test);
    }
    const auto scheme = metadata.verticalSamplingScheme.find(p.sensor);
    // A scheme given in the metadata for this sensor overrides the one derived from the modes.
    p.samplingScheme = scheme != metadata.verticalSamplingScheme.end()
                           ? scheme->second
                           : samplingFromModes(primary, averaged, discrete);
    profile = std::move(p);
    return true;
}

// Builds the primary profile and discards the left-out notes; failures still come back through
// error.
bool ctdProfile(const AssembledDataset& ctd, Direction direction, const FloatMetadata& metadata,
                std::optional<Profile>& profile, std::string& error) {
    std::set<std::string> leftOut;
    return sensorProfile(ctd, direction, metadata, true, profile, leftOut, error);
}

// A parameter missing from the tables belongs in neither file. Core and intermediate-core go in
// the core file; every other category, plus PRES, goes in the b-file.
bool belongsIn(std::string_view parameter, bool bFile) {
    const ParameterRow* row = findParameter(parameter);
    if (!row) return false;
    const bool core =
        row->category == Category::Core || row->category == Category::IntermediateCore;
    // The b-file repeats the pressure levels of its profiles.
    return bFile ? (!core || parameter == "PRES") : core;
}

#ifdef XELO_HAVE_NETCDF
namespace {

// "YYYYMMDDHHMISS" of seconds since 1970.
std::string archiveDate(std::uint32_t time) {
    // SecondsToCalendar counts from 2000, so the time is shifted by kSeconds1970To2000, and 2000
    // is added back to the year offset.
    CalendarRecord c{};
    SecondsToCalendar(&c, time - kSeconds1970To2000);
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", c.yearOffset + 2000, c.month,
                  c.day, c.hour, c.minute, c.second);
    return text;
}

// "2024-05-01T06:12:00Z".
std::string isoDate(std::uint32_t time) {
    // Rearranges archiveDate's digits: "20240501061200" becomes "2024-05-01T06:12:00Z".
    const std::string d = archiveDate(time);
    return d.substr(0, 4) + "-" + d.substr(4, 2) + "-" + d.substr(6, 2) + "T" + d.substr(8, 2) +
           ":" + d.substr(10, 2) + ":" + d.substr(12, 2) + "Z";
}

// Days since 1950-01-01 (the format's reference date) of seconds since 1970.
double julianDay(std::uint32_t time) {
    // Example: 2024-05-01T06:12:00Z is 1714543920 s. 1714543920 / 86400 = 19844.2583, and adding
    // 7305 gives 27149.2583 days.
    constexpr double kDays1950To1970 = 7305.0;
    return kDays1950To1970 + static_cast<double>(time) / 86400.0;
}

struct NetcdfFailure {
    int status;
};

// A nonzero status becomes an exception, which writeArchiveFile catches to abort the file.
void check(int status) {
    if (status != NC_NOERR) throw NetcdfFailure{status};
}

// The archive file as it is defined and filled.
class Writer {
  public:
    // Keeps a reference to file, so the ArchiveFile must outlive the Writer.
    Writer(const ArchiveFile& file, int id) : file_(file), id_(id) {}

    // Order matters. collectParameters sizes N_PARAM and N_LEVELS before defineDimensions uses
    // them, every definition precedes enddef, and values can be written only after it.
    void write() {
        const auto variables = file_.bFile ? std::span<const CdlVariable>(kBVariables)
                                           : std::span<const CdlVariable>(kCoreVariables);
        const auto optional = file_.bFile ? std::span<const std::string_view>(kBOptional)
                                          : std::span<const std::string_view>(kCoreOptional);
        auto isOptional = [&](std::string_view name) {
            return std::find(optional.begin(), optional.end(), name) != optional.end();
        };
        collectParameters();
        defineDimensions(isOptional);
        globals();
        for (const CdlVariable& v : variables) {
            // Of the optional variables, the b-file carries each parameter's
            // data mode, as the community's real b-files do.
            if (isOptional(v.name) && v.name != "PARAMETER_DATA_MODE") continue;
            // Parameters sit where the CDL says "measurements for each
            // profile": after the profile's general variables.
            if (v.name == "PARAMETER") defineParameters();
            // PROFILE_<param>_QC grades are defined just before VERTICAL_SAMPLING_SCHEME.
            if (v.name == "VERTICAL_SAMPLING_SCHEME") defineProfileGrades();
            define(v);
        }
        check(nc().enddef(id_));
        fill();
    }

  private:
    // The parameters of the file, in the order of first appearance.
    void collectParameters() {
        // names_ holds views into the profiles' parameter names, so the profiles must stay alive
        // while the Writer runs. Duplicates are dropped, and the first appearance fixes the order.
        for (const Profile& p : file_.profiles)
            for (const ProfileParameter& parameter : p.parameters)
                if (belongsIn(parameter.name, file_.bFile) &&
                    std::find(names_.begin(), names_.end(), parameter.name) == names_.end())
                    names_.push_back(parameter.name);
        // N_LEVELS is the deepest profile's level count; shorter profiles are padded in fill().
        for (const Profile& p : file_.profiles)
            levels_ = std::max(levels_, p.levels);
        // N_PARAM: the longest list of the parameters of a profile.
        for (std::size_t k = 0; k < file_.profiles.size(); ++k)
            nParam_ = std::max(nParam_, stationParameters(k).size());
    }

    // The parameters that hold data in profile `k`.
    std::vector<std::string_view> stationParameters(std::size_t k) const {
        // Lists only parameters with at least one finite value, so a parameter that is all fill in
        // a profile gets a variable but no STATION_PARAMETERS entry there.
        std::vector<std::string_view> names;
        for (const ProfileParameter& parameter : file_.profiles[k].parameters)
            if (belongsIn(parameter.name, file_.bFile) &&
                std::any_of(parameter.values.begin(), parameter.values.end(),
                            [](double v) { return std::isfinite(v); }))
                names.push_back(parameter.name);
        return names;
    }

    template <class Optional> void defineDimensions(const Optional& isOptional) {
        const std::pair<std::string_view, std::size_t> kSizes[] = {
            {"DATE_TIME", 14}, {"STRING1024", 1024}, {"STRING256", 256},
            {"STRING64", 64},  {"STRING32", 32},     {"STRING16", 16},
            {"STRING8", 8},    {"STRING4", 4},       {"STRING2", 2}};
        // Optional string dimensions are skipped in step with the optional variables that would
        // use them.
        for (const auto& [name, size] : kSizes)
            if (!isOptional(name)) dim(name, size);
        dim("N_PROF", file_.profiles.size());
        // Kept at least 1 because netCDF reads a length of 0 as NC_UNLIMITED, and the classic
        // model allows only the one unlimited dimension that N_HISTORY takes.
        dim("N_PARAM", std::max<std::size_t>(nParam_, 1));
        dim("N_LEVELS", std::max<std::size_t>(levels_, 1));
        // Unlimited: the history's two records per profile are written later with put_vara_text,
        // which sets its length.
        dim("N_HISTORY", NC_UNLIMITED);
        dim("N_CALIB", 1);
    }

    void dim(std::string_view name, std::size_t size) {
        int d = 0;
        check(nc().def_dim(id_, std::string(name).c_str(), size, &d));
        dims_.emplace_back(name, d);
    }
    int dimId(std::string_view name) const {
        for (const auto& [n, d] : dims_)
            if (n == name) return d;
        // Reached when a variable names a dimension that was never defined, such as a skipped
        // optional one.
        throw NetcdfFailure{NC_EBADDIM};
    }

    void text(int var, const char* name, std::string_view value) {
        check(nc().put_att_text(id_, var, name, value.size(), value.data()));
    }
    void number(int var, const char* name, nc_type type, double value) {
        check(nc().put_att_double(id_, var, name, type, 1, &value));
    }

    void globals() {
        const auto list = file_.bFile ? std::span<const CdlGlobal>(kBGlobals)
                                      : std::span<const CdlGlobal>(kCoreGlobals);
        for (const CdlGlobal& g : list) {
            std::string value(g.value);
            // The institution comes from the metadata as it stands. The history reads, for
            // example, "2024-05-01T06:12:00Z creation (<program version>)".
            if (g.name == "institution")
                value = file_.metadata->institution;
            else if (g.name == "history")
                value = isoDate(file_.createdAt) + " creation (" + file_.programVersion + ")";
            text(NC_GLOBAL, std::string(g.name).c_str(), value);
        }
    }

    int variable(std::string_view name, nc_type type,
                 std::initializer_list<std::string_view> dims) {
        std::vector<int> ids;
        for (const std::string_view d : dims)
            ids.push_back(dimId(d));
        int var = 0;
        check(nc().def_var(id_, std::string(name).c_str(), type, static_cast<int>(ids.size()),
                           ids.data(), &var));
        vars_.emplace_back(std::string(name), var);
        return var;
    }

    void define(const CdlVariable& v) {
        // Indexed by the CDL type enum's value, so its order must match that enum's.
        constexpr nc_type kTypes[] = {NC_CHAR, NC_FLOAT, NC_DOUBLE, NC_INT};
        std::vector<int> ids;
        for (int d = 0; d < v.dimensionCount; ++d)
            ids.push_back(dimId(v.dimensions[d]));
        int var = 0;
        const nc_type type = kTypes[static_cast<int>(v.type)];
        check(nc().def_var(id_, std::string(v.name).c_str(), type, v.dimensionCount, ids.data(),
                           &var));
        vars_.emplace_back(std::string(v.name), var);
        for (const CdlAttribute& a : v.attributes) {
            const std::string name(a.name);
            switch (a.kind) {
            case CdlValue::Text:
                text(var, name.c_str(), a.text);
                break;
            // Only a free value marked "DOUBLE:" is written, as 1/86400 day, which is one second.
            // Any other free attribute is left out.
            case CdlValue::Free:
                // A value the data centre chooses: the resolution of our
                // times, one second.
                if (a.text.starts_with("DOUBLE:"))
                    number(var, name.c_str(), NC_DOUBLE, 1.0 / 86400.0);
                break;
            case CdlValue::Float:
                number(var, name.c_str(), NC_FLOAT, a.number);
                break;
            case CdlValue::Double:
                number(var, name.c_str(), NC_DOUBLE, a.number);
                break;
            case CdlValue::Int: {
                // put_att_longlong converts the value to the variable's own type.
                const long long value = static_cast<long long>(a.number);
                check(nc().put_att_longlong(id_, var, name.c_str(), type, 1, &value));
                break;
            }
            }
        }
    }

    // The variables of each parameter, with the attributes of table R03.
    void defineParameters() {
        for (const std::string_view name : names_) {
            const ParameterRow& row = *findParameter(name);
            // Only Core and B parameters get _ADJUSTED, _ADJUSTED_QC and _ADJUSTED_ERROR;
            // intermediate-core ones get the values and _QC alone.
            const bool adjusted = row.category == Category::Core || row.category == Category::B;
            // In the b-file PRES repeats the levels only: no _QC and no adjusted variables.
            const bool pressureOfB = file_.bFile && name == "PRES";
            const ProfileParameter* own = ownFormat(name);
            valueVariable(row, own, std::string(name), false);
            if (pressureOfB) continue;
            flagVariable(std::string(name) + "_QC");
            if (!adjusted) continue;
            valueVariable(row, own, std::string(name) + "_ADJUSTED", false);
            flagVariable(std::string(name) + "_ADJUSTED_QC");
            valueVariable(row, own, std::string(name) + "_ADJUSTED_ERROR", true);
        }
    }

    // The profile parameter that carries the print format of `name`, where
    // the tables give none.
    const ProfileParameter* ownFormat(std::string_view name) const {
        for (const Profile& p : file_.profiles)
            for (const ProfileParameter& parameter : p.parameters)
                if (parameter.name == name && !parameter.cFormat.empty()) return &parameter;
        return nullptr;
    }

    void valueVariable(const ParameterRow& row, const ProfileParameter* own,
                       const std::string& name, bool error) {
        // _FillValue and the valid limits are written in the variable's own type.
        const nc_type type = row.type == ParameterType::Double  ? NC_DOUBLE
                             : row.type == ParameterType::Short ? NC_SHORT
                                                                : NC_FLOAT;
        const int var = variable(name, type, {"N_PROF", "N_LEVELS"});
        // The attributes in the order of the community's real files.
        if (error) {
            text(var, "long_name",
                 "Contains the error on the adjusted values as determined by the delayed mode QC "
                 "process");
        } else {
            text(var, "long_name", row.longName);
            if (!row.standardName.empty()) text(var, "standard_name", row.standardName);
        }
        number(var, "_FillValue", type, row.fillValue);
        text(var, "units", row.units);
        if (!error && row.hasValidMin) number(var, "valid_min", type, row.validMin);
        if (!error && row.hasValidMax) number(var, "valid_max", type, row.validMax);
        // The table's print format wins; a profile's own format is used only where the table has
        // none.
        if (row.hasFormat) {
            text(var, "C_format", row.cFormat);
            text(var, "FORTRAN_format", row.fortranFormat);
            number(var, "resolution", NC_FLOAT, row.resolution);
        } else if (own) {
            text(var, "C_format", own->cFormat);
            text(var, "FORTRAN_format", own->fortranFormat);
            number(var, "resolution", NC_FLOAT, own->resolution);
        }
        // Pressure is the vertical coordinate (the real files mark it so).
        if (!error && row.name == "PRES") text(var, "axis", "Z");
    }

    void flagVariable(const std::string& name) {
        const int var = variable(name, NC_CHAR, {"N_PROF", "N_LEVELS"});
        text(var, "long_name", "quality flag");
        text(var, "conventions", "Argo reference table 2");
        // Flags are one character, and blank fills the levels beyond a profile's data.
        text(var, "_FillValue", " ");
    }

    void defineProfileGrades() {
        for (const std::string_view name : names_) {
            if (file_.bFile && name == "PRES") continue;
            // One grade per profile, skipping the b-file's PRES, which has no flags.
            const int var = variable("PROFILE_" + std::string(name) + "_QC", NC_CHAR, {"N_PROF"});
            text(var, "long_name", "Global quality flag of " + std::string(name) + " profile");
            text(var, "conventions", "Argo reference table 2a");
            text(var, "_FillValue", " ");
        }
    }

    int varId(std::string_view name) const {
        for (const auto& [n, v] : vars_)
            if (n == name) return v;
        throw NetcdfFailure{NC_ENOTVAR};
    }
    bool hasVar(std::string_view name) const {
        return std::any_of(vars_.begin(), vars_.end(),
                           [&](const auto& v) { return v.first == name; });
    }

    // A char variable's values: one text per entry, each padded with blanks.
    void putTexts(std::string_view name, std::size_t width, const std::vector<std::string>& texts) {
        // Each text is cut or blank-padded to width and all of them are concatenated. The call
        // writes the whole variable, so the text count times the width must match its size.
        // Example: width 2 turns "X" into "X ".
        std::string all;
        for (const std::string& t : texts) {
            std::string padded = t.substr(0, width);
            padded.resize(width, ' ');
            all += padded;
        }
        check(nc().put_var_text(id_, varId(name), all.data()));
    }
    // A char variable of one character per entry.
    void putChars(std::string_view name, const std::string& chars) {
        check(nc().put_var_text(id_, varId(name), chars.data()));
    }
    std::vector<std::string> perProfile(const std::string& value) const {
        return std::vector<std::string>(file_.profiles.size(), value);
    }

    void fill() {
        // Not null: writeArchiveFile refuses a file without metadata.
        const FloatMetadata& m = *file_.metadata;
        const std::size_t nProf = file_.profiles.size();
        const std::string created = archiveDate(file_.createdAt);
        const auto fixed = file_.bFile ? std::span<const CdlGlobal>(kBFixed)
                                       : std::span<const CdlGlobal>(kCoreFixed);
        for (const CdlGlobal& f : fixed) {
            std::string value(f.value);
            // The b-file's data type, as the community's real b-files give it.
            if (f.name == "DATA_TYPE" && file_.bFile) value = "B-" + value;
            putTexts(f.name,
                     f.name == "DATA_TYPE" ? (file_.bFile ? 32 : 16)
                                           : (f.name == "REFERENCE_DATE_TIME" ? 14 : 4),
                     {value});
        }
        putTexts("DATE_CREATION", 14, {created});
        putTexts("DATE_UPDATE", 14, {created});
        putTexts("PLATFORM_NUMBER", 8, perProfile(m.platformNumber));
        putTexts("PROJECT_NAME", 64, perProfile(m.projectName));
        putTexts("PI_NAME", 64, perProfile(m.piName));
        const std::size_t paramWidth = file_.bFile ? 64 : 16;
        std::vector<std::string> station;
        std::string modes;
        // Each profile gets max(nParam_, 1) slots. Listed parameters are marked 'R' (real time);
        // the rest of the slots stay blank.
        for (std::size_t k = 0; k < nProf; ++k) {
            const auto listed = stationParameters(k);
            for (std::size_t j = 0; j < std::max<std::size_t>(nParam_, 1); ++j) {
                station.push_back(j < listed.size() ? std::string(listed[j]) : std::string());
                modes += j < listed.size() ? 'R' : ' ';
            }
        }
        putTexts("STATION_PARAMETERS", paramWidth, station);
        putTexts("PARAMETER", paramWidth, station);
        if (hasVar("PARAMETER_DATA_MODE")) putChars("PARAMETER_DATA_MODE", modes);
        // Every profile holds the file's one cycle; put_var_longlong converts to the variable's
        // type.
        std::vector<long long> cycles(nProf, file_.cycle);
        check(nc().put_var_longlong(id_, varId("CYCLE_NUMBER"), cycles.data()));
        std::vector<long long> missions(nProf, m.configMissionNumber);
        check(nc().put_var_longlong(id_, varId("CONFIG_MISSION_NUMBER"), missions.data()));
        putChars("DIRECTION", std::string(nProf, file_.direction == Direction::Ascent ? 'A' : 'D'));
        putTexts("DATA_CENTRE", 2, perProfile(m.dataCentre));
        putTexts("DATA_STATE_INDICATOR", 4, perProfile("2B"));
        putChars("DATA_MODE", std::string(nProf, 'R'));
        putTexts("PLATFORM_TYPE", 32, perProfile(m.platformType));
        putTexts("FLOAT_SERIAL_NO", 32, perProfile(m.floatSerialNo));
        putTexts("FIRMWARE_VERSION", 32, perProfile(m.firmwareVersion));
        putTexts("WMO_INST_TYPE", 4, perProfile(m.wmoInstType));
        putTexts("POSITIONING_SYSTEM", 8, perProfile(m.positioningSystem));

        // Profiles without an end time keep this fill and get JULD_QC '9'.
        std::vector<double> juld(nProf, 999999.0);
        std::string juldQc;
        std::vector<std::string> schemes;
        for (std::size_t k = 0; k < nProf; ++k) {
            const Profile& p = file_.profiles[k];
            if (p.endTime) juld[k] = julianDay(*p.endTime);
            juldQc += p.endTime ? p.timeQc : '9';
            schemes.push_back(p.samplingScheme);
        }
        check(nc().put_var_double(id_, varId("JULD"), juld.data()));
        putChars("JULD_QC", juldQc);
        putTexts("VERTICAL_SAMPLING_SCHEME", 256, schemes);
        std::vector<double> location(nProf, 999999.0), latitude(nProf, 99999.0),
            longitude(nProf, 99999.0);
        std::string positionQc(nProf, '9');
        // The file's one position, or fill with QC '9' when there is none, is copied to every
        // profile.
        if (file_.position) {
            location.assign(nProf, julianDay(file_.position->time));
            latitude.assign(nProf, file_.position->latitude);
            longitude.assign(nProf, file_.position->longitude);
            positionQc.assign(nProf, file_.position->qc);
        }
        check(nc().put_var_double(id_, varId("JULD_LOCATION"), location.data()));
        check(nc().put_var_double(id_, varId("LATITUDE"), latitude.data()));
        check(nc().put_var_double(id_, varId("LONGITUDE"), longitude.data()));
        putChars("POSITION_QC", positionQc);

        // The parameters: each profile's levels, fill and blank beyond them.
        const std::size_t nLevels = std::max<std::size_t>(levels_, 1);
        for (const std::string_view name : names_) {
            const ParameterRow& row = *findParameter(name);
            // The array is laid out [N_PROF][N_LEVELS] at k * nLevels + l. Levels beyond a
            // profile's own stay fill with a blank flag.
            std::vector<double> values(nProf * nLevels, row.fillValue);
            std::string flags(nProf * nLevels, ' ');
            std::string grades(nProf, ' ');
            for (std::size_t k = 0; k < nProf; ++k) {
                for (const ProfileParameter& parameter : file_.profiles[k].parameters) {
                    if (parameter.name != name) continue;
                    for (std::size_t l = 0; l < parameter.values.size(); ++l) {
                        if (std::isfinite(parameter.values[l]))
                            values[k * nLevels + l] = parameter.values[l];
                        // Flags are copied even where the value is NaN, so a '9' or a bad flag
                        // sits over the fill value.
                        flags[k * nLevels + l] = parameter.flags[l];
                    }
                    // Graded from the flags of profile k; a profile without the parameter keeps a
                    // blank grade.
                    grades[k] = profileGrade(parameter.flags);
                }
            }
            const std::string n(name);
            check(nc().put_var_double(id_, varId(n), values.data()));
            // The b-file's PRES has no _QC variable, hence the check.
            if (hasVar(n + "_QC")) check(nc().put_var_text(id_, varId(n + "_QC"), flags.data()));
            if (hasVar("PROFILE_" + n + "_QC"))
                check(nc().put_var_text(id_, varId("PROFILE_" + n + "_QC"), grades.data()));
        }

        // The history: the tests performed (QCP$) and failed (QCF$), as
        // real-time files record them.
        const std::size_t start[3] = {0, 0, 0};
        // Two history records, tests performed and tests failed, for each profile; each call sets
        // the third count to its string width.
        const std::size_t count[3] = {2, nProf, 0};
        auto history = [&](std::string_view name, std::size_t width,
                           const std::vector<std::string>& perEntry) {
            std::string all;
            for (const std::string& t : perEntry) {
                std::string padded = t.substr(0, width);
                padded.resize(width, ' ');
                all += padded;
            }
            const std::size_t counts[3] = {count[0], count[1], width};
            check(nc().put_vara_text(id_, varId(name), start, counts, all.data()));
        };
        std::vector<std::string> institution, step, software, release, date, action, tests;
        // With h in the outer loop, the first nProf entries are performed and the next nProf
        // failed, matching the record-major layout [N_HISTORY][N_PROF][width].
        for (int h = 0; h < 2; ++h)
            for (std::size_t k = 0; k < nProf; ++k) {
                const Profile& p = file_.profiles[k];
                institution.push_back(m.dataCentre);
                step.push_back("ARGQ");
                software.push_back("XELO");
                release.push_back(file_.softwareRelease);
                date.push_back(created);
                action.push_back(h == 0 ? "QCP$" : "QCF$");
                tests.push_back(testMask(h == 0 ? p.testsPerformed : p.testsFailed));
            }
        history("HISTORY_INSTITUTION", 4, institution);
        history("HISTORY_STEP", 4, step);
        history("HISTORY_SOFTWARE", 4, software);
        history("HISTORY_SOFTWARE_RELEASE", 4, release);
        history("HISTORY_DATE", 14, date);
        history("HISTORY_ACTION", 4, action);
        history("HISTORY_QCTEST", 16, tests);
    }

    const ArchiveFile& file_;
    int id_;
    std::vector<std::string_view> names_;
    std::size_t levels_ = 0;
    std::size_t nParam_ = 0;
    std::vector<std::pair<std::string_view, int>> dims_;
    std::vector<std::pair<std::string, int>> vars_;
};

} // namespace

bool writeArchiveFile(const ArchiveFile& file, const std::string& path, std::string& error) {
    if (!loadNetcdf(error)) return false;
    // Both are required because Writer reads file.metadata unchecked and a file needs at least one
    // profile.
    if (file.profiles.empty() || file.metadata == nullptr) {
        error = "an archive file needs a profile and the float's metadata";
        return false;
    }
    int id = -1;
    try {
        // The classic model, as the community's files are.
        check(nc().create(path.c_str(), NC_CLOBBER, &id));
        // With fill on, any value left unwritten reads back as its variable's fill.
        check(nc().set_fill(id, NC_FILL, nullptr));
        Writer(file, id).write();
        // The status is kept and id reset before checking, so a failed close is not followed by
        // abort on an id that is already closed.
        const int status = nc().close(id);
        id = -1;
        check(status);
        return true;
    } catch (const NetcdfFailure& failure) {
        // Abort discards the partly written file; error takes the library's message for the
        // failing status.
        if (id >= 0) nc().abort(id);
        error = nc().strerror(failure.status);
        return false;
    }
}

#else

bool writeArchiveFile(const ArchiveFile&, const std::string&, std::string& error) {
    // With no netCDF library, every call fails with this message.
    error = "this build has no netCDF library (libnetcdf-dev): it cannot write archive files";
    return false;
}

#endif

} // namespace xelo::archive
