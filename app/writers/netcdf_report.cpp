// The NetCDF report, written from the variant's schema (netcdf_schema.h),
// which the Python package reads too: one CF-1.11 trajectory (the float,
// else the cycle's data file) along the dimension `obs`, one observation per
// sample of the classic report, in the same order, with the ACDD-1.3
// discovery metadata that the data give and the global attributes the user
// adds. Builds without the
// netCDF C library (the Windows builds) answer that they cannot write it.
// The same writer renders a float's combined file (every cycle of one
// sensor, `cycle_number` per sample) and a cycle's file (one group per
// sensor).
//
// The file is netCDF-4 by default, or the classic model on request. The
// library writes it on disk at the path it is given (the caller's temporary
// file), so that it is an ordinary file that tools can edit in place.
// How values are stored:
// - f32 and f64 fields as float and double, exactly the values of the area;
//   C_format gives the decimals the classic report prints.
// - Integer fields in a signed type of the classic model whose default fill
//   lies outside every value the field can hold (u8 and i8 in short, u16 and
//   i16 in int, u32 and i32 in double, exact for each of them): no value
//   reads as missing, and both models hold the same types.
// - Every field variable has a _FillValue, netCDF's default fill of its
//   type, so that every file of a variant has the same variables; a sample
//   that lacks a value holds it, never the bytes its slot holds.
// - `mode` holds the sample's kind byte, which the decoders store only from
//   the mode tags (0 to 6).
//
// A disk that fills up while the HDF5 library writes can bring the process
// down, so the file's size is computed first and the write only starts when
// the file system has room for it with a margin (and the process's file
// size limit allows it).
#include "writers/netcdf_report.h"

#ifdef XELO_HAVE_NETCDF

#include "framing/bytes.h"
#include "framing/module_state.h"
#include "writers/memory_pages.h"
#include "writers/netcdf_api.h"
#include "writers/netcdf_options.h"
#include "writers/netcdf_quality.h"
#include "writers/netcdf_schema.h"
#include "writers/report_writing.h"

#include <netcdf.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>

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
    reserveMapped(samples, reportedSampleCount(file.area, format));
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
    return type == FieldType::F32 || type == FieldType::F64
               ? 0
               : static_cast<long long>(fieldNumber(type, at));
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

// A NetCDF file being written at its path; one not closed is aborted (and
// then removed by the caller).
class NetcdfFile {
  public:
    // With `memory`, the file is made in memory (`path` only names it) and
    // its bytes go there when it is closed.
    NetcdfFile(const std::string& path, NetcdfModel model, std::string* memory = nullptr)
        : classic_(model == NetcdfModel::Classic), memory_(memory) {
        const int mode = classic_ ? NC_CLOBBER : NC_CLOBBER | NC_NETCDF4;
        if (memory_)
            check(nc().create_mem(path.c_str(), mode, kMemoryStart, &id_));
        else
            check(nc().create(path.c_str(), mode, &id_));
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

    void close() {
        open_ = false;
        if (!memory_) {
            check(nc().close(root_));
            return;
        }
        NC_memio bytes{};
        check(nc().close_memio(root_, &bytes));
        memory_->assign(static_cast<const char*>(bytes.memory), bytes.size);
        std::free(bytes.memory);
    }

    // The type a schema type is written in.
    NcType written(NcType type) const { return classic_ ? classicType(type) : type; }

    // Defines the following dimensions, variables and attributes in a new
    // group of the root; 0 goes back to the root.
    void enterGroup(const std::string& name) { check(nc().def_grp(root_, name.c_str(), &id_)); }
    void leaveGroup() { id_ = root_; }

    int dimension(const std::string& name, std::size_t length) {
        int dim = 0;
        check(nc().def_dim(id_, name.c_str(), length, &dim));
        return dim;
    }
    int variable(const std::string& name, NcType type, const std::vector<int>& dims) {
        int var = 0;
        check(nc().def_var(id_, name.c_str(), libraryType(written(type)),
                           static_cast<int>(dims.size()), dims.data(), &var));
        return var;
    }
    // An attribute; with `facts`, a template whose texts and numbers name
    // facts of the file, left out when it names one the file lacks.
    void attribute(int var, const NcAttribute& a, const NcFacts* facts) {
        if (facts && namesMissingFact(a.text, *facts)) return;
        auto rendered = [&] { return facts ? renderNcText(a.text, *facts) : a.text; };
        NcType type = written(a.type);
        if (a.name == "_FillValue") {
            // The default fill of the type the variable is written in.
            if (type == NcType::Double || type == NcType::Float) {
                const double value = ncRealFill(type);
                check(nc().put_att_double(id_, var, "_FillValue", libraryType(type), 1, &value));
            } else {
                const long long value = ncIntegerFill(type);
                check(nc().put_att_longlong(id_, var, "_FillValue", libraryType(type), 1, &value));
            }
            return;
        }
        if (a.type == NcType::Char) {
            const std::string value = rendered();
            check(nc().put_att_text(id_, var, a.name.c_str(), value.size(), value.data()));
        } else if (!a.reals.empty()) {
            check(nc().put_att_double(id_, var, a.name.c_str(), libraryType(type), a.reals.size(),
                                      a.reals.data()));
        } else if (!a.integers.empty()) {
            check(nc().put_att_longlong(id_, var, a.name.c_str(), libraryType(type),
                                        a.integers.size(), a.integers.data()));
        } else if (type == NcType::Double || type == NcType::Float) {
            const double value = std::strtod(rendered().c_str(), nullptr);
            check(nc().put_att_double(id_, var, a.name.c_str(), libraryType(type), 1, &value));
        } else {
            const long long value = std::stoll(rendered());
            check(nc().put_att_longlong(id_, var, a.name.c_str(), libraryType(type), 1, &value));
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

    // `values` as the rows `first` on of a variable along `obs`: one value
    // per row, or `width` per row of a two-dimensional variable.
    template <class T>
    void putRows(int var, std::size_t first, std::size_t width, const std::vector<T>& values) {
        if (values.empty()) return;
        const std::size_t start[2] = {first, 0};
        const std::size_t count[2] = {values.size() / width, width};
        if constexpr (std::is_same_v<T, float>)
            check(nc().put_vara_float(id_, var, start, count, values.data()));
        else if constexpr (std::is_same_v<T, double>)
            check(nc().put_vara_double(id_, var, start, count, values.data()));
        else if constexpr (std::is_same_v<T, long long>)
            check(nc().put_vara_longlong(id_, var, start, count, values.data()));
        else
            check(nc().put_vara_schar(id_, var, start, count, values.data()));
    }

  private:
    int root_ = -1;
    int id_ = -1; // the group being written: the root or one of its groups
    bool open_ = false;
    bool classic_ = false;
    std::string* memory_ = nullptr;
    static constexpr std::size_t kMemoryStart = 65536;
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
              const Field& field, const std::vector<SampleRef>& samples, std::size_t first) {
    const std::size_t width = fieldWidth(field.type);
    auto eachValue = [&](auto&& store) {
        for (const SampleRef& s : samples) {
            const bool carried = lineCarries(format.analysisFields(s.phase, s.bytes[0]), field);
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
        nc.putRows(var, first, field.repeat, values);
    };
    const NcType type = nc.written(variable.type);
    if (field.type == FieldType::F32)
        putAll(
            NC_FILL_FLOAT, +[](FieldType, const std::uint8_t* at) { return loadF32(at); });
    else if (field.type == FieldType::F64)
        putAll(
            NC_FILL_DOUBLE, +[](FieldType, const std::uint8_t* at) { return loadF64(at); });
    else if (type == NcType::Double) // an integer in the classic model: exact below 2^53
        putAll(
            NC_FILL_DOUBLE, +[](FieldType t, const std::uint8_t* at) {
                return static_cast<double>(integerAt(t, at));
            });
    else
        putAll(ncIntegerFill(type), integerAt);
}

// "2020-05-15T06:03:20Z" of a record time.
std::string isoTime(std::uint32_t seconds) {
    const std::time_t time = seconds;
    std::tm utc{};
    gmtime_r(&time, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// The extent of the data that the discovery metadata name: the times, the
// position, the finite pressures; gathered piece by piece.
class Extent {
  public:
    void add(const DecodedFile& file, const std::vector<SampleRef>& samples) {
        for (const SampleRef& s : samples) {
            const std::uint32_t t = loadU32(s.bytes + 1);
            first_ = anyTime_ ? std::min(first_, t) : t;
            last_ = anyTime_ ? std::max(last_, t) : t;
            anyTime_ = true;
            times_.push_back(t);
        }
        for (const CatalogueField& entry : file.variant.fields) {
            if (entry.name != "pressure" || entry.field.type != FieldType::F32) continue;
            for (const SampleRef& s : samples) {
                if (!lineCarries(file.variant.format->sampleFields(s.phase, s.bytes[0]),
                                 entry.field))
                    continue;
                const float p = loadF32(s.bytes + entry.field.offset);
                if (!std::isfinite(p)) continue;
                low_ = anyPressure_ ? std::min(low_, p) : p;
                high_ = anyPressure_ ? std::max(high_, p) : p;
                anyPressure_ = true;
            }
        }
    }
    void apply(NcFacts& facts, const DecodedFile& file) const {
        if (anyTime_) {
            facts.timeStart = isoTime(first_);
            facts.timeEnd = isoTime(last_);
            facts.timeDuration = "PT" + std::to_string(last_ - first_) + "S";
            if (const std::uint32_t step = smallestStep(); step > 0)
                facts.timeResolution = "PT" + std::to_string(step) + "S";
        }
        if (file.position) {
            facts.latitude = exactRealText(file.position->latitude);
            facts.longitude = exactRealText(file.position->longitude);
        }
        if (anyPressure_) {
            facts.pressureMin = exactRealText(low_);
            facts.pressureMax = exactRealText(high_);
        }
    }

  private:
    // The time resolution: the smallest step between two different sample
    // times, 0 when all are the same.
    std::uint32_t smallestStep() const {
        std::vector<std::uint32_t> sorted = times_;
        std::sort(sorted.begin(), sorted.end());
        std::uint32_t step = 0;
        for (std::size_t i = 1; i < sorted.size(); ++i)
            if (sorted[i] != sorted[i - 1] && (step == 0 || sorted[i] - sorted[i - 1] < step))
                step = sorted[i] - sorted[i - 1];
        return step;
    }

    std::vector<std::uint32_t> times_;
    bool anyTime_ = false, anyPressure_ = false;
    std::uint32_t first_ = 0, last_ = 0;
    float low_ = 0, high_ = 0;
};

void setExtent(NcFacts& facts, const DecodedFile& file, const std::vector<SampleRef>& samples) {
    Extent extent;
    extent.add(file, samples);
    extent.apply(facts, file);
}

// A global attribute of the file: the schema's (a template of facts) or the
// user's (taken as it is).
struct Global {
    NcAttribute attribute;
    bool user;
};

// The global attributes of the file: the schema's, then the user's, each of
// which replaces the schema's attribute of its name or comes after them.
std::vector<Global> globalsOf(const NetcdfSchema& schema, const NetcdfOptions* options) {
    std::vector<Global> globals;
    for (const NcAttribute& a : schema.globals)
        globals.push_back({a, false});
    if (!options) return globals;
    for (const auto* list : {&options->fromFile, &options->fromCommandLine})
        for (const NcAttribute& a : *list) {
            auto same = std::find_if(globals.begin(), globals.end(),
                                     [&](const Global& g) { return g.attribute.name == a.name; });
            if (same != globals.end())
                *same = {a, true};
            else
                globals.push_back({a, true});
        }
    return globals;
}

// What the file is made of, before it is written.
struct FilePlan {
    NetcdfSchema schema;
    std::vector<Global> globals;
    std::vector<SampleRef> samples;
    std::string name; // the trajectory: the float, else the data file; NUL-padded (an empty
                      // name is one NUL)
    std::string now;
    NcFacts facts;
    NetcdfModel model;
    FileQuality quality;         // the samples' flags and seawater properties
    std::size_t sampleCount = 0; // the length of `obs`: of `samples`, or of every piece
};

// The trajectory's name: the float when known, so that the files of a float
// share it, else the data file.
std::string_view trajectoryName(const DecodedFile& file) {
    if (file.identity && file.identity->hasFloat()) return file.identity->floatId;
    return file.sourceName;
}

// The plan of a file described by `file` holding `samples`, whose flags and
// seawater properties are `quality` (in the order of `samples`).
FilePlan planFile(const DecodedFile& file, std::vector<SampleRef> samples, FileQuality quality) {
    FilePlan plan{netcdfSchema(file.variant),
                  {},
                  std::move(samples),
                  std::string(trajectoryName(file)),
                  utcNow(),
                  {},
                  file.netcdf ? file.netcdf->model : NetcdfModel::Netcdf4,
                  std::move(quality)};
    plan.sampleCount = plan.samples.size();
    addQualityVariables(plan.schema, file.variant, plan.quality);
    plan.globals = globalsOf(plan.schema, file.netcdf);
    plan.name.resize(std::max<std::size_t>(1, plan.name.size()), '\0');
    plan.facts = NcFacts{file.sensor,
                         file.sourceName,
                         file.programVersion,
                         file.libraryVersion,
                         plan.now,
                         file.formatCode,
                         file.position ? plan.schema.givenPositionComment
                                       : plan.schema.unknownPositionComment,
                         {},
                         {},
                         {},
                         {},
                         {},
                         {},
                         {},
                         {}};
    setExtent(plan.facts, file, plan.samples);
    return plan;
}

FilePlan planFile(const DecodedFile& file) {
    return planFile(file, samplesOf(file), file.quality ? *file.quality : assessFile(file));
}

// The title of a float's dataset of the cycles `first` to `last`.
void setCombinedTitle(FilePlan& plan, const DecodedFile& head, std::optional<std::int32_t> first,
                      std::optional<std::int32_t> last) {
    std::string title =
        std::string(head.sensor) + " samples of float " + std::string(trajectoryName(head));
    if (first) title += ", cycles " + std::to_string(*first) + " to " + std::to_string(*last);
    for (Global& g : plan.globals)
        if (g.attribute.name == "title" && !g.user)
            g = {{"title", NcType::Char, title, {}, {}}, true};
}

// The plan of the samples of several files of one sensor variant: one
// trajectory (the float), the samples in the dataset's order, and a title
// that names the float and the cycles it holds (unless the user gave one).
FilePlan planCombinedFile(const AssembledDataset& data) {
    FilePlan plan = planFile(data.head, samplesOf(data), data.quality);
    std::optional<std::int32_t> first, last;
    for (const AssembledSample& s : data.samples) {
        if (!s.cycle) continue;
        if (!first) first = s.cycle;
        last = s.cycle;
    }
    setCombinedTitle(plan, data.head, first, last);
    return plan;
}

// The plan of a dataset read piece by piece: a first pass over the pieces
// gives the number of samples, the extent and the cycles; the samples stay
// with the pieces.
FilePlan planCombinedPieces(const AssembledDataset& head, DatasetPieces& pieces) {
    FilePlan plan = planFile(head.head, {}, head.quality);
    Extent extent;
    std::optional<std::int32_t> first, last;
    std::size_t count = 0;
    for (std::size_t p = 0; p < pieces.count(); ++p) {
        const AssembledDataset& piece = pieces.piece(p);
        const std::vector<SampleRef> samples = samplesOf(piece);
        count += samples.size();
        extent.add(head.head, samples);
        for (const AssembledSample& s : piece.samples) {
            if (!s.cycle) continue;
            if (!first) first = s.cycle;
            last = s.cycle;
        }
    }
    plan.sampleCount = count;
    extent.apply(plan.facts, head.head);
    setCombinedTitle(plan, head.head, first, last);
    return plan;
}

// The plan of one sensor's group in a cycle's file, which is netCDF-4.
FilePlan planCycleGroup(const AssembledDataset& data) {
    FilePlan plan = planFile(data.head, samplesOf(data), data.quality);
    plan.model = NetcdfModel::Netcdf4;
    return plan;
}

std::size_t dimensionLength(const FilePlan& plan, const NcDimension& d) {
    return d.length ? d.length : d.name == "obs" ? plan.sampleCount : plan.name.size();
}

} // namespace

namespace {

std::uint64_t sizeBound(const FilePlan& plan) {
    const bool classic = plan.model == NetcdfModel::Classic;
    auto attributeBytes = [&](const NcAttribute& a) -> std::uint64_t {
        const std::uint64_t values =
            a.type == NcType::Char
                ? renderNcText(a.text, plan.facts).size()
                : 8 * std::max<std::size_t>(1, a.integers.size() + a.reals.size());
        return a.name.size() + values + (classic ? 16 : 96);
    };
    // The library's own structures: the superblock, the root group, and
    // per dimension and per variable an object header with its dimension
    // scale links (netCDF-4); a short header entry in the classic model.
    std::uint64_t bytes = classic ? 1024 : 16384;
    for (const NcDimension& d : plan.schema.dimensions)
        bytes +=
            d.name.size() + (classic ? 16 : 2048) + (classic ? 0 : 4 * dimensionLength(plan, d));
    for (const NcVariable& v : plan.schema.variables) {
        std::uint64_t values = ncTypeSize(classic ? classicType(v.type) : v.type);
        for (const std::string& name : v.dimensions)
            for (const NcDimension& d : plan.schema.dimensions)
                if (d.name == name) values *= dimensionLength(plan, d);
        bytes += v.name.size() + values + (classic ? 64 : 1536);
        for (const NcAttribute& a : v.attributes)
            bytes += attributeBytes(a);
    }
    for (const Global& g : plan.globals)
        bytes += attributeBytes(g.attribute);
    return bytes;
}

} // namespace

std::uint64_t netcdfFileSizeBound(const DecodedFile& file) {
    return sizeBound(planFile(file));
}

namespace {

// The global identity, each part only when known: the float as
// `platform_id` (the CF and ACDD name), the cycle as `cycle`. No attribute is
// named `float`: that is a word of CDL, and ncgen refuses the text ncdump
// writes for it.
// Data that end inside a record say so in the file's `comment`, after the
// user's own comment when there is one.
void writeCutRecordComment(NetcdfFile& nc, const DecodedFile& file, const FilePlan& plan) {
    // One file's own line, or one per file of a dataset, naming its cycle.
    std::string cut;
    if (file.quality) cut = cutRecordText(*file.quality);
    if (!cut.empty()) cut = "Warning: " + cut;
    for (const std::string& line : file.cutRecords)
        cut += (cut.empty() ? "Warning: " : "\nWarning: ") + line;
    if (cut.empty()) return;
    std::string comment;
    for (const Global& g : plan.globals)
        if (g.attribute.name == "comment" && g.attribute.type == NcType::Char)
            comment = g.user ? g.attribute.text : renderNcText(g.attribute.text, plan.facts);
    if (!comment.empty()) comment += "\n";
    nc.text(NC_GLOBAL, "comment", comment + cut);
}

void writeIdentityAttributes(NetcdfFile& nc, const DecodedFile& file) {
    if (!file.identity) return;
    if (file.identity->hasFloat()) nc.text(NC_GLOBAL, "platform_id", file.identity->floatId);
    if (file.identity->cycle) nc.integer(NC_GLOBAL, "cycle", *file.identity->cycle);
}

// The root of a cycle's file: the identity and what the groups hold.
void writeCycleRoot(NetcdfFile& nc, std::span<const AssembledDataset> sensors,
                    const FloatIdentity& identity) {
    std::string groups;
    for (const AssembledDataset& data : sensors) {
        if (!groups.empty()) groups += ' ';
        groups += data.head.sensor;
    }
    nc.text(NC_GLOBAL, "Conventions", "CF-1.11");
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

// Defines the dimensions, variables and attributes of `file` as `plan` has
// them, in the current group of `nc` (in a netCDF-4 file the library
// switches between definitions and data by itself); answers the variables'
// ids in the schema's order.
std::vector<int> defineContents(NetcdfFile& nc, const DecodedFile& file, const FilePlan& plan) {
    const FieldCatalogue catalogue = file.variant.fields;
    const NetcdfSchema& schema = plan.schema;
    std::vector<std::pair<std::string_view, int>> dimensions;
    for (const NcDimension& d : schema.dimensions)
        // With no sample the length 0 makes `obs` unlimited, which is still a
        // dimension of length 0 to every reader.
        dimensions.emplace_back(d.name, nc.dimension(d.name, dimensionLength(plan, d)));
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
        ids.push_back(nc.variable(v.name, v.type, dims));
        for (const NcAttribute& a : v.attributes)
            nc.attribute(ids.back(), a, nullptr);
        // In the classic model ncdump prints an integer held in a double
        // without a decimal point, and ncgen refuses such a text above 2^31:
        // one decimal keeps the file's CDL readable back.
        if (plan.model == NetcdfModel::Classic && v.source == NcSource::Field &&
            nc.written(v.type) == NcType::Double &&
            catalogue[static_cast<std::size_t>(v.field)].field.type != FieldType::F64)
            nc.attribute(ids.back(), {"C_format", NcType::Char, "%.1f", {}, {}}, nullptr);
    }
    for (const Global& g : plan.globals)
        nc.attribute(NC_GLOBAL, g.attribute, g.user ? nullptr : &plan.facts);
    writeIdentityAttributes(nc, file);
    writeCutRecordComment(nc, file, plan);
    nc.endDefinitions();
    return ids;
}

// The values of the variables along `obs` for `samples`, whose flags and
// seawater properties are `quality`, as the rows `first` on.
void writeRows(NetcdfFile& nc, const DecodedFile& file, const FilePlan& plan,
               const std::vector<int>& ids, const std::vector<SampleRef>& samples,
               const FileQuality& quality, std::size_t first) {
    const ReportFormat& format = *file.variant.format;
    const FieldCatalogue catalogue = file.variant.fields;
    const NetcdfSchema& schema = plan.schema;
    for (std::size_t v = 0; v < schema.variables.size(); ++v) {
        const NcVariable& variable = schema.variables[v];
        const int var = ids[v];
        switch (variable.source) {
        case NcSource::Trajectory:
        case NcSource::Axis:
            break; // not along `obs`: writeFixedValues()
        case NcSource::Time:
        case NcSource::Latitude:
        case NcSource::Longitude: {
            std::vector<double> values;
            values.reserve(samples.size());
            for (const SampleRef& s : samples)
                values.push_back(
                    variable.source == NcSource::Time ? static_cast<double>(loadU32(s.bytes + 1))
                    : !file.position                  ? ncRealFill(NcType::Double)
                    : variable.source == NcSource::Latitude ? file.position->latitude
                                                            : file.position->longitude);
            nc.putRows(var, first, 1, values);
            break;
        }
        case NcSource::Phase:
        case NcSource::Mode: {
            std::vector<signed char> values;
            values.reserve(samples.size());
            for (const SampleRef& s : samples)
                values.push_back(static_cast<signed char>(
                    variable.source == NcSource::Phase ? s.phase : s.bytes[0]));
            nc.putRows(var, first, 1, values);
            break;
        }
        case NcSource::CycleNumber: {
            std::vector<long long> values;
            values.reserve(samples.size());
            for (const SampleRef& s : samples)
                values.push_back(s.cycle);
            nc.putRows(var, first, 1, values);
            break;
        }
        case NcSource::Field:
            putField(nc, var, variable, format,
                     catalogue[static_cast<std::size_t>(variable.field)].field, samples, first);
            break;
        case NcSource::Quality: {
            std::vector<signed char> values;
            values.reserve(samples.size());
            for (std::size_t i = 0; i < samples.size(); ++i)
                values.push_back(
                    static_cast<signed char>(qualityFlagOf(quality, variable.field, i)));
            nc.putRows(var, first, 1, values);
            break;
        }
        case NcSource::Derived: {
            const auto member = kDerivedColumns[static_cast<std::size_t>(variable.field)].value;
            std::vector<double> values;
            values.reserve(samples.size());
            for (const DerivedValues& d : quality.values)
                values.push_back(std::isfinite(d.*member) ? d.*member : NC_FILL_DOUBLE);
            nc.putRows(var, first, 1, values);
            break;
        }
        }
    }
}

// The values of the variables not along `obs`: the trajectory's name and
// the axes of the other dimensions.
void writeFixedValues(NetcdfFile& nc, const FilePlan& plan, const std::vector<int>& ids) {
    const NetcdfSchema& schema = plan.schema;
    for (std::size_t v = 0; v < schema.variables.size(); ++v) {
        const NcVariable& variable = schema.variables[v];
        if (variable.source == NcSource::Trajectory) {
            nc.put(ids[v], plan.name);
        } else if (variable.source == NcSource::Axis) {
            std::vector<long long> values;
            for (const NcDimension& d : schema.dimensions)
                if (d.name == variable.dimensions.front())
                    for (unsigned i = 1; i <= d.length; ++i)
                        values.push_back(i);
            nc.put(ids[v], values);
        }
    }
}

// The dimensions, variables, attributes and values of `file` as `plan` has
// them, in the current group of `nc`.
void writeContents(NetcdfFile& nc, const DecodedFile& file, const FilePlan& plan) {
    const std::vector<int> ids = defineContents(nc, file, plan);
    writeFixedValues(nc, plan, ids);
    writeRows(nc, file, plan, ids, plan.samples, plan.quality, 0);
}

// The file of `plan`, written at `path`.
void writeFile(const DecodedFile& file, const FilePlan& plan, const std::string& path,
               std::string* memory = nullptr) {
    NetcdfFile nc(path, plan.model, memory);
    writeContents(nc, file, plan);
    nc.close();
}

// The file of a dataset read piece by piece, written at `path`: each
// piece's rows after the previous piece's.
void writePiecesFile(const AssembledDataset& head, DatasetPieces& pieces, const FilePlan& plan,
                     const std::string& path) {
    NetcdfFile nc(path, plan.model);
    const std::vector<int> ids = defineContents(nc, head.head, plan);
    writeFixedValues(nc, plan, ids);
    std::size_t first = 0;
    for (std::size_t p = 0; p < pieces.count(); ++p) {
        const AssembledDataset& piece = pieces.piece(p);
        const std::vector<SampleRef> samples = samplesOf(piece);
        writeRows(nc, head.head, plan, ids, samples, piece.quality, first);
        first += samples.size();
    }
    if (first != plan.sampleCount) throw NetcdfError{NC_EEDGE}; // the pieces changed
    nc.close();
}

// The file of one cycle, written at `path` (netCDF-4, which has groups):
// one group per sensor, named by its tag, each as that sensor's own file
// (`plans` in the order of `sensors`); the identity at the root.
void writeCycleFile(std::span<const AssembledDataset> sensors, const std::vector<FilePlan>& plans,
                    const FloatIdentity& identity, const std::string& path) {
    NetcdfFile nc(path, NetcdfModel::Netcdf4);
    for (std::size_t i = 0; i < sensors.size(); ++i) {
        nc.enterGroup(std::string(sensors[i].head.sensor));
        writeContents(nc, sensors[i].head, plans[i]);
        nc.leaveGroup();
    }
    writeCycleRoot(nc, sensors, identity);
    nc.close();
}

// Room for the file beyond its computed size: the file system's own blocks
// and what the estimate may miss.
std::uint64_t withMargin(std::uint64_t size) {
    return size + size / 4 + (256u << 10);
}

std::string sizeText(std::uint64_t bytes) {
    return std::to_string((bytes + 1023) / 1024) + " KiB";
}

// Opens `path` for writing (creating or emptying it) and checks that the
// file system and the process's file size limit have room for `needed`
// bytes; false with the reason in `error`.
bool checkRoom(const std::string& path, std::uint64_t needed, std::string& error) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct statvfs fs {};
    const bool stated = ::fstatvfs(fd, &fs) == 0;
    const int statError = errno;
    ::close(fd);
    if (!stated) {
        error = std::strerror(statError);
        return false;
    }
    const std::uint64_t free = static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize;
    if (free < needed) {
        error = "not enough free space on the disk: the NetCDF report needs about " +
                sizeText(needed) + " and " + sizeText(free) + " are free";
        return false;
    }
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        limit.rlim_cur < needed) {
        error = "the NetCDF report needs about " + sizeText(needed) +
                ", more than the file size limit of this process (" + sizeText(limit.rlim_cur) +
                ")";
        return false;
    }
    return true;
}

} // namespace

bool netcdfAvailable() {
    std::string error;
    return loadNetcdf(error) != nullptr;
}

namespace {

// Runs `write`, which plans the file, checks that there is room for it and
// writes it at `path`; a failure of the library or of memory becomes
// `error`, and no file stays behind a failure.
template <class Write>
bool writeChecked(const std::string& path, std::string& error, Write&& write) {
    if (!loadNetcdf(error)) return false;
    try {
        if (write()) return true;
    } catch (const NetcdfError& e) {
        error = nc().strerror(e.status);
    } catch (const std::bad_alloc&) {
        error = "not enough memory";
    } catch (const std::runtime_error& e) {
        error = e.what();
    }
    std::remove(path.c_str());
    return false;
}

} // namespace

bool writeNetcdfReport(const DecodedFile& file, const std::string& path, std::string& error) {
    return writeChecked(path, error, [&] {
        const FilePlan plan = planFile(file);
        if (!checkRoom(path, withMargin(sizeBound(plan)), error)) return false;
        writeFile(file, plan, path);
        return true;
    });
}

bool writeNetcdfReportToMemory(const DecodedFile& file, std::string& bytes, std::string& error) {
    if (!loadNetcdf(error)) return false;
    if (!nc().create_mem || !nc().close_memio) {
        error = "this netCDF library cannot write a file in memory";
        return false;
    }
    try {
        writeFile(file, planFile(file), std::string(file.sourceName), &bytes);
        return true;
    } catch (const NetcdfError& e) {
        error = nc().strerror(e.status);
    } catch (const std::bad_alloc&) {
        error = "not enough memory";
    }
    return false;
}

bool writeCombinedNetcdfReport(const AssembledDataset& data, const std::string& path,
                               std::string& error) {
    return writeChecked(path, error, [&] {
        const FilePlan plan = planCombinedFile(data);
        if (!checkRoom(path, withMargin(sizeBound(plan)), error)) return false;
        writeFile(data.head, plan, path);
        return true;
    });
}

bool writeCombinedNetcdfReport(const AssembledDataset& head, DatasetPieces& pieces,
                               const std::string& path, std::string& error) {
    return writeChecked(path, error, [&] {
        const FilePlan plan = planCombinedPieces(head, pieces);
        if (!checkRoom(path, withMargin(sizeBound(plan)), error)) return false;
        writePiecesFile(head, pieces, plan, path);
        return true;
    });
}

bool writeCycleNetcdfReport(std::span<const AssembledDataset> sensors,
                            const FloatIdentity& identity, const std::string& path,
                            std::string& error) {
    return writeChecked(path, error, [&] {
        std::vector<FilePlan> plans;
        std::uint64_t needed = 0;
        for (const AssembledDataset& data : sensors) {
            plans.push_back(planCycleGroup(data));
            needed += sizeBound(plans.back());
        }
        if (!checkRoom(path, withMargin(needed), error)) return false;
        writeCycleFile(sensors, plans, identity, path);
        return true;
    });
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

std::uint64_t netcdfFileSizeBound(const DecodedFile&) {
    return 0;
}

bool writeCombinedNetcdfReport(const AssembledDataset&, DatasetPieces&, const std::string&,
                               std::string& error) {
    error = "this build of the program cannot write NetCDF files";
    return false;
}

bool writeNetcdfReportToMemory(const DecodedFile&, std::string&, std::string& error) {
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
