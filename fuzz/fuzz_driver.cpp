// Fuzz target for the whole driver: the input's first byte picks a sensor
// tag and whether the variants that the classic report refuses are written;
// the rest is the data file, written to a private folder and decoded by
// DecodeDataFile into the classic, the tidy (and, where this build has the
// netCDF library, the NetCDF) report. Nothing may crash; the reports appear
// exactly when the decoder's code is one the branch writes, the tidy report
// holds the classic report's samples with the same digits, and no temporary
// file remains.
#include "core/decode_driver.h"
#include "core/sensor_branches.h"
#include "decoder_catalog.h"
#include "framing/module_state.h"
#include "writers/netcdf_report.h"
#include "writers/sensor_report.h"
#include "writers/tag_words.h"

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

void require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "broken promise: %s\n", what);
    std::abort();
}

struct Setup {
    std::string folder;
    std::unique_ptr<xelo::ProgramState> state = std::make_unique<xelo::ProgramState>();
    Setup() {
        char pattern[] = "/tmp/xelo-fuzz-driver-XXXXXX";
        require(mkdtemp(pattern) != nullptr, "cannot make a folder");
        folder = pattern;
        static int handle;
        state->library.handle = &handle;
        for (const auto& info : xelo::fuzz::decoderCatalog())
            state->library.entries[info.entry] = reinterpret_cast<void*>(info.decode);
        state->request.formats = xelo::ClassicOutput | xelo::TidyOutput;
        if (xelo::netcdfAvailable()) state->request.formats |= xelo::NetcdfOutput;
        state->request.programVersion = "fuzz_driver";
    }
};

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    while (true) {
        const std::size_t at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return parts;
        text.remove_prefix(at + 1);
    }
}

// The values of a classic line ("12,29.90,...") that the tidy row of `cells`
// must hold: those of the fields the analysis line of the row's phase and
// mode carries. A field it leaves out is a stand-in the classic line prints
// as 0, and its tidy cells are empty.
std::string analysisValues(const xelo::ReportVariant& variant,
                           const std::vector<std::string_view>& cells, std::string_view values) {
    int phase = -1, kind = -1;
    for (std::uint8_t p = 0; p < xelo::kPhaseCount; ++p)
        if (xelo::phaseWord(p).view() == cells[1]) phase = p;
    for (std::uint8_t k = 0; k < xelo::kModeCount; ++k)
        if (xelo::modeWord(k).view() == cells[2]) kind = k;
    if (phase < 0 || kind < 0) return std::string(values);
    const xelo::ReportFormat& format = *variant.format;
    const xelo::LineFields classic = format.sampleFields(phase, static_cast<std::uint8_t>(kind));
    const xelo::LineFields analysis = format.analysisFields(phase, static_cast<std::uint8_t>(kind));
    if (classic.size() == analysis.size()) return std::string(values);
    const std::vector<std::string_view> printed = split(values, ',');
    std::string kept;
    std::size_t next = 0;
    for (const xelo::Field& field : classic) {
        std::size_t column = 3;
        for (const xelo::CatalogueField& c : variant.fields) {
            if (c.field.offset == field.offset && c.field.type == field.type) break;
            column += c.field.repeat;
        }
        unsigned count = field.repeat;
        if (field.countFrom >= 0) {
            count = 0;
            for (unsigned i = 0; i < field.repeat && column + i < cells.size(); ++i)
                count += !cells[column + i].empty();
        }
        const bool carried = xelo::lineCarries(analysis, field);
        for (unsigned i = 0; i < count && next < printed.size(); ++i, ++next) {
            if (carried) {
                kept.append(kept.empty() ? "" : ",").append(printed[next]);
            } else {
                require(printed[next] == "0", "a classic stand-in value that is not 0");
                require(column + i < cells.size() && cells[column + i].empty(),
                        "a stand-in value in the tidy report");
            }
        }
    }
    for (; next < printed.size(); ++next)
        kept.append(kept.empty() ? "" : ",").append(printed[next]);
    return kept;
}

// The tidy report holds the classic report's samples in its order: per data
// line of the classic report (not a section or mode line) one row with the
// same date and time, and the row's non-empty value cells are the line's
// values, less the stand-ins that the analysis formats leave out. Every row
// has the header's number of cells; lines end in LF.
void checkTidyAgainstClassic(const xelo::ReportVariant& variant, const std::string& classic,
                             const std::string& tidy) {
    require(tidy.find('\r') == std::string::npos && !tidy.empty() && tidy.back() == '\n',
            "the tidy report has a CR or no final LF");
    std::vector<std::string_view> rows =
        split(std::string_view(tidy).substr(0, tidy.size() - 1), '\n');
    std::size_t r = 0;
    while (r < rows.size() && !rows[r].empty() && rows[r][0] == '#')
        ++r;
    require(r < rows.size() && rows[r].starts_with("time,time_qc,phase,mode,"),
            "the tidy report has no header after its comments");
    const std::vector<std::string_view> header = split(rows[r], ',');
    const std::size_t columns = header.size();
    ++r;
    for (std::string_view line : split(classic, '\n')) {
        if (line.empty() || line[0] == '[' || line[0] == '(') continue;
        require(line.size() >= 22 && line.substr(line.size() - 1) == "\r",
                "a classic line without CR LF");
        require(r < rows.size(), "the tidy report has fewer samples than the classic one");
        const std::vector<std::string_view> cells = split(rows[r++], ',');
        require(cells.size() == columns, "a tidy row without the header's number of cells");
        std::string time(line.substr(0, 19));
        time[10] = 'T';
        require(cells[0] == time + "Z", "a tidy time that is not the classic one");
        // The value cells, apart from the quality flags (one digit of the
        // flag scale each).
        std::string values;
        for (std::size_t c = 2; c < cells.size(); ++c) {
            if (header[c].ends_with("_qc")) {
                require(cells[c].size() == 1 &&
                            std::string_view("012349").find(cells[c][0]) != std::string_view::npos,
                        "a tidy quality flag outside the flag scale");
                continue;
            }
            if (c < 4) continue; // phase and mode
            if (!cells[c].empty()) values.append(values.empty() ? "" : ",").append(cells[c]);
        }
        // The row's cells without its quality flags, as the field catalogue
        // counts the columns.
        std::vector<std::string_view> plain;
        for (std::size_t c = 0; c < cells.size(); ++c)
            if (!header[c].ends_with("_qc")) plain.push_back(cells[c]);
        require(values == analysisValues(variant, plain, line.substr(20, line.size() - 21)),
                "a tidy row whose values are not the classic line's");
    }
    require(r == rows.size(), "the tidy report has more samples than the classic one");
}

int filesIn(const std::string& folder) {
    int n = 0;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* e = readdir(dir))
            n += e->d_name[0] != '.';
        closedir(dir);
    }
    return n;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    static Setup setup;
    if (size == 0 || size > 262145 + 1) return 0;
    const auto branches = xelo::sensorBranches();
    const xelo::SensorBranch& branch = branches[bytes[0] % branches.size()];
    setup.state->request.allVariants = (bytes[0] / branches.size()) % 2 == 1;
    const std::string stem = setup.folder + "/F_" + std::string(branch.tag);
    const std::string data = stem + "hex";
    const std::string reports[] = {stem + "csv", stem + "tidy.csv", stem + "nc"};
    const bool netcdf = (setup.state->request.formats & xelo::NetcdfOutput) != 0;
    std::ofstream(data, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes + 1), static_cast<std::streamsize>(size - 1));
    for (const std::string& report : reports)
        std::remove(report.c_str());

    // The code the decoder gives from the module state the driver will meet.
    const xelo::ModuleState start = xelo::processState();
    std::int32_t code = 0;
    bool decodable = false;
    if (auto decode =
            reinterpret_cast<DecodeFunction>(setup.state->library.entries[branch.entry])) {
        code = decode(setup.state->DecodeBuffer, bytes + 1,
                      static_cast<std::int32_t>(std::min<std::size_t>(size - 1, 262144)));
        decodable = true;
    }
    xelo::processState() = start;
    const auto outcome = xelo::DecodeDataFile(*setup.state, data.c_str(), 0);

    bool accepted = false;
    const xelo::ReportVariant* variant = nullptr;
    if (decodable) {
        variant = branch.report->variantFor(code);
        accepted = variant && (variant->classic || setup.state->request.allVariants);
    }
    require(outcome.reportWritten == accepted,
            "a report without an accepted code, or none with one");
    for (const std::string& report : reports)
        require(access(report.c_str(), F_OK) ==
                    (accepted && (netcdf || &report != &reports[2]) ? 0 : -1),
                "a report file disagrees with the outcome");
    require(outcome.kind == (accepted ? xelo::MessageKind::Information : xelo::MessageKind::Error),
            "the message kind disagrees with the outcome");
    if (accepted) checkTidyAgainstClassic(*variant, readAll(reports[0]), readAll(reports[1]));
    std::remove(data.c_str());
    for (const std::string& report : reports)
        std::remove(report.c_str());
    require(filesIn(setup.folder) == 0, "a temporary file was left behind");
    return 0;
}
