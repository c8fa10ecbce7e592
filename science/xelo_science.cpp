// The C interface of the science library over the assessment of
// quality/assessment.h: columns in, flags and derived values out.
#include "xelo_science.h"

#include "quality/assessment.h"
#include "seawater/teos10.h"

#include <cmath>
#include <limits>
#include <new>
#include <vector>

namespace {

using namespace xelo;

// Marks a value a sample lacks, a column the sensor does not measure, or a derived value that was
// not filled.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Copies the caller's columns into per-sample rows, runs quality::assess over them, then scatters
// the flags and derived values back into column-major output arrays; answers the bit mask of
// derived rows filled.
int32_t assessColumns(std::size_t count, const std::uint32_t* time, const std::uint8_t* phase,
                      const double* pressure, const double* temperature, const double* salinity,
                      std::uint32_t now, const double* position, bool derive, std::uint8_t* flags,
                      std::int8_t* firstBad, double* derived, std::uint8_t* derivedFlags) {
    // This allocation can throw std::bad_alloc, which the exported wrapper turns into
    // XELO_SCIENCE_E_MEMORY.
    std::vector<quality::Sample> samples(count);
    // A null column becomes NaN in every sample, while `measured` below records that the sensor
    // lacks it, so assess can tell an unmeasured quantity from a value missing in one sample.
    for (std::size_t i = 0; i < count; ++i)
        samples[i] = {time[i], phase[i], pressure ? pressure[i] : kNaN,
                      temperature ? temperature[i] : kNaN, salinity ? salinity[i] : kNaN};
    quality::Context context;
    context.now = now;
    // Without a position the context keeps its default latitude and longitude.
    if (position) {
        context.latitude = position[0];
        context.longitude = position[1];
    }
    const quality::Measured measured{pressure != nullptr, temperature != nullptr,
                                     salinity != nullptr};
    quality::Assessment out;
    quality::assess(samples, measured, context, derive, out);

    // Output is column-major: flag column c of sample i sits at c * count + i; with count 3,
    // sample 1's salinity flag is at 4 * 3 + 1 = 13.
    for (std::size_t i = 0; i < count; ++i) {
        const quality::SampleFlags& f = out.flags[i];
        flags[XELO_SCIENCE_FLAG_TIME * count + i] = f.time;
        flags[XELO_SCIENCE_FLAG_POSITION * count + i] = f.position;
        flags[XELO_SCIENCE_FLAG_PRESSURE * count + i] = f.pressure;
        flags[XELO_SCIENCE_FLAG_TEMPERATURE * count + i] = f.temperature;
        flags[XELO_SCIENCE_FLAG_SALINITY * count + i] = f.salinity;
        // An absent first failing test is written as -1.
        if (firstBad) firstBad[i] = f.firstBad ? static_cast<std::int8_t>(*f.firstBad) : -1;
    }
    int32_t filled = 0;
    // Row d of `derived` follows the order of kDerivedColumns, the same order
    // xelo_science_derived_name reports.
    for (std::size_t d = 0; d < kDerivedColumns.size(); ++d) {
        const DerivedColumn& column = kDerivedColumns[d];
        const bool has = out.hasDerived(column);
        if (has) filled |= int32_t{1} << d;
        for (std::size_t i = 0; i < count; ++i) {
            // column.value is a pointer to the member holding this derived value; a row that was
            // not derived gets NaN and its flag gets quality::Missing.
            if (derived) derived[d * count + i] = has ? out.values[i].*column.value : kNaN;
            if (derivedFlags)
                derivedFlags[d * count + i] =
                    has ? quality::derivedFlag(column, out.flags[i], out.values[i])
                        : std::uint8_t{quality::Missing};
        }
    }
    return filled;
}

} // namespace

extern "C" {

// Answers the constant this library was compiled with, for the caller to compare with its own
// header.
uint32_t XELO_SCIENCE_CDECL xelo_science_abi_version(void) {
    return XELO_SCIENCE_ABI_VERSION;
}

int32_t XELO_SCIENCE_CDECL xelo_science_derived_count(void) {
    return static_cast<int32_t>(kDerivedColumns.size());
}

// An index outside 0 to count minus 1 answers null.
const char* XELO_SCIENCE_CDECL xelo_science_derived_name(int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= kDerivedColumns.size()) return nullptr;
    // The names are string literals: each ends with its NUL.
    return kDerivedColumns[static_cast<std::size_t>(index)].name.data();
}

int32_t XELO_SCIENCE_CDECL xelo_science_assess(size_t count, const uint32_t* time,
                                               const uint8_t* phase, const double* pressure,
                                               const double* temperature, const double* salinity,
                                               uint32_t now, const double* position, int32_t derive,
                                               uint8_t* flags, int8_t* first_bad, double* derived,
                                               uint8_t* derived_flags) {
    // Only time, phase and flags are required, and only when count is nonzero; the measurement
    // columns, position and the other outputs may be null.
    if (count > 0 && (time == nullptr || phase == nullptr || flags == nullptr))
        return XELO_SCIENCE_E_ARGUMENT;
    // No exception crosses the C interface.
    try {
        // Any nonzero `derive` requests the derived values.
        return assessColumns(count, time, phase, pressure, temperature, salinity, now, position,
                             derive != 0, flags, first_bad, derived, derived_flags);
    } catch (const std::bad_alloc&) {
        return XELO_SCIENCE_E_MEMORY;
    } catch (...) {
        // Any other exception is reported with the same code, since the interface defines no other
        // error.
        return XELO_SCIENCE_E_MEMORY;
    }
}

// Per sample, Reference Salinity comes from practical salinity alone, then Conservative
// Temperature from that Reference Salinity, the in-situ temperature and the pressure.
int32_t XELO_SCIENCE_CDECL xelo_science_reference_state(
    size_t count, const double* practical_salinity, const double* temperature,
    const double* pressure, double* reference_salinity, double* conservative_temperature) {
    if (count > 0 && (!practical_salinity || !temperature || !pressure || !reference_salinity ||
                      !conservative_temperature))
        return XELO_SCIENCE_E_ARGUMENT;
    for (std::size_t i = 0; i < count; ++i) {
        const double sr = teos10::referenceSalinity(practical_salinity[i]);
        reference_salinity[i] = sr;
        conservative_temperature[i] =
            teos10::temperatures(sr, temperature[i], pressure[i]).conservative;
    }
    return 0;
}

// Computed element by element; with count zero no array is read or written, so null pointers are
// accepted.
int32_t XELO_SCIENCE_CDECL xelo_science_sigma0(size_t count, const double* reference_salinity,
                                               const double* conservative_temperature,
                                               double* sigma0) {
    if (count > 0 && (!reference_salinity || !conservative_temperature || !sigma0))
        return XELO_SCIENCE_E_ARGUMENT;
    for (std::size_t i = 0; i < count; ++i)
        sigma0[i] = teos10::sigma0(reference_salinity[i], conservative_temperature[i]);
    return 0;
}

} // extern "C"
