/*
 * Decodes every job and merges their samples into combined reports, either in this process or
 * spread over forked worker processes. Each worker sends one record per job through its pipe,
 * carrying the job's printed lines and its encoded assembled file. The parent polls all pipes,
 * rebuilds those records into per-job results, and then decodes itself the jobs of any worker it
 * could not start. The assembly is then put in job order and the combined reports are written.
 * Each file's lines print in job order, followed by the report paths and the left-out notes.
 */
#include "cli/combine.h"

#include "core/carried_phase.h"
#include "core/run_signals.h"
#include "core/temporary_files.h"
#include "floats/float_assembly.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#if !defined(_WIN32)
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif
#endif

namespace xelo {
namespace {

// Standard output is flushed before the error text is written, so the two streams show each file's
// lines in order.
void print(const FileResult& result) {
    if (!result.out.empty()) {
        std::fwrite(result.out.data(), 1, result.out.size(), stdout);
        std::fflush(stdout);
    }
    if (!result.err.empty()) std::fwrite(result.err.data(), 1, result.err.size(), stderr);
}

// Decodes job `index` into `assembly` and answers its lines.
FileResult decodeInto(ProgramState& state, const std::vector<Job>& jobs,
                      const BatchSettings& settings, std::size_t index, FloatAssembly& assembly) {
    DecodeOutcome outcome;
    // A job with a refusal is never decoded; its default outcome is described instead.
    if (jobs[index].refusal.empty()) {
        DecodeRequest request;
        request.fileName = jobs[index].path.c_str();
        request.interactive = 0;
        request.sensor = settings.sensor;
        request.assembly = &assembly;
        request.job = index;
        outcome = DecodeDataFile(state, request);
    }
    return describeOutcome(jobs[index], outcome, settings);
}

#if !defined(_WIN32)

// A worker's answer per job travels through its pipe as one record: the
// job (8 bytes), whether it was decoded (1), the lengths of its two texts
// and of its assembled file (8 each, 0: none), then those bytes. The pipe
// is read by the process that forked the worker: the same program on the
// same machine, so the numbers are in this machine's order.
constexpr std::size_t kHeaderSize = 8 + 1 + 8 + 8 + 8;

// Appends the value's 8 raw bytes in host order, matching getNumber on the reading side.
void putNumber(std::string& into, std::uint64_t value) {
    into.append(reinterpret_cast<const char*>(&value), sizeof value);
}
// The caller must ensure 8 bytes remain at `at`; the record loop checks this against kHeaderSize
// first.
std::uint64_t getNumber(std::string_view from, std::size_t at) {
    std::uint64_t value = 0;
    std::memcpy(&value, from.data() + at, sizeof value);
    return value;
}

// Loops over short writes and retries on EINTR; a zero or failed write answers false.
bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Set by the parent just before forking, so a child can tell whether the process that forked it is
// still its parent.
pid_t gParent = 0;

[[noreturn]] void workerMain(ProgramState& state, const std::vector<Job>& jobs,
                             const BatchSettings& settings, const std::vector<std::size_t>& list,
                             int fd) {
    setWorkerProcesses(nullptr, 0);
    SignalsHeld::releaseAfterFork();
#if defined(__linux__)
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
#endif
    // The parent died before the death signal was armed: nothing would read this worker's records,
    // so it quits.
    if (::getppid() != gParent) ::_exit(1);
    // This worker's files stay in its memory only until they are sent.
    FloatAssembly assembly(false);
    std::string record;
    bool delivered = true;
    for (const std::size_t job : list) {
        // The assembly is cleared after every job, so files()[0] is this job's file alone; an
        // empty string means it produced none.
        const FileResult result = decodeInto(state, jobs, settings, job, assembly);
        const std::string file =
            assembly.files().empty() ? std::string() : FloatAssembly::encode(assembly.files()[0]);
        assembly.clear();
        record.clear();
        // The layout is job at 0, flag at 8, lengths at 9, 17 and 25, then the texts. For example,
        // 10 bytes of output, no error text and no file give a 33 + 10 = 43-byte record.
        putNumber(record, job);
        record += result.ok ? '\1' : '\0';
        putNumber(record, result.out.size());
        putNumber(record, result.err.size());
        putNumber(record, file.size());
        record += result.out;
        record += result.err;
        record += file;
        // A failed write ends the worker; the parent then marks each job it did not answer as not
        // decoded.
        if (!writeAll(fd, record)) {
            delivered = false;
            break;
        }
    }
    ::close(fd);
    ::_exit(delivered ? 0 : 1);
}

// fd becomes -1 once its pipe is closed; received holds the bytes of a record not yet complete.
struct Worker {
    pid_t pid = -1;
    int fd = -1;
    std::vector<std::size_t> list;
    std::string received;
};

// Decodes the jobs in up to `count` worker processes, each file's samples
// sent back into `assembly`; false (nothing decoded) when fewer than two
// workers can be used. Each job's lines land in `results`.
bool decodeInWorkers(ProgramState& state, const std::vector<Job>& jobs,
                     const BatchSettings& settings, std::size_t count, FloatAssembly& assembly,
                     std::vector<std::optional<FileResult>>& results) {
    // A run is never split across workers, so the worker count is capped at the number of runs;
    // with one run there is nothing to share out.
    const std::vector<std::vector<std::size_t>> runs = jobRuns(state, jobs, settings);
    count = std::min(count, runs.size());
    if (count <= 1) return false;
    std::vector<Worker> workers(count);
    // Runs are dealt round-robin: with 5 runs and 2 workers, worker 0 gets runs 0, 2 and 4, and
    // worker 1 gets runs 1 and 3. Each list is then sorted ascending.
    for (std::size_t r = 0; r < runs.size(); ++r)
        for (const std::size_t job : runs[r])
            workers[r % count].list.push_back(job);
    for (Worker& worker : workers)
        std::sort(worker.list.begin(), worker.list.end());

    // Flushed before forking, so no buffered output is copied into a child.
    std::fflush(stdout);
    std::fflush(stderr);
    gParent = ::getpid();
    std::vector<long> pids;
    std::size_t started = 0;
    for (; started < count; ++started) {
        int fds[2];
        // If a pipe cannot be made, no more workers are started; their jobs fall to this process.
        if (::pipe2(fds, O_CLOEXEC) != 0) break;
        const SignalsHeld held;
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            // The child keeps only its own write end, not the read ends of earlier workers.
            for (std::size_t w = 0; w < started; ++w)
                ::close(workers[w].fd);
            workerMain(state, jobs, settings, workers[started].list, fds[1]);
        }
        ::close(fds[1]);
        if (pid < 0) {
            ::close(fds[0]);
            break;
        }
        workers[started].pid = pid;
        workers[started].fd = fds[0];
        pids.push_back(pid);
        setWorkerProcesses(pids.data(), pids.size());
    }
    // The jobs of workers that could not be started are decoded here.
    std::vector<std::size_t> here;
    // These jobs are decoded here only after all workers have finished.
    for (std::size_t w = started; w < count; ++w)
        here.insert(here.end(), workers[w].list.begin(), workers[w].list.end());
    workers.resize(started);
    // With no worker started, answering false leaves every job for the caller to decode in this
    // process.
    if (workers.empty()) return false;

    std::vector<pollfd> polls;
    std::vector<char> buffer(1 << 16);
    bool damaged = false;
    while (true) {
        polls.clear();
        for (const Worker& worker : workers)
            if (worker.fd >= 0) polls.push_back({worker.fd, POLLIN, 0});
        if (polls.empty()) break;
        // Waits without a timeout; any error other than EINTR abandons the loop.
        if (::poll(polls.data(), polls.size(), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (Worker& worker : workers) {
            if (worker.fd < 0) continue;
            const auto it = std::find_if(polls.begin(), polls.end(),
                                         [&](const pollfd& p) { return p.fd == worker.fd; });
            if (it == polls.end() || it->revents == 0) continue;
            const ssize_t n = ::read(worker.fd, buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR) continue;
            if (n > 0) {
                worker.received.append(buffer.data(), static_cast<std::size_t>(n));
                std::size_t at = 0;
                const std::string_view bytes = worker.received;
                // Parses as many whole records as have arrived; a partial one stays in received.
                while (bytes.size() - at >= kHeaderSize) {
                    const std::uint64_t job = getNumber(bytes, at);
                    const std::uint64_t out = getNumber(bytes, at + 9);
                    const std::uint64_t err = getNumber(bytes, at + 17);
                    const std::uint64_t file = getNumber(bytes, at + 25);
                    // Stops until the header's three lengths are fully present.
                    if (bytes.size() - at - kHeaderSize < out + err + file) break;
                    std::size_t from = at + kHeaderSize;
                    // An out-of-range job index is skipped, but its bytes are still consumed.
                    if (job < jobs.size()) {
                        FileResult result;
                        result.ok = bytes[at + 8] != 0;
                        result.out = bytes.substr(from, out);
                        result.err = bytes.substr(from + out, err);
                        // Any encoded file that cannot be added marks the whole batch as damaged.
                        if (file != 0 && !assembly.addEncoded(bytes.substr(from + out + err, file)))
                            damaged = true;
                        results[job] = std::move(result);
                    }
                    at = from + out + err + file;
                }
                // Drops the consumed records; the rest waits for the next read.
                worker.received.erase(0, at);
                continue;
            }
            // The worker is done, or gone: the jobs it did not answer fail.
            ::close(worker.fd);
            worker.fd = -1;
            int status = 0;
            // The worker is reaped, and its status says why it stopped.
            while (::waitpid(worker.pid, &status, 0) < 0 && errno == EINTR) {
            }
            worker.pid = -1;
            for (const std::size_t job : worker.list) {
                // Jobs the worker already answered keep their results.
                if (results[job]) continue;
                FileResult lost;
                if (!settings.quiet)
                    lost.err =
                        (settings.prefix ? shownPath(jobs[job].path) + ": " : std::string()) +
                        "Not decoded: " + stopReason(status) + "\n";
                results[job] = std::move(lost);
            }
        }
    }
    setWorkerProcesses(nullptr, 0);
    // The damaged file cannot be tied to one job, so every successful result is failed.
    if (damaged)
        for (auto& result : results)
            if (result && result->ok) {
                // Never seen: a worker of this same program wrote the record.
                result->ok = false;
                result->err += "Not combined: its samples came back damaged from its decoding "
                               "process\n";
            }
    for (const std::size_t job : here)
        results[job] = decodeInto(state, jobs, settings, job, assembly);
    return true;
}

#endif

} // namespace

int runCombined(ProgramState& state, const std::vector<Job>& jobs, const BatchSettings& settings,
                CombineMode mode) {
    // The samples go to a temporary file as they come: the memory of the run
    // does not grow with the files it combines.
    FloatAssembly assembly(true);
    std::vector<std::optional<FileResult>> decoded(jobs.size());
    bool inWorkers = false;
#if !defined(_WIN32)
    // No more workers than jobs; below two the loop below decodes everything here.
    const std::size_t workers = std::min<std::size_t>(settings.jobs, jobs.size());
    if (workers > 1) inWorkers = decodeInWorkers(state, jobs, settings, workers, assembly, decoded);
#endif
    if (!inWorkers)
        for (std::size_t i = 0; i < jobs.size(); ++i)
            decoded[i] = decodeInto(state, jobs, settings, i, assembly);
    // The files in the order one process decoding them all would have them.
    assembly.orderByJob();
    std::vector<FileResult> results;
    results.reserve(jobs.size());
    // A job with no result prints nothing and counts as failed.
    for (auto& result : decoded)
        results.push_back(result ? std::move(*result) : FileResult{});

    const CombinedOutcome combined = writeCombinedReports(state, assembly, mode);
    // Files the combination refused lose their success, and get the reason as a line unless quiet.
    for (const auto& [job, reason] : combined.refused) {
        results[job].ok = false;
        if (!settings.quiet)
            results[job].err +=
                (settings.prefix ? shownPath(jobs[job].path) + ": " : std::string()) + reason +
                "\n";
    }
    bool allWritten = true;
    // A report that failed to write fails the run and every job it covers.
    for (const CombinedReport& report : combined.reports) {
        if (!report.error.empty()) allWritten = false;
        // A file whose dataset is not written has no report.
        for (const std::size_t job : report.jobs)
            if (!report.error.empty()) results[job].ok = false;
    }
    // Every file's lines come first, in job order; the report and left-out lines follow.
    for (const FileResult& result : results) {
        print(result);
        allWritten = allWritten && result.ok;
    }
    if (!settings.quiet) {
        FileResult lines;
        for (const CombinedReport& report : combined.reports) {
            if (report.error.empty())
                lines.out += "Report: " + shownPath(report.path) + "\n";
            else
                lines.err += report.error + "\n";
        }
        for (const std::string& note : combined.leftOut)
            lines.out += "Left out: " + note + "\n";
        print(lines);
    }
    // 0 only when every file succeeded and every combined report was written.
    return allWritten ? 0 : 1;
}

} // namespace xelo
