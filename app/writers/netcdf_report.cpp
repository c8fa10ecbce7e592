// The NetCDF report, written from the variant's schema (netcdf_schema.h),
// which the Python package reads too: one CF-1.10 trajectory (the cycle)
// along the dimension `obs`, one observation per sample of the classic
// report, in the same order. Builds without the netCDF C library (the
// Windows builds) answer that they cannot write it.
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
#include "writers/netcdf_api.h"
#include "writers/netcdf_quality.h"
#include "writers/netcdf_schema.h"
#include "writers/report_writing.h"

#include <netcdf.h>
#include <netcdf_mem.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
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

// The library's type of each of the schema's types; the schema's fills are
// the library's.
nc_type libraryType(NcType type) {
    constexpr nc_type kTypes[] = {NC_BYTE, NC_UBYTE, NC_SHORT, NC_USHORT, NC_INT,
                                  NC_UINT, NC_INT64, NC_FLOAT, NC_DOUBLE, NC_CHAR};
    return kTypes[static_cast<std::size_t>(type)];
}
static_assert(ncIntegerFill(NcType::Byte) == NC_FILL_BYTE &&
              ncIntegerFill(NcType::UByte) == NC_FILL_UBYTE &&
              ncIntegerFill(NcType::Short) == NC_FILL_SHORT &&
              ncIntegerFill(NcType::UShort) == NC_FILL_USHORT &&
              ncIntegerFill(NcType::Int) == NC_FILL_INT &&
              ncIntegerFill(NcType::UInt) == NC_FILL_UINT &&
              ncIntegerFill(NcType::Int64) == NC_FILL_INT64);
static_assert(ncRealFill(NcType::Float) == static_cast<double>(NC_FILL_FLOAT) &&
              ncRealFill(NcType::Double) == NC_FILL_DOUBLE);

// The bytes of a finished file, as the library allocated them.
using FileImage = std::unique_ptr<void, decltype(&std::free)>;

// A NetCDF file built in memory: the library never touches the disk, whose
// failures it does not survive cleanly; the finished image is written out
// in one piece.
class NetcdfFile {
  public:
    explicit NetcdfFile(std::string_view name) {
        check(nc().create_mem(std::string(name).c_str(), NC_NETCDF4, 1 << 16, &id_));
        open_ = true;
        int previous = 0;
        // Every value of every variable is written.
        check(nc().set_fill(id_, NC_NOFILL, &previous));
    }
    ~NetcdfFile() {
        if (open_) nc().abort(id_);
    }
    NetcdfFile(const NetcdfFile&) = delete;
    NetcdfFile& operator=(const NetcdfFile&) = delete;

    // Ends the file; its bytes and their count.
    FileImage close(std::size_t& size) {
        open_ = false;
        NC_memio memory{};
        check(nc().close_memio(id_, &memory));
        size = memory.size;
        return FileImage(memory.memory, &std::free);
    }

    int dimension(const std::string& name, std::size_t length) {
        int dim = 0;
        check(nc().def_dim(id_, name.c_str(), length, &dim));
        return dim;
    }
    int variable(const std::string& name, nc_type type, const std::vector<int>& dims) {
        int var = 0;
        check(nc().def_var(id_, name.c_str(), type, static_cast<int>(dims.size()), dims.data(),
                           &var));
        return var;
    }
    // A schema attribute; global texts and numbers with `facts` filled in.
    void attribute(int var, const NcAttribute& a, const NcFacts& facts) {
        const nc_type type = libraryType(a.type);
        if (a.type == NcType::Char) {
            const std::string value = var == NC_GLOBAL ? renderNcText(a.text, facts) : a.text;
            check(nc().put_att_text(id_, var, a.name.c_str(), value.size(), value.data()));
        } else if (!a.reals.empty()) {
            check(nc().put_att_double(id_, var, a.name.c_str(), type, a.reals.size(),
                                      a.reals.data()));
        } else if (!a.integers.empty()) {
            check(nc().put_att_longlong(id_, var, a.name.c_str(), type, a.integers.size(),
                                        a.integers.data()));
        } else {
            const long long value = std::stoll(renderNcText(a.text, facts));
            check(nc().put_att_longlong(id_, var, a.name.c_str(), type, 1, &value));
        }
    }
    void endDefinitions() { check(nc().enddef(id_)); }

    void put(int var, const std::vector<float>& values) {
        if (!values.empty()) check(nc().put_var_float(id_, var, values.data()));
    }
    void put(int var, const std::vector<double>& values) {
        if (!values.empty()) check(nc().put_var_double(id_, var, values.data()));
    }
    void put(int var, const std::vector<long long>& values) {
        if (!values.empty()) check(nc().put_var_longlong(id_, var, values.data()));
    }
    void put(int var, const std::vector<signed char>& values) {
        if (!values.empty()) check(nc().put_var_schar(id_, var, values.data()));
    }
    void put(int var, const std::string& text) { check(nc().put_var_text(id_, var, text.data())); }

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

// The values of a catalogue field, one variable: the values a sample's line
// prints, the fill for the rest (never the bytes the area holds there).
void putField(NetcdfFile& nc, int var, const NcVariable& variable, const ReportFormat& format,
              const Field& field, const std::vector<SampleRef>& samples) {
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
        values.reserve(samples.size() * field.repeat);
        eachValue(
            [&](const std::uint8_t* at) { values.push_back(at ? read(field.type, at) : fill); });
        nc.put(var, values);
    };
    if (field.type == FieldType::F32)
        putAll(
            NC_FILL_FLOAT, +[](FieldType, const std::uint8_t* at) { return loadF32(at); });
    else if (field.type == FieldType::F64)
        putAll(
            NC_FILL_DOUBLE, +[](FieldType, const std::uint8_t* at) { return loadF64(at); });
    else
        putAll(ncIntegerFill(variable.type), integerAt);
}

// The NetCDF file of `file` in memory.
FileImage buildFile(const DecodedFile& file, std::size_t& size) {
    const ReportFormat& format = *file.variant.format;
    const FieldCatalogue catalogue = file.variant.fields;
    FileQuality assessed;
    if (!file.quality) assessed = assessFile(file);
    const FileQuality& quality = file.quality ? *file.quality : assessed;
    NetcdfSchema schema = netcdfSchema(file.variant);
    addQualityVariables(schema, file.variant, quality);
    const std::vector<SampleRef> samples = samplesOf(file);
    const std::size_t obsCount = samples.size();
    // The data file's name, padded with NUL to the dimension's length (an
    // empty name is one NUL).
    std::string name(file.sourceName);
    name.resize(std::max<std::size_t>(1, name.size()), '\0');
    const std::string now = utcNow();
    const NcFacts facts{file.sensor,
                        file.sourceName,
                        file.programVersion,
                        file.libraryVersion,
                        now,
                        file.formatCode,
                        file.position ? schema.givenPositionComment
                                      : schema.unknownPositionComment};

    NetcdfFile nc(file.sourceName);
    std::vector<std::pair<std::string_view, int>> dimensions;
    for (const NcDimension& d : schema.dimensions) {
        // With no sample the length 0 makes `obs` unlimited, which is still a
        // dimension of length 0 to every reader.
        const std::size_t length = d.length ? d.length : d.name == "obs" ? obsCount : name.size();
        dimensions.emplace_back(d.name, nc.dimension(d.name, length));
    }
    auto dimensionId = [&](const std::string& dimension) {
        for (const auto& [n, id] : dimensions)
            if (n == dimension) return id;
        throw NetcdfError{NC_EBADDIM};
    };
    std::vector<int> ids;
    for (const NcVariable& v : schema.variables) {
        std::vector<int> dims;
        for (const std::string& d : v.dimensions)
            dims.push_back(dimensionId(d));
        ids.push_back(nc.variable(v.name, libraryType(v.type), dims));
        for (const NcAttribute& a : v.attributes)
            nc.attribute(ids.back(), a, facts);
    }
    for (const NcAttribute& a : schema.globals)
        nc.attribute(NC_GLOBAL, a, facts);
    nc.endDefinitions();

    for (std::size_t v = 0; v < schema.variables.size(); ++v) {
        const NcVariable& variable = schema.variables[v];
        const int var = ids[v];
        switch (variable.source) {
        case NcSource::Trajectory:
            nc.put(var, name);
            break;
        case NcSource::Time:
        case NcSource::Latitude:
        case NcSource::Longitude: {
            std::vector<double> values;
            for (const SampleRef& s : samples)
                values.push_back(
                    variable.source == NcSource::Time ? static_cast<double>(loadU32(s.bytes + 1))
                    : !file.position                  ? ncRealFill(NcType::Double)
                    : variable.source == NcSource::Latitude ? file.position->latitude
                                                            : file.position->longitude);
            nc.put(var, values);
            break;
        }
        case NcSource::Phase:
        case NcSource::Mode: {
            std::vector<signed char> values;
            for (const SampleRef& s : samples)
                values.push_back(static_cast<signed char>(
                    variable.source == NcSource::Phase ? s.phase : s.bytes[0]));
            nc.put(var, values);
            break;
        }
        case NcSource::Field:
            putField(nc, var, variable, format,
                     catalogue[static_cast<std::size_t>(variable.field)].field, samples);
            break;
        case NcSource::Quality: {
            std::vector<signed char> values;
            values.reserve(samples.size());
            for (std::size_t i = 0; i < samples.size(); ++i)
                values.push_back(
                    static_cast<signed char>(qualityFlagOf(quality, variable.field, i)));
            nc.put(var, values);
            break;
        }
        case NcSource::Derived: {
            const auto member = kDerivedColumns[static_cast<std::size_t>(variable.field)].value;
            std::vector<double> values;
            values.reserve(samples.size());
            for (const DerivedValues& d : quality.values)
                values.push_back(std::isfinite(d.*member) ? d.*member : NC_FILL_DOUBLE);
            nc.put(var, values);
            break;
        }
        }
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
    std::string error;
    return loadNetcdf(error) != nullptr;
}

bool writeNetcdfReport(const DecodedFile& file, const std::string& path, std::string& error) {
    if (!loadNetcdf(error)) return false;
    try {
        std::size_t size = 0;
        const FileImage image = buildFile(file, size);
        return writeBytes(path, image.get(), size, error);
    } catch (const NetcdfError& e) {
        error = nc().strerror(e.status);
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
