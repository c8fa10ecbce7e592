/*
 * Parses the arguments into a ParsedCommandLine from one table, kOptions, which also builds the
 * help text. parseCommandLine walks the arguments left to right, finds each option by its long or
 * short name, takes its value from "=VALUE", the rest of a short group or the next argument, and
 * calls the option's apply function. The first non-empty error stops parsing and is returned in
 * parsed.error; --help also stops it. Other arguments, and every argument after "--", become
 * inputs in order. Checks between options, such as --combine against --format, are left to the
 * caller.
 */
#include "cli/options.h"

#include "cli/advice.h"
#include "core/library_binding.h"
#include "core/sensor_branches.h"
#include "floats/identity.h"
#include "writers/quoted_name.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace xelo {
namespace {

// One option: its short and long names, the name of its value (empty for a
// switch), its line of help, and what it does to the command line. `apply`
// answers a usage error, or an empty text.
struct Option {
    // shortOption skips entries whose short name is 0, so no argument character can match them.
    char shortName; // 0: none
    std::string_view longName;
    // An empty value marks a switch: a long switch given "=VALUE" is refused, and a short one lets
    // the next grouped letter be read as another option.
    std::string_view value;
    std::string_view help;
    // A plain function pointer lets the table be constexpr; each lambda in it captures nothing, so
    // it converts to one.
    std::string (*apply)(ParsedCommandLine& parsed, std::string_view value);
};

std::string setJobs(ParsedCommandLine& parsed, std::string_view value) {
    unsigned jobs = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), jobs);
    // from_chars into an unsigned refuses signs and leading spaces and reports overflow as an
    // error. "4" passes; "4x" stops before the x and is refused; "0" and "2000" fail the range
    // check.
    if (error != std::errc() || end != value.data() + value.size() || jobs == 0 || jobs > 1024)
        return "-j needs a number of processes from 1 to 1024, not '" + std::string(value) + "'";
    parsed.line.jobs = jobs;
    return {};
}

std::string setSensor(ParsedCommandLine& parsed, std::string_view value) {
    // An unknown name leaves the sensor null as well as returning the error.
    parsed.line.sensor = branchNamed(value);
    if (parsed.line.sensor) return {};
    return "unknown sensor '" + std::string(value) + "' (one of: " + sensorNameList() + ")";
}

// Reads a whole file given to `option`; a usage error with the system's
// reason, or empty.
std::string readWholeFile(std::string_view option, const std::string& path, std::string& text) {
    // C streams rather than iostreams: the program then links none of the
    // iostream and locale machinery, whose start-up and size every run paid.
    auto cannotRead = [&](int code) {
        return std::string(option) + ": cannot read " + quotedName(path) + ": " +
               std::strerror(code);
    };
    // Binary mode reads the file's bytes unchanged.
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) return cannotRead(errno);
    char block[65536];
    std::size_t got = 0;
    // Blocks of 64 KiB are appended to `text`, which the callers pass in empty.
    while ((got = std::fread(block, 1, sizeof block, in)) > 0)
        text.append(block, got);
    // errno is taken only when the stream reports a read error, and before fclose can change it.
    const int code = std::ferror(in) != 0 ? errno : 0;
    std::fclose(in);
    // After a read error the partly read text is still in `text`, but the error is what the caller
    // sees.
    if (code != 0) return cannotRead(code);
    return {};
}

// Reads the attributes of a --metadata file; a usage error, or empty.
std::string readMetadataFile(const std::string& path, std::vector<NcAttribute>& attributes) {
    // An empty path is refused before any attempt to open it.
    if (path.empty()) return "--metadata needs a JSON file";
    std::string text;
    if (std::string failure = readWholeFile("--metadata", path, text); !failure.empty())
        return failure;
    std::string error;
    if (!parseMetadataJson(text, attributes, error))
        return "--metadata " + quotedName(path) + ": " + error;
    return {};
}

#if defined(_WIN32)
// A macro, so the help text is a literal that can sit in the constexpr table.
#define XELO_JOBS_HELP "decode N files at a time (here on Windows: one at a time)"
#else
#define XELO_JOBS_HELP "decode N files at a time (default: one per core)"
#endif

// The table's order is the order of the help lines; a name is looked up by linear search, and the
// first entry that matches wins.
constexpr Option kOptions[] = {
    {'o', "output-dir", "DIR", "write the reports into DIR (it must exist)",
     [](ParsedCommandLine& p, std::string_view v) -> std::string {
         // "-o ''" and "--output-dir=" both reach here with an empty value.
         if (v.empty()) return "the output folder given to -o (--output-dir) is empty";
         p.line.outputFolder = v;
         return {};
     }},
    {'r', "recursive", "", "in a folder given, decode the files of its subfolders too",
     [](ParsedCommandLine& p, std::string_view) -> std::string {
         p.line.recursive = true;
         return {};
     }},
    {'j', "jobs", "N", XELO_JOBS_HELP, setJobs},
    {0, "sensor", "TAG", "decode every file as this sensor, whatever its name says", setSensor},
    {0, "list-sensors", "", "print the sensor tags and exit",
     [](ParsedCommandLine& p, std::string_view) -> std::string {
         p.line.listSensors = true;
         return {};
     }},
    {0, "format", "LIST",
     "reports to write, comma-separated: classic (default), tidy, netcdf, archive",
     [](ParsedCommandLine& p, std::string_view v) -> std::string {
         // Each --format adds its formats to those of the earlier ones.
         std::string error;
         // Formats are parsed into a local first, so a bad list leaves the request as it was.
         std::uint8_t formats = 0;
         if (!parseFormatList(v, formats, error)) return error;
         // The first --format replaces the default and later ones add to it: "--format tidy
         // --format netcdf" gives both. formatsGiven also tells main not to substitute the
         // --combine defaults.
         p.line.request.formats =
             static_cast<std::uint8_t>(p.formatsGiven ? p.line.request.formats | formats : formats);
         p.formatsGiven = true;
         return {};
     }},
    {0, "all-variants", "", "also write the variants the classic report refuses",
     [](ParsedCommandLine& p, std::string_view) -> std::string {
         p.line.request.allVariants = true;
         return {};
     }},
    {0, "position", "LAT,LON", "the cycle's position in decimal degrees (tidy, NetCDF)",
     [](ParsedCommandLine& p, std::string_view v) -> std::string {
         Position position{};
         std::string error;
         // The position is stored only when it parses; the error, empty on success, is returned
         // either way.
         if (parsePosition(v, position, error)) p.line.request.position = position;
         return error;
     }},
    {0, "netcdf-model", "MODEL",
     "NetCDF data model: netcdf4 (default) or classic (CDF-1, no unsigned or 64-bit types)",
     [](ParsedCommandLine& p, std::string_view v) -> std::string {
         // The model names are matched exactly, case included.
         if (v == "netcdf4")
             p.line.request.netcdf.model = NetcdfModel::Netcdf4;
         else if (v == "classic")
             p.line.request.netcdf.model = NetcdfModel::Classic;
         else
             return "--netcdf-model is netcdf4 or classic, not '" + std::string(v) + "'";
         return {};
     }},
    {0, "metadata", "FILE.json",
     "global attributes of the NetCDF report from a flat JSON object (institution, ...)",
     [](ParsedCommandLine& p, std::string_view v) -> std::string {
         // The file is read and parsed as soon as the option is met, so a missing file fails the
         // parse of the command line.
         return readMetadataFile(std::string(v), p.line.request.netcdf.fromFile);
     }},
    {0, "attribute", "NAME=VALUE",
     "a global attribute of the NetCDF report; repeatable, wins over --metadata",
     [](ParsedCommandLine& p, std::string_view v) -> std::string {
         NcAttribute attribute;
         std::string error;
         if (!parseAttributeAssignment(v, attribute, error)) return error;
         // Command-line attributes are kept apart from those of --metadata, so that the two sets
         // can be merged later whatever the order of the options.
         setAttribute(p.line.request.netcdf.fromCommandLine, std::move(attribute));
         return {};
     }},
    {0, "float-metadata", "FLOAT.json", "the float's metadata for --format archive",
     [](ParsedCommandLine& p, std::string_view v) -> std::string {
         const std::string path(v);
         if (path.empty()) return "--float-metadata needs a JSON file";
         std::string text;
         if (std::string failure = readWholeFile("--float-metadata", path, text); !failure.empty())
             return failure;
         archive::FloatMetadata metadata;
         std::string error;
         if (!archive::parseFloatMetadata(text, metadata, error))
             return "--float-metadata " + path + ": " + error;
         // The metadata is stored only after it has parsed in full.
         p.line.request.floatMetadata = std::move(metadata);
         return {};
     }},
    {0, "positions", "POSITIONS.csv", "the cycles' positions for --format archive",
     [](ParsedCommandLine& p, std::string_view v) -> std::string {
         const std::string path(v);
         if (path.empty()) return "--positions needs a CSV file";
         std::string text;
         if (std::string failure = readWholeFile("--positions", path, text); !failure.empty())
             return failure;
         archive::PositionTable positions;
         std::string error;
         if (!archive::parsePositions(text, positions, error))
             return "--positions " + path + ": " + error;
         // As with --float-metadata, the table replaces any earlier --positions only when it
         // parses.
         p.line.request.positions = std::move(positions);
         return {};
     }},
    {0, "derive", "", "add TEOS-10 seawater properties of CTD samples (tidy, NetCDF)",
     [](ParsedCommandLine& p, std::string_view) -> std::string {
         p.line.request.derive = true;
         return {};
     }},
    {0, "float", "ID", "the float of every file, in place of what the names give",
     [](ParsedCommandLine& p, std::string_view v) -> std::string {
         std::string error;
         // The ID is checked here, so the request never holds an invalid one.
         if (!validFloatId(v, error)) return "--float " + shownValue(v) + ": " + error;
         p.line.request.identity.floatId = std::string(v);
         return {};
     }},
    {0, "cycle", "N", "the cycle of every file, in place of what the names give",
     [](ParsedCommandLine& p, std::string_view v) -> std::string {
         std::int32_t cycle = 0;
         std::string error;
         // The number is parsed into a local and stored only on success.
         if (!parseCycleNumber(v, cycle, error)) return "--cycle: " + error;
         p.line.request.identity.cycle = cycle;
         return {};
     }},
    {0, "combine", "float|cycle", "one dataset per float and sensor, or one NetCDF file per cycle",
     [](ParsedCommandLine& p, std::string_view v) -> std::string {
         std::string error;
         // The outcome is judged by the error text alone: an empty text means the mode was
         // accepted.
         parseCombineMode(v, p.line.combine, error);
         return error;
     }},
    {0, "describe", "SENSOR", "print the columns of SENSOR's reports and exit",
     [](ParsedCommandLine& p, std::string_view v) -> std::string {
         // The sensor name is stored unchecked; it is checked when the sensor is described.
         p.line.describe = std::string(v);
         return {};
     }},
    {0, "library", "FILE", "use this decoding library",
     [](ParsedCommandLine& p, std::string_view v) -> std::string {
         if (v.empty()) return "--library needs a file";
         p.line.libraryFile = v;
         return {};
     }},
    {0, "quiet", "", "print nothing; the exit status tells the outcome",
     [](ParsedCommandLine& p, std::string_view) -> std::string {
         p.line.quiet = true;
         return {};
     }},
    {0, "version", "", "print the versions and the path of the library loaded",
     [](ParsedCommandLine& p, std::string_view) -> std::string {
         p.line.showVersion = true;
         return {};
     }},
    {'h', "help", "", "print this help and exit",
     [](ParsedCommandLine& p, std::string_view) -> std::string {
         p.help = true;
         return {};
     }},
};

const Option* longOption(std::string_view name) {
    for (const Option& option : kOptions)
        if (option.longName == name) return &option;
    return nullptr;
}

const Option* shortOption(char name) {
    // Entries without a short name are skipped, so a 0 character never matches one.
    for (const Option& option : kOptions)
        if (option.shortName != 0 && option.shortName == name) return &option;
    return nullptr;
}

std::vector<std::string_view> longNames() {
    // The long names are the candidates closestName chooses among for the "did you mean" hint.
    std::vector<std::string_view> names;
    for (const Option& option : kOptions)
        names.push_back(option.longName);
    return names;
}

// "unknown option --formt (did you mean --format?)"; `typed` is the name as
// given, without its dashes.
std::string unknownOption(std::string_view dashes, std::string_view typed) {
    // For "--formt": "unknown option --formt (did you mean --format?)", the hint added only when
    // closestName finds a name.
    std::string text = "unknown option " + std::string(dashes) + std::string(typed);
    const std::string_view meant = closestName(typed, longNames());
    if (!meant.empty()) text += " (did you mean --" + std::string(meant) + "?)";
    return text;
}

std::string spelled(const Option& option) {
    // The short form is preferred: "-j" for --jobs, "--sensor" for an option with no short name.
    return option.shortName ? std::string("-") + option.shortName
                            : "--" + std::string(option.longName);
}

} // namespace

ParsedCommandLine parseCommandLine(int argc, const char* const* argv) {
    ParsedCommandLine parsed;
    // `fail` returns a copy of `parsed` carrying the error, so each failure ends the parse at
    // once.
    auto fail = [&](std::string error) {
        parsed.error = std::move(error);
        return parsed;
    };
    // Once --help is seen the loop stops, so later arguments are neither read nor checked: "--help
    // --bogus" prints the help.
    for (int i = 1; i < argc && !parsed.help; ++i) {
        const std::string_view arg = argv[i];
        // The value of an option that takes one: what follows, or the next
        // argument.
        auto valueOf = [&](std::string_view attached,
                           bool hasAttached) -> std::optional<std::string_view> {
            if (hasAttached) return attached;
            // With no argument left, nullopt leads to the "needs a VALUE" error.
            if (i + 1 >= argc) return std::nullopt;
            return std::string_view(argv[++i]);
        };
        // After "--", arguments beginning with "-" are inputs too.
        if (arg == "--") {
            for (++i; i < argc; ++i)
                parsed.line.inputs.emplace_back(argv[i]);
        } else if (arg.starts_with("--")) {
            const auto equals = arg.find('=');
            // The name stops at the first '=': in "--jobs=4", equals is 6, so the name is "jobs"
            // and the value is "4".
            const std::string_view name = arg.substr(2, equals == arg.npos ? arg.npos : equals - 2);
            const Option* option = longOption(name);
            if (!option) return fail(unknownOption("--", name));
            const bool hasValue = equals != arg.npos;
            if (option->value.empty()) {
                if (hasValue) return fail("--" + std::string(name) + " takes no value");
                if (auto error = option->apply(parsed, {}); !error.empty()) return fail(error);
                continue;
            }
            // A value after '=' counts as given even when empty, so "--jobs=" reaches setJobs and
            // fails its check there.
            const auto value = valueOf(hasValue ? arg.substr(equals + 1) : "", hasValue);
            if (!value)
                return fail("--" + std::string(name) + " needs a " + std::string(option->value));
            if (auto error = option->apply(parsed, *value); !error.empty()) return fail(error);
        } else if (arg.size() > 1 && arg[0] == '-') {
            // Short switches may be grouped ("-rq"); a short option with a
            // value takes the rest of the argument ("-j4") or the next one.
            for (std::size_t k = 1; k < arg.size(); ++k) {
                // Each letter of a group is looked up in turn: "-rj4" sets -r, then -j takes "4".
                const Option* option = shortOption(arg[k]);
                if (!option) {
                    // A long option written with one dash ("-format") is
                    // told apart from an unknown short one.
                    const std::string_view word = arg.substr(1, arg.find('=') - 1);
                    // Only a first letter that fails, in a word close to a long name, is reported
                    // as a long option; otherwise the single letter is named.
                    if (k == 1 && word.size() > 1 && !closestName(word, longNames()).empty())
                        return fail(unknownOption("-", word));
                    return fail("unknown option -" + std::string(1, arg[k]));
                }
                // A switch lets the loop go on to the group's next letter.
                if (option->value.empty()) {
                    if (auto error = option->apply(parsed, {}); !error.empty()) return fail(error);
                    continue;
                }
                // Letters after this one are the value; a lone "-j" takes the next argument
                // instead.
                const bool attached = k + 1 < arg.size();
                const auto value = valueOf(arg.substr(k + 1), attached);
                if (!value)
                    return fail(spelled(*option) + " needs a " + std::string(option->value));
                if (auto error = option->apply(parsed, *value); !error.empty()) return fail(error);
                // The value has used up the rest of the argument, so the group ends here.
                break;
            }
        } else {
            // A lone "-" is too short to be an option and is taken as an input.
            parsed.line.inputs.emplace_back(arg);
        }
    }
    return parsed;
}

std::string usage() {
    // The platform's library suffix is placed into the library names the help describes.
    const std::string suffix(kLibrarySuffix);
    std::string text = "Usage: xelo-decode [options] FILE|FOLDER...\n"
                       "Decodes each XELO data file (*.hex) and writes its CSV report beside it.\n"
                       "A folder stands for the data files in it, in name order.\n"
                       "\n"
                       "Options:\n";
    for (const Option& option : kOptions) {
        std::string names =
            option.shortName ? std::string("  -") + option.shortName + ", " : std::string("      ");
        names.append("--").append(option.longName);
        if (!option.value.empty()) names.append("=").append(option.value);
        // Names are padded to column 26 with at least two spaces: "  -j, --jobs=N" (14 characters)
        // becomes 26, and a 25-character name becomes 27.
        names.resize(std::max<std::size_t>(names.size() + 2, 26), ' ');
        text += names + std::string(option.help) + "\n";
    }
    // "--" is not in the table, so its help line is added here by hand.
    text += "      --                  take every later argument as a file or folder\n"
            "\n"
            "Without --library, the library comes from the program's own folder, else\n"
            "from ../lib/xelo beside it (an installed tree): XELOLibrary" +
            suffix +
            " if it is there, else\n"
            "the XELOLibrary_MAJOR_MINOR" +
            suffix +
            " with the highest version.\n"
            "The current folder is never searched.\n"
            "\n"
            "When xelo-decode exits with 0, every report is on disk; no report is ever\n"
            "seen half-written.\n"
            "\n"
            "Exit status: 0 when every file gave a report, 1 when any did not, 2 on a usage "
            "error.\n";
#ifndef _WIN32
    // Where the .deb and `cmake --install` put the site (cmake/Docs.cmake).
    text += "\n"
            "The manual: man xelo-decode. Every option, column, function and file layout,\n"
            "in a browser: <prefix>/share/doc/xelo-decoder/html/index.html (the .deb's\n"
            "prefix is /usr).\n";
#endif
    return text;
}

} // namespace xelo
