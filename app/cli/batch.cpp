#include "cli/batch.h"

#include "cli/advice.h"
#include "core/report_batch.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <string_view>
#include <thread>
#include <utility>

#if !defined(_WIN32)
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace xelo {
namespace {

// Each line of `text` (lines end in CR LF, as the window shows them) as a
// terminal line of its own, after `prefix`.
void appendLines(std::string& into, const std::string& prefix, std::string_view text) {
    while (true) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r')) line.remove_suffix(1);
        into += prefix;
        into += line;
        into += '\n';
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
}

void print(const FileResult& result) {
    if (!result.out.empty()) {
        std::fwrite(result.out.data(), 1, result.out.size(), stdout);
        std::fflush(stdout); // before any later error line of the next file
    }
    if (!result.err.empty()) std::fwrite(result.err.data(), 1, result.err.size(), stderr);
}

} // namespace

FileResult describeOutcome(const Job& job, const DecodeOutcome& outcome,
                           const BatchSettings& settings) {
    FileResult result;
    result.ok = job.refusal.empty() && outcome.reportWritten;
    if (settings.quiet) return result;
    const std::string prefix = settings.prefix ? job.path + ": " : std::string();
    if (!job.refusal.empty()) {
        appendLines(result.err, prefix, job.refusal);
        return result;
    }
    std::string text = outcome.message;
    if (!outcome.detail.empty()) text += ": " + outcome.detail;
    text += outcomeAdvice(outcome, settings.outputFolderGiven);
    appendLines(outcome.kind == MessageKind::Error ? result.err : result.out, prefix, text);
    for (const std::string& report : outcome.reports)
        result.out += prefix + "Report: " + report + "\n";
    return result;
}

void decodeJobs(ProgramState& state, const std::vector<Job>& jobs, const BatchSettings& settings,
                std::size_t first, std::size_t step, const ResultSink& sink) {
    ReportBatch batch(*state.fileSystem);
    // A decode waits with its reports, one per format, in the batch's order.
    struct Waiting {
        std::size_t job;
        DecodeOutcome outcome;
    };
    std::vector<Waiting> waiting;
    auto commit = [&] {
        const std::vector<FileError> written = batch.commit();
        std::size_t slot = 0;
        for (Waiting& w : waiting) {
            const std::vector<std::string> reports = w.outcome.reports;
            for (const std::string& target : reports) {
                const FileError& result = written[slot++];
                if (result.code != 0 && w.outcome.reportWritten)
                    setWriteFailure(w.outcome, target, result);
            }
            sink(w.job, describeOutcome(jobs[w.job], w.outcome, settings));
        }
        waiting.clear();
    };
    for (std::size_t i = first; i < jobs.size(); i += step) {
        DecodeOutcome outcome;
        if (jobs[i].refusal.empty()) {
            DecodeRequest request;
            request.fileName = jobs[i].path.c_str();
            request.interactive = 0;
            request.sensor = settings.sensor;
            request.batch = &batch;
            outcome = DecodeDataFile(state, request);
        }
        waiting.push_back({i, std::move(outcome)});
        if (batch.full()) commit();
    }
    commit();
}

unsigned processorCount() {
#if defined(__linux__)
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
#endif
    return std::max(1u, std::thread::hardware_concurrency());
}

#if !defined(_WIN32)
namespace {

// A worker's results travel through its pipe as records: the job's index
// (8 bytes), the outcome (1 byte), the lengths of the two texts (4 bytes
// each, little-endian) and the texts.
constexpr std::size_t kHeaderSize = 17;

void putLittleEndian(std::string& into, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        into += static_cast<char>((value >> (8 * i)) & 0xFF);
}
std::uint64_t getLittleEndian(std::string_view from, std::size_t at, int bytes) {
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= static_cast<std::uint64_t>(static_cast<unsigned char>(from[at + i])) << (8 * i);
    return value;
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

[[noreturn]] void workerMain(ProgramState& state, const std::vector<Job>& jobs,
                             const BatchSettings& settings, std::size_t first, std::size_t step,
                             int fd) {
    bool delivered = true;
    std::string record;
    decodeJobs(state, jobs, settings, first, step, [&](std::size_t job, const FileResult& result) {
        record.clear();
        putLittleEndian(record, job, 8);
        putLittleEndian(record, result.ok ? 1 : 0, 1);
        putLittleEndian(record, result.out.size(), 4);
        putLittleEndian(record, result.err.size(), 4);
        record += result.out;
        record += result.err;
        delivered = delivered && writeAll(fd, record);
    });
    ::close(fd);
    // _exit: the parent's buffers and static objects are the parent's.
    ::_exit(delivered ? 0 : 1);
}

struct Worker {
    pid_t pid = -1;
    int fd = -1;
    std::string received;
    std::deque<std::pair<std::size_t, FileResult>> results;
    std::size_t next; // the next job it owes
};

// Moves the complete records of `worker.received` to its results.
void takeRecords(Worker& worker, std::size_t step) {
    std::size_t at = 0;
    const std::string_view bytes = worker.received;
    while (bytes.size() - at >= kHeaderSize) {
        const std::size_t outSize = getLittleEndian(bytes, at + 9, 4);
        const std::size_t errSize = getLittleEndian(bytes, at + 13, 4);
        if (bytes.size() - at - kHeaderSize < outSize + errSize) break;
        FileResult result;
        result.ok = bytes[at + 8] != 0;
        result.out = bytes.substr(at + kHeaderSize, outSize);
        result.err = bytes.substr(at + kHeaderSize + outSize, errSize);
        worker.results.emplace_back(getLittleEndian(bytes, at, 8), std::move(result));
        worker.next += step;
        at += kHeaderSize + outSize + errSize;
    }
    worker.received.erase(0, at);
}

// The jobs a worker still owed when it stopped (or could not start): each
// fails, saying why.
void answerLostJobs(Worker& worker, const std::vector<Job>& jobs, const BatchSettings& settings,
                    std::size_t step, const std::string& why) {
    for (; worker.next < jobs.size(); worker.next += step) {
        FileResult result;
        if (!settings.quiet)
            result.err = (settings.prefix ? jobs[worker.next].path + ": " : std::string()) +
                         "Not decoded: " + why + "\n";
        worker.results.emplace_back(worker.next, std::move(result));
    }
}

std::string stopReason(int status) {
    if (WIFSIGNALED(status))
        return "its decoding process was stopped by signal " + std::to_string(WTERMSIG(status)) +
               " (" + strsignal(WTERMSIG(status)) + ")";
    return "its decoding process stopped before it decoded this file";
}

int runInWorkers(ProgramState& state, const std::vector<Job>& jobs, const BatchSettings& settings,
                 std::size_t count) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::vector<Worker> workers(count);
    for (std::size_t w = 0; w < count; ++w) {
        workers[w].next = w;
        int fds[2];
        pid_t pid = -1;
        int error = errno;
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            error = errno;
        } else {
            pid = ::fork();
            error = errno;
            if (pid == 0) {
                ::close(fds[0]);
                for (std::size_t k = 0; k < w; ++k)
                    if (workers[k].fd >= 0) ::close(workers[k].fd);
                workerMain(state, jobs, settings, w, count, fds[1]);
            }
            ::close(fds[1]);
            if (pid < 0) ::close(fds[0]);
        }
        if (pid < 0) {
            answerLostJobs(workers[w], jobs, settings, count,
                           std::string("no decoding process could be started: ") +
                               std::strerror(error));
            continue;
        }
        workers[w].pid = pid;
        workers[w].fd = fds[0];
    }

    bool allWritten = true;
    std::size_t printed = 0;
    std::vector<pollfd> polls;
    char buffer[65536];
    while (printed < jobs.size()) {
        // Print every result that is next in job order.
        for (Worker* owner = &workers[printed % count];
             !owner->results.empty() && owner->results.front().first == printed;
             owner = &workers[printed % count]) {
            print(owner->results.front().second);
            allWritten = allWritten && owner->results.front().second.ok;
            owner->results.pop_front();
            if (++printed == jobs.size()) break;
        }
        if (printed == jobs.size()) break;

        polls.clear();
        for (const Worker& worker : workers)
            if (worker.fd >= 0) polls.push_back({worker.fd, POLLIN, 0});
        if (::poll(polls.data(), polls.size(), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (Worker& worker : workers) {
            if (worker.fd < 0) continue;
            const auto it = std::find_if(polls.begin(), polls.end(),
                                         [&](const pollfd& p) { return p.fd == worker.fd; });
            if (it == polls.end() || it->revents == 0) continue;
            const ssize_t n = ::read(worker.fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n > 0) {
                worker.received.append(buffer, static_cast<std::size_t>(n));
                takeRecords(worker, count);
                continue;
            }
            // The worker is done, or gone.
            ::close(worker.fd);
            worker.fd = -1;
            int status = 0;
            while (::waitpid(worker.pid, &status, 0) < 0 && errno == EINTR) {
            }
            worker.pid = -1;
            answerLostJobs(worker, jobs, settings, count, stopReason(status));
        }
    }
    for (Worker& worker : workers) {
        if (worker.fd >= 0) ::close(worker.fd);
        int status = 0;
        if (worker.pid > 0)
            while (::waitpid(worker.pid, &status, 0) < 0 && errno == EINTR) {
            }
    }
    return allWritten ? 0 : 1;
}

} // namespace
#endif

int runBatch(ProgramState& state, const std::vector<Job>& jobs, const BatchSettings& settings) {
#if !defined(_WIN32)
    const std::size_t workers = std::min<std::size_t>(settings.jobs, jobs.size());
    if (workers > 1) return runInWorkers(state, jobs, settings, workers);
#endif
    bool allWritten = true;
    decodeJobs(state, jobs, settings, 0, 1, [&](std::size_t, const FileResult& result) {
        print(result);
        allWritten = allWritten && result.ok;
    });
    return allWritten ? 0 : 1;
}

} // namespace xelo
