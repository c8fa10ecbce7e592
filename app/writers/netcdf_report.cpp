// The NetCDF report, written from the variant's field catalogue: one CF-1.10
// trajectory (the cycle) along the dimension `obs`, one observation per sample
// of the classic report, in the same order. Builds without the netCDF C
// library (the Windows builds) answer that they cannot write it.
//
// The file is netCDF-4, whose types hold every field as it is. How values
// are stored:
// - f32 and f64 fields as float and double, exactly the values of the area;
//   C_format gives the decimals the classic report prints.
// - An integer field that every sample carries keeps its own type (ubyte,
//   byte, ushort, short, uint, int) and has no fill.
// - An integer field that some samples lack (a mode leaves it out, or a count
//   ends its list early) is widened to the next signed type: u8 and i8 to
//   short, u16 and i16 to int, u32 and i32 to int64. Its fill then lies
//   outside every value the field can hold, so no value reads as missing.
// - Whether a field has a fill is a fact of the variant's format, not of the
//   data, so that every file of a variant has the same variables.
// - Every _FillValue is netCDF's default fill of the variable's type; a
//   sample that lacks a value holds it, never the bytes its slot holds.
// - `mode` holds the sample's kind byte, which the decoders store only from
//   the mode tags (0 to 6).
#include "writers/netcdf_report.h"

#ifdef XELO_HAVE_NETCDF

#include "framing/bytes.h"
#include "framing/module_state.h"
#include "writers/classic_report.h"
#include "writers/flag_words.h"

#include <netcdf.h>
#include <netcdf_mem.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

namespace xelo {
namespace {

// A failed netCDF call: its status.
struct NetcdfError {
    int status;
};

void check(int status) {
    if (status != NC_NOERR) throw NetcdfError{status};
}

// One sample of the file and the phase section it is in.
struct SampleRef {
    std::uint8_t phase;
    const std::uint8_t* bytes;
};

// The samples the classic report writes: phase order, then slot order.
std::vector<SampleRef> samplesOf(const DecodedFile& file) {
    const ReportFormat& format = *file.variant.format;
    std::vector<SampleRef> samples;
    for (int phase = 0; phase < kPhaseCount; ++phase) {
        if (!format.sectionWritten[static_cast<std::size_t>(phase)]) continue;
        const std::uint32_t count = samplesToRead(file.area, format, phase);
        for (std::uint32_t i = 0; i < count; ++i)
            samples.push_back({static_cast<std::uint8_t>(phase),
                               file.area.data() + format.layout.sampleOffset(phase, i)});
    }
    return samples;
}

// True when a sample of some written section can lack a value of `field`: the
// line of its mode leaves the field out, or a count ends the list early.
bool mayLackValues(const ReportFormat& format, const Field& field) {
    if (field.countFrom >= 0) return true;
    for (int phase = 0; phase < kPhaseCount; ++phase) {
        if (!format.sectionWritten[static_cast<std::size_t>(phase)]) continue;
        for (std::uint8_t kind = 0; kind < kModeCount; ++kind)
            if (!lineCarries(format.sampleFields(phase, kind), field)) return true;
    }
    return false;
}

bool isReal(FieldType type) {
    return type == FieldType::F32 || type == FieldType::F64;
}

// The netCDF type of a field's values (see the top of this file).
nc_type storedType(FieldType type, bool withFill) {
    switch (type) {
    case FieldType::F32:
        return NC_FLOAT;
    case FieldType::F64:
        return NC_DOUBLE;
    case FieldType::U8:
        return withFill ? NC_SHORT : NC_UBYTE;
    case FieldType::I8:
        return withFill ? NC_SHORT : NC_BYTE;
    case FieldType::U16:
        return withFill ? NC_INT : NC_USHORT;
    case FieldType::I16:
        return withFill ? NC_INT : NC_SHORT;
    case FieldType::U32:
        return withFill ? NC_INT64 : NC_UINT;
    case FieldType::I32:
        return withFill ? NC_INT64 : NC_INT;
    }
    return NC_NAT;
}

long long integerAt(FieldType type, const std::uint8_t* at) {
    switch (type) {
    case FieldType::U8:
        return at[0];
    case FieldType::I8:
        return loadI8(at);
    case FieldType::U16:
        return loadU16(at);
    case FieldType::I16:
        return loadI16(at);
    case FieldType::U32:
        return loadU32(at);
    case FieldType::I32:
        return loadI32(at);
    case FieldType::F32:
    case FieldType::F64:
        break;
    }
    return 0;
}

// netCDF's default fill of `type`, for the real and for the integer types.
double realFill(nc_type type) {
    return type == NC_FLOAT ? static_cast<double>(NC_FILL_FLOAT) : NC_FILL_DOUBLE;
}
long long integerFill(nc_type type) {
    switch (type) {
    case NC_SHORT:
        return NC_FILL_SHORT;
    case NC_INT:
        return NC_FILL_INT;
    default:
        return NC_FILL_INT64;
    }
}

// The bytes of a finished file, as the library allocated them.
using FileImage = std::unique_ptr<void, decltype(&std::free)>;

// A NetCDF file built in memory: the library never touches the disk, whose
// failures it does not survive cleanly; the finished image is written out
// in one piece.
class NetcdfFile {
  public:
    explicit NetcdfFile(std::string_view name) {
        check(nc_create_mem(std::string(name).c_str(), NC_NETCDF4, 1 << 16, &id_));
        open_ = true;
        int previous = 0;
        // Every value of every variable is written.
        check(nc_set_fill(id_, NC_NOFILL, &previous));
    }
    ~NetcdfFile() {
        if (open_) nc_abort(id_);
    }
    NetcdfFile(const NetcdfFile&) = delete;
    NetcdfFile& operator=(const NetcdfFile&) = delete;

    // Ends the file; its bytes and their count.
    FileImage close(std::size_t& size) {
        open_ = false;
        NC_memio memory{};
        check(nc_close_memio(id_, &memory));
        size = memory.size;
        return FileImage(memory.memory, &std::free);
    }

    int dimension(const std::string& name, std::size_t length) {
        int dim = 0;
        check(nc_def_dim(id_, name.c_str(), length, &dim));
        return dim;
    }
    int variable(std::string_view name, nc_type type, std::initializer_list<int> dims) {
        return variable(name, type, std::vector<int>(dims));
    }
    int variable(std::string_view name, nc_type type, const std::vector<int>& dims) {
        int var = 0;
        check(nc_def_var(id_, std::string(name).c_str(), type, static_cast<int>(dims.size()),
                         dims.data(), &var));
        return var;
    }
    void text(int var, const char* name, std::string_view value) {
        check(nc_put_att_text(id_, var, name, value.size(), value.data()));
    }
    void number(int var, const char* name, nc_type type, double value) {
        check(nc_put_att_double(id_, var, name, type, 1, &value));
    }
    void bytes(int var, const char* name, const std::vector<signed char>& values) {
        check(nc_put_att_schar(id_, var, name, NC_BYTE, values.size(), values.data()));
    }
    // _FillValue in the variable's own type.
    void fill(int var, nc_type type) {
        if (type == NC_FLOAT || type == NC_DOUBLE)
            number(var, "_FillValue", type, realFill(type));
        else {
            const long long value = integerFill(type);
            check(nc_put_att_longlong(id_, var, "_FillValue", type, 1, &value));
        }
    }
    void endDefinitions() { check(nc_enddef(id_)); }

    void put(int var, const std::vector<float>& values) {
        if (!values.empty()) check(nc_put_var_float(id_, var, values.data()));
    }
    void put(int var, const std::vector<double>& values) {
        if (!values.empty()) check(nc_put_var_double(id_, var, values.data()));
    }
    void put(int var, const std::vector<long long>& values) {
        if (!values.empty()) check(nc_put_var_longlong(id_, var, values.data()));
    }
    void put(int var, const std::vector<signed char>& values) {
        if (!values.empty()) check(nc_put_var_schar(id_, var, values.data()));
    }
    void put(int var, const std::string& text) { check(nc_put_var_text(id_, var, text.data())); }

  private:
    int id_ = -1;
    bool open_ = false;
};

// "2024-05-01T12:00:00Z" of now.
std::string utcNow() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// The flag_meanings of the values 0 to count - 1.
std::string flagMeanings(std::string (*word)(std::uint8_t), int count) {
    std::string meanings;
    for (int value = 0; value < count; ++value) {
        if (value > 0) meanings += ' ';
        meanings += word(static_cast<std::uint8_t>(value));
    }
    return meanings;
}

std::vector<signed char> flagValues(int count) {
    std::vector<signed char> values;
    for (int value = 0; value < count; ++value)
        values.push_back(static_cast<signed char>(value));
    return values;
}

// The catalogue field that is the vertical coordinate.
constexpr std::string_view kPressureName = "pressure";

// The NetCDF file of `file` in memory.
FileImage buildFile(const DecodedFile& file, std::size_t& size) {
    const ReportFormat& format = *file.variant.format;
    const FieldCatalogue catalogue = file.variant.fields;
    const std::vector<SampleRef> samples = samplesOf(file);
    const std::size_t obsCount = samples.size();

    NetcdfFile nc(file.sourceName);
    // With no sample the length 0 makes `obs` unlimited, which is still a
    // dimension of length 0 to every reader.
    const int obs = nc.dimension("obs", obsCount);
    // The data file's name, padded with NUL to the dimension's length (an
    // empty name is one NUL).
    std::string name(file.sourceName);
    name.resize(std::max<std::size_t>(1, name.size()), '\0');
    const int nameLength = nc.dimension("name_strlen", name.size());

    std::string coordinates = "time latitude longitude";
    for (const CatalogueField& entry : catalogue)
        if (entry.name == kPressureName) coordinates += " pressure";

    // The trajectory: the cycle, named by its data file.
    const int trajectory = nc.variable("trajectory", NC_CHAR, {nameLength});
    nc.text(trajectory, "cf_role", "trajectory_id");
    nc.text(trajectory, "long_name", "data file of the cycle");

    const int time = nc.variable("time", NC_DOUBLE, {obs});
    nc.text(time, "standard_name", "time");
    nc.text(time, "long_name", "time of the sample, as recorded by the instrument");
    nc.text(time, "units", "seconds since 1970-01-01 00:00:00 UTC");
    nc.text(time, "calendar", "standard");
    nc.text(time, "axis", "T");

    struct Axis {
        const char* name;
        const char* longName;
        const char* units;
        const char* axis;
        double limit;
    };
    constexpr Axis kAxes[] = {{"latitude", "latitude of the cycle", "degrees_north", "Y", 90},
                              {"longitude", "longitude of the cycle", "degrees_east", "X", 180}};
    std::array<int, 2> position{};
    for (std::size_t a = 0; a < position.size(); ++a) {
        position[a] = nc.variable(kAxes[a].name, NC_DOUBLE, {obs});
        nc.text(position[a], "standard_name", kAxes[a].name);
        nc.text(position[a], "long_name", kAxes[a].longName);
        nc.text(position[a], "units", kAxes[a].units);
        nc.text(position[a], "axis", kAxes[a].axis);
        nc.number(position[a], "valid_min", NC_DOUBLE, -kAxes[a].limit);
        nc.number(position[a], "valid_max", NC_DOUBLE, kAxes[a].limit);
        nc.fill(position[a], NC_DOUBLE);
    }

    const int phase = nc.variable("phase", NC_BYTE, {obs});
    nc.text(phase, "long_name", "phase of the cycle");
    nc.bytes(phase, "flag_values", flagValues(kPhaseCount));
    nc.text(phase, "flag_meanings", flagMeanings(phaseWord, kPhaseCount));
    nc.text(phase, "coordinates", coordinates);
    const int mode = nc.variable("mode", NC_BYTE, {obs});
    nc.text(mode, "long_name", "acquisition mode of the sample");
    nc.bytes(mode, "flag_values", flagValues(kModeCount));
    nc.text(mode, "flag_meanings", flagMeanings(modeWord, kModeCount));
    nc.text(mode, "coordinates", coordinates);

    struct FieldVariable {
        int id;
        nc_type type;
    };
    std::vector<FieldVariable> fieldVariables;
    for (const CatalogueField& entry : catalogue) {
        const Field& field = entry.field;
        const bool withFill = mayLackValues(format, field);
        const nc_type type = storedType(field.type, withFill);
        std::vector<int> dims{obs};
        if (field.repeat > 1 || field.countFrom >= 0)
            dims.push_back(nc.dimension(std::string(entry.name) + "_index", field.repeat));
        const int var = nc.variable(entry.name, type, dims);
        fieldVariables.push_back({var, type});
        nc.text(var, "long_name", entry.longName);
        if (!entry.standardName.empty()) nc.text(var, "standard_name", entry.standardName);
        nc.text(var, "units", entry.unit);
        if (withFill) nc.fill(var, type);
        // How the classic report prints the values (ncdump follows it too).
        if (isReal(field.type))
            nc.text(var, "C_format", "%." + std::to_string(field.decimals) + "f");
        if (entry.name == kPressureName) {
            nc.text(var, "positive", "down");
            nc.text(var, "axis", "Z");
        } else {
            nc.text(var, "coordinates", coordinates);
        }
    }

    nc.text(NC_GLOBAL, "Conventions", "CF-1.10");
    nc.text(NC_GLOBAL, "featureType", "trajectory");
    nc.text(NC_GLOBAL, "title",
            std::string(file.sensor) + " samples of one float cycle, from " +
                std::string(file.sourceName));
    nc.text(NC_GLOBAL, "source",
            std::string(file.programVersion) + " with XELOLibrary " +
                std::string(file.libraryVersion));
    nc.text(NC_GLOBAL, "history",
            utcNow() + " created by " + std::string(file.programVersion) + " from " +
                std::string(file.sourceName));
    nc.text(NC_GLOBAL, "sensor", file.sensor);
    nc.number(NC_GLOBAL, "format_code", NC_INT, file.formatCode);
    nc.text(NC_GLOBAL, "comment",
            file.position ? "latitude and longitude are the position the user gave for this "
                            "cycle, not one the data carry"
                          : "the position is unknown: the data carry none, so latitude and "
                            "longitude hold _FillValue");
    nc.endDefinitions();

    nc.put(trajectory, name);
    {
        std::vector<double> times, latitudes, longitudes;
        std::vector<signed char> phases, modes;
        for (const SampleRef& s : samples) {
            times.push_back(static_cast<double>(loadU32(s.bytes + 1)));
            latitudes.push_back(file.position ? file.position->latitude : NC_FILL_DOUBLE);
            longitudes.push_back(file.position ? file.position->longitude : NC_FILL_DOUBLE);
            phases.push_back(static_cast<signed char>(s.phase));
            modes.push_back(static_cast<signed char>(s.bytes[0]));
        }
        nc.put(time, times);
        nc.put(position[0], latitudes);
        nc.put(position[1], longitudes);
        nc.put(phase, phases);
        nc.put(mode, modes);
    }

    // One variable at a time: the values a sample's line prints, fill for
    // the rest (never the bytes the area holds there).
    for (std::size_t f = 0; f < catalogue.size(); ++f) {
        const Field& field = catalogue[f].field;
        const auto [var, type] = fieldVariables[f];
        const std::size_t width = fieldWidth(field.type);
        auto eachValue = [&](auto&& store) {
            for (const SampleRef& s : samples) {
                const bool carried = lineCarries(format.sampleFields(s.phase, s.bytes[0]), field);
                const unsigned count = carried ? field.valueCount(s.bytes) : 0;
                for (unsigned i = 0; i < field.repeat; ++i)
                    store(i < count ? s.bytes + field.offset + i * width : nullptr);
            }
        };
        // Each value in the C type of its variable: no conversion can fail.
        auto putAll = [&]<class T>(T fill, T (*read)(FieldType, const std::uint8_t*)) {
            std::vector<T> values;
            values.reserve(obsCount * field.repeat);
            eachValue([&](const std::uint8_t* at) {
                values.push_back(at ? read(field.type, at) : fill);
            });
            nc.put(var, values);
        };
        if (field.type == FieldType::F32)
            putAll(
                NC_FILL_FLOAT, +[](FieldType, const std::uint8_t* at) { return loadF32(at); });
        else if (field.type == FieldType::F64)
            putAll(
                NC_FILL_DOUBLE, +[](FieldType, const std::uint8_t* at) { return loadF64(at); });
        else
            putAll(integerFill(type), integerAt);
    }
    return nc.close(size);
}

// Writes `size` bytes to the new file `path`; on failure the reason, and no
// file stays behind.
bool writeBytes(const std::string& path, const void* bytes, std::size_t size, std::string& error) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) {
        error = std::strerror(errno);
        return false;
    }
    const bool written = std::fwrite(bytes, 1, size, out) == size && std::fflush(out) == 0;
    const int writeError = errno;
    const bool closed = std::fclose(out) == 0;
    if (written && closed) return true;
    error = std::strerror(written ? errno : writeError);
    std::remove(path.c_str());
    return false;
}

} // namespace

bool netcdfAvailable() {
    return true;
}

bool writeNetcdfReport(const DecodedFile& file, const std::string& path, std::string& error) {
    try {
        std::size_t size = 0;
        const FileImage image = buildFile(file, size);
        return writeBytes(path, image.get(), size, error);
    } catch (const NetcdfError& e) {
        error = nc_strerror(e.status);
    } catch (const std::bad_alloc&) {
        error = "not enough memory";
    }
    return false;
}

} // namespace xelo

#else // no netCDF library

namespace xelo {

bool netcdfAvailable() {
    return false;
}

bool writeNetcdfReport(const DecodedFile&, const std::string&, std::string& error) {
    error = "this build of the program cannot write NetCDF files";
    return false;
}

} // namespace xelo

#endif
