// Speed of decoding and of rendering per sensor family, memory of a whole
// decode, and the whole-file comparison with the snprintf-per-line program;
// ends with one table of the figures. The input of each family is its largest
// file: for SBE41 one with every section one record short of full, for the
// others the largest bundled sample that gives a report.
#include "core/decode_driver.h"
#include "core/library_binding.h"
#include "core/sensor_branches.h"
#include "support/bytes_builder.h"
#include "writers/classic_report.h"
#include "writers/netcdf_options.h"
#include "writers/quality_report_columns.h"
#include "writers/tidy_report.h"
#include "xelo_library.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <memory>
#include <new>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// environ is passed to posix_spawn so each child runs with this process's environment.
extern char** environ;
// Read before and after each decode; the difference is reported as allocations per file.
long heapAllocations(); // count_allocations.cpp

namespace {

using Bytes = std::vector<std::uint8_t>;

// Every section one record short of full: profile sections in the longest
// mode, with FormatCode 1's extra resolution.
Bytes largestSbe41File() {
    xelo::test::Bytes b(1);
    // A fixed start time keeps the generated file the same from run to run.
    std::uint32_t time = 1589522400;
    auto profile = [&](const char* phase, int records) {
        // Each profile section is its phase tag, the mode tags and a start time, then records of
        // 18 bytes each: four u16, three raw bytes, three u16 and a u8. So 4499 records take
        // 80,982 bytes.
        b.tag(phase).tag("(AM)(SD)(MD)").u32(time);
        for (int i = 0; i < records; ++i) {
            // `i % 20000` varies the values while keeping them in u16 range: the largest is 1000 +
            // 19999 = 20999.
            b.u16(10)
                .u16(static_cast<std::uint16_t>(1000 + i % 20000))
                .u16(static_cast<std::uint16_t>(15000 + i % 5000))
                .u16(34567)
                .raw({0x56, 0xFE, 0x03})
                .u16(static_cast<std::uint16_t>(1001 + i % 20000))
                .u16(15001)
                .u16(34568)
                .u8(0x21);
        }
    };
    // Each park-like record is 11 bytes: a time stepping by 3600 s per record, three u16 and a u8.
    auto parkLike = [&](const char* phase, int records) {
        b.tag(phase);
        for (int i = 0; i < records; ++i)
            b.u32(time + static_cast<std::uint32_t>(i) * 3600)
                .u16(11000)
                .u16(9000)
                .u16(34600)
                .u8(0x37);
    };
    // The sections total 4499 × 2 + 1499 + 499 + 99 + 299 = 11,394 records, the figure reported at
    // the records counter.
    profile("[DESCENT]", 4499);
    parkLike("[PARK]", 499);
    profile("[DEEP_PROFILE]", 1499);
    parkLike("[SHORT_PARK]", 99);
    profile("[ASCENT]", 4499);
    parkLike("[SURFACE]", 299);
    return b.vec();
}

std::string tempFolder() {
    // mkdtemp fills in the X's of `pattern` in place. When it fails, the shared /tmp is used
    // instead.
    char pattern[] = "/tmp/xelo-bench-XXXXXX";
    return mkdtemp(pattern) ? pattern : "/tmp";
}

long peakResidentKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is the peak resident size of the whole process so far (in KiB on Linux), so it
    // includes any earlier benchmarks as well as this decode.
    return usage.ru_maxrss;
}

// A whole decode through the driver, report file included: its heap
// allocations and the peak memory.
void BM_DecodeAndWriteLargestSbe41(benchmark::State& state) {
    const std::string folder = tempFolder();
    const std::string path = folder + "/largest_sbe41.hex";
    const Bytes file = largestSbe41File();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));
    // The SBE41 entry points straight at the decoder linked into this program, and the handle gets
    // a non-null address, so no shared library is loaded for this benchmark.
    auto program = std::make_unique<xelo::ProgramState>();
    static int handle;
    program->library.handle = &handle;
    program->library.entries[xelo::kSBE41Entry] =
        reinterpret_cast<void*>(&_iRERUDODDecodeDataSBE41);
    long allocationsPerRun = 0;
    for (auto _ : state) {
        // Only the last iteration's difference is kept, which reports one decode's allocations
        // rather than a total.
        const long before = heapAllocations();
        const auto outcome = xelo::DecodeDataFile(*program, path.c_str(), 0);
        allocationsPerRun = heapAllocations() - before;
        if (!outcome.reportWritten) state.SkipWithError("report not written");
    }
    // Throughput counts input bytes: iterations times file size.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size()));
    state.counters["allocations_per_file"] = static_cast<double>(allocationsPerRun);
    state.counters["records"] = 4499 * 2 + 1499 + 499 + 99 + 299;
    state.counters["peak_rss_KiB"] = static_cast<double>(peakResidentKiB());
    // The decode leaves its report beside the input under the .csv name. Both files are removed
    // first, so that rmdir, which only removes empty folders, can succeed.
    std::remove((folder + "/largest_sbe41.csv").c_str());
    std::remove(path.c_str());
    rmdir(folder.c_str());
}
BENCHMARK(BM_DecodeAndWriteLargestSbe41)->Unit(benchmark::kMillisecond);

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Rendered text that goes nowhere, counted.
class CountingSink final : public xelo::TextSink {
  public:
    std::size_t bytes = 0;
    // Counts and discards every write, and always reports success.
    bool write(const char*, std::size_t size) override {
        bytes += size;
        return true;
    }
};

struct Family {
    std::string tag;  // "sbe41."
    std::string file; // "" when this library has no decoder for it
    Bytes data;
    // Looked up with dlsym; it stays null when the library lacks this branch's entry.
    DecodeFunction decode = nullptr;
    // This is non-null only when the last decode of `data` gave a variant with a classic report;
    // registerFamilies skips families where it is null.
    const xelo::ReportFormat* format = nullptr;
};

std::vector<Family> families(void* library) {
    std::vector<std::string> names;
    // If the samples folder is missing, no names are found and every family except SBE41 stays
    // without input.
    if (DIR* dir = opendir(XELO_SOURCE_DIR "/samples")) {
        while (const dirent* entry = readdir(dir))
            names.emplace_back(entry->d_name);
        closedir(dir);
    }
    std::vector<Family> result;
    // One decode area is reused for every acceptance check of every branch.
    auto area = std::make_unique<std::uint8_t[]>(xelo::kDecodeBufferSize);
    for (const xelo::SensorBranch& branch : xelo::sensorBranches()) {
        Family family{std::string(branch.tag), "", {}, nullptr, nullptr};
        family.decode =
            reinterpret_cast<DecodeFunction>(dlsym(library, xelo::kEntryNames[branch.entry]));
        // Decodes `data` and sets family.format from the result on every call, so the last call
        // decides the format.
        auto accepted = [&](const Bytes& data) {
            if (!family.decode) return false;
            const std::int32_t code =
                family.decode(area.get(), data.data(), static_cast<std::int32_t>(data.size()));
            const xelo::ReportVariant* variant = branch.report->variantFor(code);
            family.format = variant && variant->classic ? variant->format : nullptr;
            return family.format != nullptr;
        };
        if (family.tag == "sbe41.") {
            family.data = largestSbe41File();
            family.file = "largest_sbe41.hex (generated)";
            accepted(family.data);
        } else {
            for (const std::string& name : names) {
                // Keeps only names ending in ".hex" that belong to this branch; the size test also
                // skips "." and "..".
                if (name.size() < 4 || name.compare(name.size() - 4, 4, ".hex") != 0 ||
                    xelo::branchForName(name) != &branch)
                    continue;
                const std::string text = readFile(XELO_SOURCE_DIR "/samples/" + name);
                const Bytes data(text.begin(), text.end());
                // Because of the short-circuit, only files larger than the current choice are
                // decoded. The largest accepted file wins.
                if (data.size() > family.data.size() && accepted(data)) {
                    family.data = data;
                    family.file = name;
                }
            }
            // A larger file that was rejected later would have reset the format to null, so the
            // chosen file is decoded again to restore its format.
            if (!family.file.empty()) accepted(family.data);
        }
        // Every branch is kept, even without input, so the table lists all families.
        result.push_back(std::move(family));
    }
    return result;
}

void registerFamilies(const std::vector<Family>& all) {
    for (const Family& family : all) {
        if (!family.format) continue;
        // The lambdas capture `family` by reference, so `all` in main must outlive the benchmark
        // run; it does, living until main returns.
        benchmark::RegisterBenchmark(("decode/" + family.tag).c_str(), [&family](benchmark::State&
                                                                                     state) {
            // DoNotOptimize and ClobberMemory keep the decode call and its writes from being
            // optimized away.
            auto area = std::make_unique<std::uint8_t[]>(xelo::kDecodeBufferSize);
            for (auto _ : state) {
                benchmark::DoNotOptimize(family.decode(
                    area.get(), family.data.data(), static_cast<std::int32_t>(family.data.size())));
                benchmark::ClobberMemory();
            }
            state.SetBytesProcessed(
                static_cast<std::int64_t>(state.iterations() * family.data.size()));
        })->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("render/" + family.tag).c_str(), [&family](benchmark::State&
                                                                                     state) {
            // The file is decoded once, outside the timed loop, so only the classic rendering from
            // the filled area is measured.
            auto area = std::make_unique<std::uint8_t[]>(xelo::kDecodeBufferSize);
            family.decode(area.get(), family.data.data(),
                          static_cast<std::int32_t>(family.data.size()));
            auto line = std::make_unique<xelo::LineBuilder>();
            std::vector<char> buffer(65536);
            CountingSink sink;
            for (auto _ : state) {
                // A new BlockWriter over the same 64 KiB buffer is made each iteration, and
                // finish() flushes what remains into the sink.
                xelo::BlockWriter out(sink, buffer.data(), buffer.size());
                xelo::writeClassicReport({area.get(), xelo::kDecodeBufferSize}, *family.format,
                                         *line, out);
                out.finish();
            }
            // The sink's count accumulates over all iterations, so the rate is in CSV bytes
            // written, not input bytes.
            state.SetBytesProcessed(static_cast<std::int64_t>(sink.bytes));
        })->Unit(benchmark::kMicrosecond);
    }
}

// Keeps each benchmark's bytes per second for the table.
class Collector final : public benchmark::ConsoleReporter {
  public:
    std::map<std::string, double> bytesPerSecond;
    void ReportRuns(const std::vector<Run>& runs) override {
        // Console output is kept; this class only adds the collection of rates.
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // With --benchmark_repetitions, the median of the repetitions.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
            // bytes_per_second comes from SetBytesProcessed. Errored runs are skipped, so a
            // benchmark that called SkipWithError shows "-" in the table.
            const auto rate = run.counters.find("bytes_per_second");
            if (!run.error_occurred && rate != run.counters.end())
                bytesPerSecond[run.run_name.str()] = rate->second.value;
        }
    }
};

// Wall and processor time (user and system) of one run of a program, in
// seconds; negative when it failed.
struct ProcessTime {
    // -1 is the failure marker that callers test with `< 0`.
    double wall = -1, cpu = -1;
};

ProcessTime timeProcess(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    // The argv pointers point into `arguments`, which must outlive the spawn. The const_cast is
    // needed because posix_spawn takes non-const char pointers.
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output goes to /dev/null, so its printing stays out of this program's
    // output.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int status = -1;
    rusage usage{};
    // posix_spawn does not search PATH, so argv[0] must be a path. wait4 also returns the child's
    // resource usage, which gives its CPU time.
    const bool ran = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0 &&
                     wait4(pid, &status, 0, &usage) == pid;
    const auto stop = std::chrono::steady_clock::now();
    posix_spawn_file_actions_destroy(&actions);
    // A spawn failure, an abnormal end or a non-zero exit all return {}, which holds the -1
    // markers.
    if (!ran || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6;
    };
    // Wall time spans the spawn and the wait; CPU time is the child's user time plus its system
    // time.
    return {std::chrono::duration<double>(stop - start).count(),
            seconds(usage.ru_utime) + seconds(usage.ru_stime)};
}

// An odd count gives median() a single middle value: index 20 of 41.
constexpr std::size_t kWholeFileRounds = 41;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    // Callers pass a non-empty vector; with an even count this takes the upper of the two middle
    // values.
    return values[values.size() / 2];
}

// xelo-decode against the snprintf-per-line program on the same file, the two
// runs alternated, in a memory-backed folder where one is found (so that the
// disk's flush time, the same for both, stays out); both reports must be the
// same bytes.
struct WholeFile {
    std::string folder;
    ProcessTime ours, baseline; // medians
    // The ratio of each round's two runs: its quartiles, the run-to-run
    // spread of the ratio.
    double lowRatio = 0, highRatio = 0;
    bool sameReport = false;
};

double quantile(std::vector<double> values, double q) {
    std::sort(values.begin(), values.end());
    // A nearest-rank pick. With 41 values, q = 0.25 gives 10.5, which truncates to index 10, and q
    // = 0.75 gives index 30.
    return values[static_cast<std::size_t>(q * static_cast<double>(values.size() - 1) + 0.5)];
}

// In a folder made from `pattern` (mkdtemp), /tmp when it cannot be made.
WholeFile compareWholeFile(const Bytes& data, std::string pattern) {
    WholeFile result;
    // When the memory-backed pattern cannot be made, a folder is made under /tmp instead.
    result.folder = mkdtemp(pattern.data()) ? pattern : tempFolder();
    const std::string input = result.folder + "/largest_sbe41.hex";
    const std::string ourReport = result.folder + "/largest_sbe41.csv";
    const std::string baselineReport = result.folder + "/baseline.csv";
    std::ofstream(input, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()),
               static_cast<std::streamsize>(data.size()));
    // xelo-decode is given only the input and writes largest_sbe41.csv beside it, the path read
    // back below. The baseline takes the library, the input and its output path.
    const std::vector<std::string> ours = {XELO_BIN_DIR "/xelo-decode", "--quiet", input};
    const std::vector<std::string> baseline = {XELO_BIN_DIR "/xelo_printf_baseline",
                                               XELO_BIN_DIR "/XELOLibrary_2_0.so", input,
                                               baselineReport};
    std::vector<double> oursWall, oursCpu, baselineWall, baselineCpu, ratios;
    for (std::size_t round = 0; round < kWholeFileRounds; ++round) {
        // Both programs run in each round, one after the other, so drift over time affects them
        // alike.
        const ProcessTime a = timeProcess(ours), b = timeProcess(baseline);
        // One failure ends the rounds, and the size check below then discards the partial results.
        if (a.wall < 0 || b.wall < 0) break;
        // A ratio above 1 means xelo-decode took less wall time than the baseline.
        ratios.push_back(b.wall / a.wall);
        oursWall.push_back(a.wall);
        oursCpu.push_back(a.cpu);
        baselineWall.push_back(b.wall);
        baselineCpu.push_back(b.cpu);
    }
    // Results count only when every round completed; otherwise ours.wall stays 0 and the printers
    // skip it.
    if (oursWall.size() == kWholeFileRounds) {
        result.ours = {median(oursWall), median(oursCpu)};
        result.baseline = {median(baselineWall), median(baselineCpu)};
        result.lowRatio = quantile(ratios, 0.25);
        result.highRatio = quantile(ratios, 0.75);
        const std::string a = readFile(ourReport), b = readFile(baselineReport);
        // An empty report never counts as identical, even if both are empty.
        result.sameReport = !a.empty() && a == b;
    }
    for (const std::string& f : {input, ourReport, baselineReport})
        std::remove(f.c_str());
    rmdir(result.folder.c_str());
    return result;
}

// `/bin/true` against `xelo-decode --version`, alternated: the cost of
// starting the program at all. Medians of wall time.
struct StartUp {
    double floor = -1, version = -1;
    double lowRatio = 0, highRatio = 0;
};

StartUp compareStartUp() {
    constexpr std::size_t kRounds = 201;
    const std::vector<std::string> floor = {"/bin/true"};
    const std::vector<std::string> version = {XELO_BIN_DIR "/xelo-decode", "--version"};
    std::vector<double> a, b, ratios;
    for (std::size_t round = 0; round < kRounds; ++round) {
        const ProcessTime x = timeProcess(floor), y = timeProcess(version);
        // Any failure returns the -1 defaults, which the floor > 0 checks in main then skip.
        if (x.wall < 0 || y.wall < 0) return {};
        a.push_back(x.wall);
        b.push_back(y.wall);
        ratios.push_back(y.wall / x.wall);
    }
    return {median(a), median(b), quantile(ratios, 0.25), quantile(ratios, 0.75)};
}

// The lines `bench/bench_table.py` gathers into the one table of `make bench`:
// "ratio: WHAT | RATIO | GOAL | NOTE".
void printRatio(const std::string& what, double ratio, const std::string& goal,
                const std::string& note) {
    std::printf("ratio: %s | %.2fx | %s | %s\n", what.c_str(), ratio, goal.c_str(), note.c_str());
}

void printWholeFileRatio(const char* where, const WholeFile& whole, const std::string& goal) {
    // A comparison that did not complete leaves wall at 0, and then nothing is printed.
    if (whole.ours.wall <= 0) return;
    char note[160];
    std::snprintf(note, sizeof note, "%.2f ms against %.2f ms; rounds' quartiles %.2fx-%.2fx%s",
                  whole.ours.wall * 1e3, whole.baseline.wall * 1e3, whole.lowRatio, whole.highRatio,
                  whole.sameReport ? "" : "; REPORTS DIFFER");
    printRatio(std::string("xelo-decode vs snprintf program, largest SBE41, ") + where,
               whole.baseline.wall / whole.ours.wall, goal, note);
}

void printTable(const std::vector<Family>& all, const std::map<std::string, double>& rates,
                const WholeFile& whole) {
    // Rates are shown in MB/s (10^6 bytes), and "-" where a benchmark did not run or errored.
    auto rate = [&](const std::string& name) -> std::string {
        const auto r = rates.find(name);
        if (r == rates.end()) return "-";
        char text[32];
        std::snprintf(text, sizeof text, "%.0f", r->second / 1e6);
        return text;
    };
    std::printf("\n%-10s %-34s %9s %12s %12s %12s\n", "family", "input", "bytes", "decode MB/s",
                "render MB/s", "whole file");
    for (const Family& family : all) {
        std::string ratio = "-";
        // Only the SBE41 row has a whole-file ratio.
        if (family.tag == "sbe41." && whole.ours.wall > 0) {
            char text[64];
            std::snprintf(text, sizeof text, "%.2fx", whole.baseline.wall / whole.ours.wall);
            ratio = text;
        }
        std::printf("%-10s %-34s %9zu %12s %12s %12s\n", family.tag.c_str(),
                    family.file.empty() ? "(no decoder or sample)" : family.file.c_str(),
                    family.data.size(), rate("decode/" + family.tag).c_str(),
                    rate("render/" + family.tag).c_str(), ratio.c_str());
    }
    std::printf("\ndecode: MB/s of input, render: MB/s of CSV written to memory (CPU time, one "
                "core)\n");
    if (whole.ours.wall > 0) {
        std::printf("whole file (sbe41.): median of %zu alternated runs in %s; reports %s\n",
                    kWholeFileRounds, whole.folder.c_str(),
                    whole.sameReport ? "identical" : "DIFFER");
        std::printf("  xelo-decode                 %7.2f ms wall %7.2f ms CPU\n",
                    whole.ours.wall * 1e3, whole.ours.cpu * 1e3);
        std::printf("  snprintf and write per line %7.2f ms wall %7.2f ms CPU\n",
                    whole.baseline.wall * 1e3, whole.baseline.cpu * 1e3);
        // Both ratios are the baseline over xelo-decode, so values above 1 favour xelo-decode.
        std::printf("  ratio                       %7.2fx   wall %7.2fx   CPU\n",
                    whole.baseline.wall / whole.ours.wall, whole.baseline.cpu / whole.ours.cpu);
    } else {
        std::printf("whole file (sbe41.): a program failed to run\n");
    }
}

// The tidy report of the largest SBE41 file: rendered with flags assessed
// beforehand (the cost of writing it without quality control), against
// quality control, the TEOS-10 properties (--derive, with a position) and
// the render together. Median of alternated rounds, CPU of this process.
void printTidyQualityCost(DecodeFunction decode) {
    const Bytes data = largestSbe41File();
    auto area = std::make_unique<std::uint8_t[]>(xelo::kDecodeBufferSize);
    const std::int32_t code =
        decode(area.get(), data.data(), static_cast<std::int32_t>(data.size()));
    // The result of branchNamed is used without a null check.
    const xelo::ReportVariant* variant = xelo::branchNamed("sbe41")->report->variantFor(code);
    if (!variant) return;
    xelo::DecodedFile plain{{area.get(), xelo::kDecodeBufferSize},
                            *variant,
                            "sbe41",
                            "largest_sbe41.hex",
                            1,
                            "v2.00",
                            "bench",
                            xelo::Position{43.5, 7.25}};
    // `derived` is copied before `quality` is set, so it carries no precomputed flags and assesses
    // them in each timed render.
    xelo::DecodedFile derived = plain;
    derived.derive = true;
    // Assessed once, outside the timing, so renders of `plain` measure writing alone.
    const xelo::FileQuality ready = xelo::assessFile(plain);
    plain.quality = &ready;
    auto line = std::make_unique<xelo::LineBuilder>();
    std::vector<char> buffer(1 << 16);
    // Process CPU time, so waiting and other processes do not count.
    auto cpuSeconds = [] {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
    };
    // Only writeTidyReport and the final flush are timed. The buffer and LineBuilder are reused,
    // while the sink and writer are fresh each call.
    auto once = [&](const xelo::DecodedFile& file) {
        CountingSink sink;
        xelo::BlockWriter out(sink, buffer.data(), buffer.size());
        const double start = cpuSeconds();
        xelo::writeTidyReport(file, *line, out);
        out.finish();
        return cpuSeconds() - start;
    };
    std::vector<double> without, with;
    // 21 alternated rounds; the median is index 10 of each sorted list.
    for (int round = 0; round < 21; ++round) {
        without.push_back(once(plain));
        with.push_back(once(derived));
    }
    std::sort(without.begin(), without.end());
    std::sort(with.begin(), with.end());
    const double a = without[without.size() / 2], b = with[with.size() / 2];
    std::printf("tidy report of largest_sbe41.hex: %.2f ms without quality control, %.2f ms with "
                "it and --derive: %.2fx (goal: at most 1.5x)\n",
                a * 1e3, b * 1e3, b / a);
    char note[96];
    std::snprintf(note, sizeof note, "%.2f ms against %.2f ms, CPU in process", b * 1e3, a * 1e3);
    printRatio("tidy report with QC and --derive vs without", b / a, "<= 1.5x", note);
}

// The same cost as a user meets it: the whole xelo-decode process writing
// the tidy report of the largest SBE41 file on disk (its sync included),
// with --derive and a position against without them. Quality flags are part
// of every tidy report, so both runs assess them; what the ratio adds is the
// TEOS-10 properties and the position's flag. Medians of alternated rounds.
void printTidyDeriveProcessCost(const Bytes& data) {
    // The folder sits beside the build directory, so the report goes to disk; /tmp is the
    // fallback.
    std::string folder = XELO_BIN_DIR "/../xelo-bench-XXXXXX";
    if (!mkdtemp(folder.data())) folder = tempFolder();
    const std::string input = folder + "/largest_sbe41.hex";
    std::ofstream(input, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()),
               static_cast<std::streamsize>(data.size()));
    const std::string program = XELO_BIN_DIR "/xelo-decode";
    // Both runs write the tidy format; the second adds only --derive and a position.
    const std::vector<std::string> plain = {program, "--quiet", "--format", "tidy", input};
    const std::vector<std::string> derived = {
        program, "--quiet", "--format", "tidy", "--derive", "--position=43.5,7.25", input};
    std::vector<double> a, b, ratios;
    for (std::size_t round = 0; round < kWholeFileRounds; ++round) {
        const ProcessTime x = timeProcess(plain), y = timeProcess(derived);
        if (x.wall < 0 || y.wall < 0) {
            std::printf("tidy report with --derive: a program failed to run\n");
            return;
        }
        a.push_back(x.wall);
        b.push_back(y.wall);
        ratios.push_back(y.wall / x.wall);
    }
    std::remove(input.c_str());
    // In tidy format the report is named largest_sbe41.tidy.csv.
    std::remove((folder + "/largest_sbe41.tidy.csv").c_str());
    rmdir(folder.c_str());
    char note[128];
    std::snprintf(note, sizeof note, "%.2f ms against %.2f ms; rounds' quartiles %.2fx-%.2fx",
                  median(b) * 1e3, median(a) * 1e3, quantile(ratios, 0.25), quantile(ratios, 0.75));
    printRatio("xelo-decode tidy report with --derive vs without, whole process on disk",
               median(b) / median(a), "<= 1.5x", note);
}

} // namespace

// The --metadata file's JSON: 1,000,000 keys read into attributes (each name
// checked against those before it), against the goal of 2 s. Median of three
// parses, wall time.
void printMetadataParse() {
    // Even keys hold numbers and odd keys hold strings: key0 is 0 and key1 is "text of 1".
    constexpr int kKeys = 1000000;
    std::string json = "{";
    for (int i = 0; i < kKeys; ++i)
        json += (i ? ",\n\"key" : "\n\"key") + std::to_string(i) +
                "\": " + (i % 2 ? "\"text of " + std::to_string(i) + "\"" : std::to_string(i));
    json += "\n}\n";
    std::vector<double> seconds;
    for (int round = 0; round < 3; ++round) {
        std::vector<xelo::NcAttribute> attributes;
        std::string error;
        const auto start = std::chrono::steady_clock::now();
        // Only the parse itself is timed. It must succeed and give exactly one attribute per key;
        // otherwise the message is printed and nothing else.
        const bool parsed = xelo::parseMetadataJson(json, attributes, error);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (!parsed || attributes.size() != kKeys) {
            std::printf("--metadata: 1,000,000 keys not read: %s\n", error.c_str());
            return;
        }
        seconds.push_back(took.count());
    }
    const double took = median(seconds);
    char note[128];
    std::snprintf(note, sizeof note, "%.3f s for %.1f MB of JSON (median of 3)", took,
                  static_cast<double>(json.size()) / 1e6);
    // took / 2 at or below 1 means the parse stayed within 2 s.
    printRatio("--metadata JSON of 1,000,000 keys vs 2 s", took / 2.0, "<= 1x", note);
}

int main(int argc, char** argv) {
    // RTLD_NOW resolves every symbol at load, so a library with missing symbols fails here rather
    // than during a benchmark.
    void* library = dlopen(XELO_BIN_DIR "/XELOLibrary_2_0.so", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "cannot load %s\n", XELO_BIN_DIR "/XELOLibrary_2_0.so");
        return 1;
    }
    // Benchmarks must be registered before RunSpecifiedBenchmarks, and `all` must stay alive while
    // they run.
    const std::vector<Family> all = families(library);
    registerFamilies(all);
    benchmark::Initialize(&argc, argv);
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();
    // /dev/shm is memory-backed, which keeps disk flush time out of the comparison.
    const WholeFile whole = compareWholeFile(largestSbe41File(), "/dev/shm/xelo-bench-XXXXXX");
    // The report written to disk beside the build, its sync included (the
    // snprintf program does not sync).
    const WholeFile onDisk =
        compareWholeFile(largestSbe41File(), XELO_BIN_DIR "/../xelo-bench-XXXXXX");
    const StartUp startUp = compareStartUp();
    printTable(all, collector.bytesPerSecond, whole);
    std::printf("the same on disk (%s, with its sync): xelo-decode %.2f ms, snprintf program "
                "%.2f ms\n",
                onDisk.folder.c_str(), onDisk.ours.wall * 1e3, onDisk.baseline.wall * 1e3);
    if (startUp.floor > 0)
        std::printf("start-up: /bin/true %.3f ms, xelo-decode --version %.3f ms (medians of "
                    "alternated runs)\n",
                    startUp.floor * 1e3, startUp.version * 1e3);
    printWholeFileRatio("in memory", whole, "-");
    printWholeFileRatio("on disk", onDisk, ">= 5x");
    if (startUp.floor > 0) {
        char note[128];
        std::snprintf(note, sizeof note, "%.3f ms against %.3f ms; rounds' quartiles %.2fx-%.2fx",
                      startUp.version * 1e3, startUp.floor * 1e3, startUp.lowRatio,
                      startUp.highRatio);
        printRatio("xelo-decode --version vs /bin/true", startUp.version / startUp.floor, "<= 1.5x",
                   note);
    }
    // The in-process tidy cost runs only when the SBE41 family has a decoder.
    for (const Family& family : all)
        if (family.tag == "sbe41." && family.decode) printTidyQualityCost(family.decode);
    printTidyDeriveProcessCost(largestSbe41File());
    printMetadataParse();
    // The exit status is 0 only when both whole-file comparisons completed with identical reports;
    // a failed run leaves sameReport false.
    return whole.sameReport && onDisk.sameReport ? 0 : 1;
}
