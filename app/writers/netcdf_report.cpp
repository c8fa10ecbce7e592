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
#include "writers/netcdf_schema.h"
#include "writers/report_writing.h"

#include <netcdf.h>
#include <netcdf_mem.h>

#include <algorithm>
#include <cerrno>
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

// One sample of the file, the phase section it is in and its cycle.
struct SampleRef {
    std::uint8_t phase;
    const std::uint8_t* bytes;
    std::int32_t cycle = NC_FILL_INT; // the fill when unknown
};

// The samples the classic report writes: phase order, then slot order.
std::vector<SampleRef> samplesOf(const DecodedFile& file) {
    const ReportFormat& format = *file.variant.format;
    const std::int32_t cycle =
        file.identity && file.identity->cycle ? *file.identity->cycle : NC_FILL_INT;
    std::vector<SampleRef> samples;
    for (int phase = 0; phase < kPhaseCount; ++phase) {
        if (!format.sectionWritten[static_cast<std::size_t>(phase)]) continue;
        const std::uint32_t count = samplesToRead(file.area, format, phase);
        for (std::uint32_t i = 0; i < count; ++i)
            samples.push_back({static_cast<std::uint8_t>(phase),
                               file.area.data() + format.layout.sampleOffset(phase, i), cycle});
    }
    return samples;
}

// The samples of several files, in the dataset's order.
std::vector<SampleRef> samplesOf(const AssembledDataset& data) {
    std::vector<SampleRef> samples;
    samples.reserve(data.samples.size());
    for (const AssembledSample& s : data.samples)
        samples.push_back({s.phase, s.bytes, s.cycle ? *s.cycle : NC_FILL_INT});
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
        root_ = id_;
        open_ = true;
        int previous = 0;
        // Every value of every variable is written.
        check(nc().set_fill(id_, NC_NOFILL, &previous));
    }
    ~NetcdfFile() {
        if (open_) nc().abort(root_);
    }
    NetcdfFile(const NetcdfFile&) = delete;
    NetcdfFile& operator=(const NetcdfFile&) = delete;

    // Ends the file; its bytes and their count.
    FileImage close(std::size_t& size) {
        open_ = false;
        NC_memio memory{};
        check(nc().close_memio(root_, &memory));
        size = memory.size;
        return FileImage(memory.memory, &std::free);
    }

    // Defines the following dimensions, variables and attributes in a new
    // group of the root; 0 goes back to the root.
    void enterGroup(const std::string& name) { check(nc().def_grp(root_, name.c_str(), &id_)); }
    void leaveGroup() { id_ = root_; }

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
    void endDefinitions() { check(nc().enddef(root_)); }
    void text(int var, const std::string& name, std::string_view value) {
        check(nc().put_att_text(id_, var, name.c_str(), value.size(), value.data()));
    }
    void integer(int var, const std::string& name, long long value) {
        check(nc().put_att_longlong(id_, var, name.c_str(), NC_INT, 1, &value));
    }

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
    int root_ = -1;
    int id_ = -1; // the group being written: the root or one of its groups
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

// The trajectory's name: the float when known, so that the files of a float
// share it, else the data file.
std::string_view trajectoryName(const DecodedFile& file) {
    if (file.identity && file.identity->hasFloat()) return file.identity->floatId;
    return file.sourceName;
}

// The global identity, each part only when known: the float as
// `platform_id` (the CF and ACDD name) and as `float`, the cycle as `cycle`
// (the names the Python package gives them).
void writeIdentityAttributes(NetcdfFile& nc, const DecodedFile& file) {
    if (!file.identity) return;
    if (file.identity->hasFloat()) {
        nc.text(NC_GLOBAL, "platform_id", file.identity->floatId);
        nc.text(NC_GLOBAL, "float", file.identity->floatId);
    }
    if (file.identity->cycle) nc.integer(NC_GLOBAL, "cycle", *file.identity->cycle);
}

// A combined file's title names the float and the cycles it holds.
void writeCombinedTitle(NetcdfFile& nc, const AssembledDataset& data) {
    std::string title = std::string(data.head.sensor) + " samples of float " +
                        std::string(trajectoryName(data.head));
    std::optional<std::int32_t> first, last;
    for (const AssembledSample& s : data.samples) {
        if (!s.cycle) continue;
        if (!first) first = s.cycle;
        last = s.cycle;
    }
    if (first) title += ", cycles " + std::to_string(*first) + " to " + std::to_string(*last);
    nc.text(NC_GLOBAL, "title", title);
}

// The root of a cycle's file: the identity and what the groups hold.
void writeCycleRoot(NetcdfFile& nc, std::span<const AssembledDataset> sensors,
                    const FloatIdentity& identity) {
    std::string groups;
    for (const AssembledDataset& data : sensors) {
        if (!groups.empty()) groups += ' ';
        groups += data.head.sensor;
    }
    nc.text(NC_GLOBAL, "Conventions", "CF-1.10");
    std::string title = "cycle ";
    title += identity.cycle ? std::to_string(*identity.cycle) : std::string("?");
    title += " of float ";
    title += identity.floatId;
    title += ": one group per sensor";
    nc.text(NC_GLOBAL, "title", title);
    nc.text(NC_GLOBAL, "platform_id", identity.floatId);
    if (identity.cycle) nc.integer(NC_GLOBAL, "cycle_number", *identity.cycle);
    nc.text(NC_GLOBAL, "sensors", groups);
    if (!sensors.empty()) nc.text(NC_GLOBAL, "source", sensors.front().head.programVersion);
}

// The dimensions, variables and attributes of `file` with the values of
// `samples`, in the current group of `nc` (its definitions and its data: in
// a netCDF-4 file the library switches between the two by itself).
void writeContents(NetcdfFile& nc, const DecodedFile& file, const std::vector<SampleRef>& samples) {
    const ReportFormat& format = *file.variant.format;
    const FieldCatalogue catalogue = file.variant.fields;
    const NetcdfSchema schema = netcdfSchema(file.variant);
    const std::size_t obsCount = samples.size();
    // The float id, else the data file's name, padded with NUL to the
    // dimension's length (an empty name is one NUL).
    std::string name(trajectoryName(file));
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
    writeIdentityAttributes(nc, file);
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
        case NcSource::CycleNumber: {
            std::vector<long long> values;
            values.reserve(samples.size());
            for (const SampleRef& s : samples)
                values.push_back(s.cycle);
            nc.put(var, values);
            break;
        }
        case NcSource::Field:
            putField(nc, var, variable, format,
                     catalogue[static_cast<std::size_t>(variable.field)].field, samples);
            break;
        }
    }
}

// The NetCDF file of `file` in memory.
FileImage buildFile(const DecodedFile& file, std::size_t& size) {
    NetcdfFile nc(file.sourceName);
    writeContents(nc, file, samplesOf(file));
    return nc.close(size);
}

// The NetCDF file of several files of one sensor variant in memory: one
// trajectory (the float), its samples in the dataset's order.
FileImage buildCombinedFile(const AssembledDataset& data, std::size_t& size) {
    NetcdfFile nc(data.head.sourceName);
    writeContents(nc, data.head, samplesOf(data));
    writeCombinedTitle(nc, data);
    return nc.close(size);
}

// The NetCDF file of one cycle in memory: one group per sensor, named by
// its tag, each as that sensor's own file; the identity at the root.
FileImage buildCycleFile(std::span<const AssembledDataset> sensors, const FloatIdentity& identity,
                         std::size_t& size) {
    NetcdfFile nc(identity.floatId);
    for (const AssembledDataset& data : sensors) {
        nc.enterGroup(std::string(data.head.sensor));
        writeContents(nc, data.head, samplesOf(data));
        nc.leaveGroup();
    }
    writeCycleRoot(nc, sensors, identity);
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

namespace {

// Builds an image with `build` and writes it to `path`.
template <class Build> bool writeImage(const std::string& path, std::string& error, Build&& build) {
    if (!loadNetcdf(error)) return false;
    try {
        std::size_t size = 0;
        const FileImage image = build(size);
        return writeBytes(path, image.get(), size, error);
    } catch (const NetcdfError& e) {
        error = nc().strerror(e.status);
    } catch (const std::bad_alloc&) {
        error = "not enough memory";
    }
    return false;
}

} // namespace

bool writeNetcdfReport(const DecodedFile& file, const std::string& path, std::string& error) {
    return writeImage(path, error, [&](std::size_t& size) { return buildFile(file, size); });
}

bool writeCombinedNetcdfReport(const AssembledDataset& data, const std::string& path,
                               std::string& error) {
    return writeImage(path, error,
                      [&](std::size_t& size) { return buildCombinedFile(data, size); });
}

bool writeCycleNetcdfReport(std::span<const AssembledDataset> sensors,
                            const FloatIdentity& identity, const std::string& path,
                            std::string& error) {
    return writeImage(path, error,
                      [&](std::size_t& size) { return buildCycleFile(sensors, identity, size); });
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

bool writeCombinedNetcdfReport(const AssembledDataset&, const std::string&, std::string& error) {
    error = "this build of the program cannot write NetCDF files";
    return false;
}

bool writeCycleNetcdfReport(std::span<const AssembledDataset>, const FloatIdentity&,
                            const std::string&, std::string& error) {
    error = "this build of the program cannot write NetCDF files";
    return false;
}

} // namespace xelo

#endif
