#include "cli/batch.h"

#include "cli/advice.h"
#include "core/carried_phase.h"
#include "core/paths.h"
#include "core/platform_files.h"
#include "core/report_batch.h"
#include "core/run_signals.h"
#include "core/temporary_files.h"
#include "writers/quoted_name.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <deque>
#include <optional>
#include <span>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>

#if !defined(_WIN32)
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif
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

int gStandardOutputError = 0;

void print(const FileResult& result) {
    if (!result.out.empty()) {
        errno = 0;
        const bool written =
            std::fwrite(result.out.data(), 1, result.out.size(), stdout) == result.out.size();
        // Flushed before any later error line of the next file.
        if ((std::fflush(stdout) != 0 || !written) && gStandardOutputError == 0)
            gStandardOutputError = errno != 0 ? errno : EIO;
    }
    if (!result.err.empty()) std::fwrite(result.err.data(), 1, result.err.size(), stderr);
}

} // namespace

int standardOutputError() {
    return gStandardOutputError;
}
void noteStandardOutputError(int error) {
    if (gStandardOutputError == 0) gStandardOutputError = error != 0 ? error : EIO;
}

std::string shownPath(const std::string& path) {
    return hasControlByte(path) ? escapedName(path) : path;
}

FileResult describeOutcome(const Job& job, const DecodeOutcome& outcome,
                           const BatchSettings& settings) {
    FileResult result;
    result.ok = (job.refusal.empty() && outcome.reportWritten) || job.duplicate;
    if (settings.quiet) return result;
    const std::string prefix = settings.prefix ? shownPath(job.path) + ": " : std::string();
    if (!job.refusal.empty()) {
        appendLines(result.err, prefix, job.refusal);
        return result;
    }
    std::string text = outcome.message;
    if (!outcome.detail.empty()) text += ": " + outcome.detail;
    text += outcomeAdvice(outcome, settings.outputFolderGiven);
    appendLines(outcome.kind == MessageKind::Error ? result.err : result.out, prefix, text);
    for (const std::string& report : outcome.reports)
        result.out += prefix + "Report: " + shownPath(report) + "\n";
    return result;
}

void decodeJobs(ProgramState& state, const std::vector<Job>& jobs, const BatchSettings& settings,
                std::size_t first, std::size_t step, const ResultSink& sink) {
    std::vector<std::size_t> order;
    for (std::size_t i = first; i < jobs.size(); i += step)
        order.push_back(i);
    decodeJobs(state, jobs, settings, order, sink);
}

namespace {

// Passes a batch's replacements on as the notices of the jobs they belong to.
class NoticeWatcher final : public ReplacementWatcher {
  public:
    NoticeWatcher(const CommitNotices& notices, const std::vector<Job>& jobs,
                  const BatchSettings& settings)
        : notices_(notices), jobs_(jobs), settings_(settings) {}
    // The job and outcome of each group of the coming commit, in order.
    std::vector<std::pair<std::size_t, const DecodeOutcome*>> groups;

    void replacing(std::size_t group,
                   std::span<const std::unique_ptr<OutputFile>> reports) override {
        if (group >= groups.size() || !notices_.replacing) return;
        const auto [job, outcome] = groups[group];
        std::vector<std::string> temporaries;
        for (const auto& report : reports)
            temporaries.push_back(report->temporaryPath());
        notices_.replacing(job, describeOutcome(jobs_[job], *outcome, settings_), temporaries);
    }
    void replaced(std::size_t group, bool replaced) override {
        if (group < groups.size() && notices_.replaced)
            notices_.replaced(groups[group].first, replaced);
    }

  private:
    const CommitNotices& notices_;
    const std::vector<Job>& jobs_;
    const BatchSettings& settings_;
};

} // namespace

void decodeJobs(ProgramState& state, const std::vector<Job>& jobs, const BatchSettings& settings,
                std::span<const std::size_t> order, const ResultSink& sink,
                const CommitNotices* notices) {
    ReportBatch batch(*state.fileSystem);
    batch.commitOnlyWhile(settings.mayCommit);
    // A decode waits with its reports, one per format, in the batch's order.
    struct Waiting {
        std::size_t job;
        DecodeOutcome outcome;
    };
    std::vector<Waiting> waiting;
    std::optional<NoticeWatcher> watcher;
    if (notices) {
        watcher.emplace(*notices, jobs, settings);
        batch.watchReplacements(&*watcher);
    }
    auto commit = [&] {
        if (watcher) {
            // The files whose reports wait in the batch, one group each.
            watcher->groups.clear();
            for (const Waiting& w : waiting)
                if (w.outcome.reportWritten && !w.outcome.reports.empty())
                    watcher->groups.emplace_back(w.job, &w.outcome);
        }
        const std::vector<FileError> written = batch.commit();
        std::size_t slot = 0;
        for (Waiting& w : waiting) {
            const std::size_t count = w.outcome.reports.size();
            if (w.outcome.reportWritten)
                settleReports(w.outcome, std::span(written).subspan(slot, count));
            slot += count;
            sink(w.job, describeOutcome(jobs[w.job], w.outcome, settings));
        }
        waiting.clear();
    };
    for (const std::size_t i : order) {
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
// (8 bytes), the kind of record (1 byte), whether a report was written (1
// byte), the lengths of the three texts (4 bytes each, little-endian) and
// the texts: the lines for standard output and standard error, and the
// temporary files of a file whose reports are replacing their targets
// (each name ends in a NUL byte).
enum RecordKind : unsigned char {
    kResult,    // the file's result: its reports are on disk, or failed
    kReplacing, // its reports are about to replace their targets
    kReplaced,  // they did
    kNotReplaced,
};
constexpr std::size_t kHeaderSize = 22;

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

// The parent that started this worker; a worker never commits a report
// once its parent is gone.
pid_t gParent = 0;
bool parentStillThere() {
    return ::getppid() == gParent;
}

// Reads the worker's jobs (8 bytes each) from `fd` until the parent closes it.
bool readJobList(int fd, std::vector<std::size_t>& list) {
    std::string bytes;
    char buffer[4096];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    if (bytes.size() % 8 != 0) return false;
    for (std::size_t at = 0; at < bytes.size(); at += 8)
        list.push_back(getLittleEndian(bytes, at, 8));
    return true;
}

[[noreturn]] void workerMain(ProgramState& state, const std::vector<Job>& jobs,
                             BatchSettings settings, int commands, int fd) {
    setWorkerProcesses(nullptr, 0);
    SignalsHeld::releaseAfterFork();
#if defined(__linux__)
    // Dies with its parent; a parent gone before this line is seen below.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
#endif
    if (!parentStillThere()) ::_exit(1);
    std::vector<std::size_t> list;
    if (!readJobList(commands, list)) ::_exit(1);
    ::close(commands);
    settings.mayCommit = parentStillThere;
    bool delivered = true;
    std::string record;
    auto send = [&](std::size_t job, RecordKind kind, const FileResult& result,
                    std::string_view temporaries) {
        record.clear();
        putLittleEndian(record, job, 8);
        putLittleEndian(record, kind, 1);
        putLittleEndian(record, result.ok ? 1 : 0, 1);
        putLittleEndian(record, result.out.size(), 4);
        putLittleEndian(record, result.err.size(), 4);
        putLittleEndian(record, temporaries.size(), 4);
        record += result.out;
        record += result.err;
        record += temporaries;
        delivered = delivered && writeAll(fd, record);
    };
    // Should this process die during a commit, the parent still knows which
    // reports it replaced.
    CommitNotices notices;
    std::string names;
    notices.replacing = [&](std::size_t job, const FileResult& result,
                            std::span<const std::string> temporaries) {
        names.clear();
        for (const std::string& name : temporaries)
            names.append(name).push_back('\0');
        send(job, kReplacing, result, names);
    };
    notices.replaced = [&](std::size_t job, bool replaced) {
        send(job, replaced ? kReplaced : kNotReplaced, {}, {});
    };
    decodeJobs(
        state, jobs, settings, list,
        [&](std::size_t job, const FileResult& result) { send(job, kResult, result, {}); },
        &notices);
    ::close(fd);
    // _exit: the parent's buffers and static objects are the parent's.
    ::_exit(delivered ? 0 : 1);
}

// A file whose reports a worker was replacing when last heard of.
struct Committing {
    FileResult result; // what it prints once its reports are on disk
    std::vector<std::string> temporaries;
    RecordKind state = kReplacing;
};

struct Worker {
    pid_t pid = -1;
    int fd = -1;       // its results
    int commands = -1; // its list of jobs
    std::string received;
    std::deque<std::pair<std::size_t, FileResult>> results;
    std::vector<std::size_t> list; // its jobs, in order
    std::size_t answered = 0;      // how many of them have a result
    std::unordered_map<std::size_t, Committing> committing;
};

// Moves the complete records of `worker.received` to its results.
void takeRecords(Worker& worker) {
    std::size_t at = 0;
    const std::string_view bytes = worker.received;
    while (bytes.size() - at >= kHeaderSize) {
        const std::size_t outSize = getLittleEndian(bytes, at + 10, 4);
        const std::size_t errSize = getLittleEndian(bytes, at + 14, 4);
        const std::size_t namesSize = getLittleEndian(bytes, at + 18, 4);
        if (bytes.size() - at - kHeaderSize < outSize + errSize + namesSize) break;
        const std::size_t job = getLittleEndian(bytes, at, 8);
        const auto kind = static_cast<RecordKind>(bytes[at + 8]);
        FileResult result;
        result.ok = bytes[at + 9] != 0;
        result.out = bytes.substr(at + kHeaderSize, outSize);
        result.err = bytes.substr(at + kHeaderSize + outSize, errSize);
        if (kind == kResult) {
            worker.committing.erase(job);
            worker.results.emplace_back(job, std::move(result));
            ++worker.answered;
        } else if (kind == kReplacing) {
            Committing& file = worker.committing[job];
            file.result = std::move(result);
            file.temporaries.clear();
            std::string_view names = bytes.substr(at + kHeaderSize + outSize + errSize, namesSize);
            while (!names.empty()) {
                const std::size_t end = names.find('\0');
                file.temporaries.emplace_back(names.substr(0, end));
                if (end == std::string_view::npos) break;
                names.remove_prefix(end + 1);
            }
        } else if (const auto it = worker.committing.find(job); it != worker.committing.end()) {
            it->second.state = kind;
        }
        at += kHeaderSize + outSize + errSize + namesSize;
    }
    worker.received.erase(0, at);
}

// What a file whose worker died during its commit prints: its own result
// when its reports replaced their targets (the worker said so, or none of
// its temporary files is left), else null.
const FileResult* committedResult(const Worker& worker, std::size_t job) {
    const auto it = worker.committing.find(job);
    if (it == worker.committing.end() || it->second.state == kNotReplaced) return nullptr;
    if (it->second.state == kReplaced) return &it->second.result;
    // Killed between its renames and its word: the renames tell.
    for (const std::string& temporary : it->second.temporaries)
        if (pathExists(temporary)) return nullptr;
    return &it->second.result;
}

// The jobs a worker still owed when it stopped: each fails, saying why. The
// temporary files it left in their folders are removed.
void answerLostJobs(ProgramState& state, Worker& worker, pid_t pid, const std::vector<Job>& jobs,
                    const BatchSettings& settings, const std::string& why) {
    std::vector<std::string> folders;
    for (; worker.answered < worker.list.size(); ++worker.answered) {
        const std::size_t job = worker.list[worker.answered];
        if (const FileResult* committed = committedResult(worker, job)) {
            worker.results.emplace_back(job, *committed);
            continue;
        }
        const std::string folder(folderOf(reportNameFor(jobs[job].path, state.outputFolder)));
        if (std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
        FileResult result;
        if (!settings.quiet)
            result.err = (settings.prefix ? shownPath(jobs[job].path) + ": " : std::string()) +
                         "Not decoded: " + why + "\n";
        worker.results.emplace_back(job, std::move(result));
    }
    for (const std::string& folder : folders)
        removeTemporariesOf(folder, pid);
}

} // namespace

std::string stopReason(int status) {
    if (WIFSIGNALED(status))
        return "its decoding process was stopped by signal " + std::to_string(WTERMSIG(status)) +
               " (" + strsignal(WTERMSIG(status)) + ")";
    return "its decoding process stopped before it decoded this file";
}

// Runs of jobs that must be decoded one after another in one process: a
// run starts at a file that sets the library's phase itself.
std::vector<std::vector<std::size_t>> jobRuns(ProgramState& state, const std::vector<Job>& jobs,
                                              const BatchSettings& settings) {
    std::vector<std::vector<std::size_t>> runs;
    PhaseCarry carry(state);
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        if (runs.empty() ||
            (jobs[i].refusal.empty() && carry.startsAfresh(jobs[i].path, settings.sensor)))
            runs.emplace_back();
        runs.back().push_back(i);
    }
    return runs;
}

namespace {

int decodeHere(ProgramState& state, const std::vector<Job>& jobs, const BatchSettings& settings) {
    bool allWritten = true;
    decodeJobs(state, jobs, settings, 0, 1, [&](std::size_t, const FileResult& result) {
        print(result);
        allWritten = allWritten && result.ok;
    });
    return allWritten ? 0 : 1;
}

int runInWorkers(ProgramState& state, const std::vector<Job>& jobs, const BatchSettings& settings,
                 std::size_t count) {
    const std::vector<std::vector<std::size_t>> runs = jobRuns(state, jobs, settings);
    count = std::min(count, runs.size());
    if (count <= 1) return decodeHere(state, jobs, settings);

    std::fflush(stdout);
    std::fflush(stderr);
    std::vector<Worker> workers;
    workers.reserve(count);
    gParent = ::getpid();
    // Workers that cannot be started leave their jobs to those that can.
    for (std::size_t w = 0; w < count; ++w) {
        int fds[2];
        int commands[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) break;
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, commands) != 0) {
            ::close(fds[0]);
            ::close(fds[1]);
            break;
        }
        const SignalsHeld held; // the handler knows every worker started
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            ::close(commands[0]);
            for (const Worker& other : workers) {
                ::close(other.fd);
                ::close(other.commands);
            }
            workerMain(state, jobs, settings, commands[1], fds[1]);
        }
        ::close(fds[1]);
        ::close(commands[1]);
        if (pid < 0) {
            ::close(fds[0]);
            ::close(commands[0]);
            break;
        }
        workers.push_back({});
        workers.back().pid = pid;
        workers.back().fd = fds[0];
        workers.back().commands = commands[0];
        std::vector<long> pids;
        for (const Worker& worker : workers)
            pids.push_back(worker.pid);
        setWorkerProcesses(pids.data(), pids.size());
    }
    if (workers.empty()) return decodeHere(state, jobs, settings);

    // The runs, dealt out in turn; each worker's jobs in job order.
    count = workers.size();
    std::vector<std::size_t> ownerOf(jobs.size());
    for (std::size_t r = 0; r < runs.size(); ++r)
        for (const std::size_t job : runs[r]) {
            workers[r % count].list.push_back(job);
            ownerOf[job] = r % count;
        }
    for (Worker& worker : workers) {
        std::string bytes;
        for (const std::size_t job : worker.list)
            putLittleEndian(bytes, job, 8);
        std::string_view rest = bytes;
        while (!rest.empty()) {
            const ssize_t n = ::send(worker.commands, rest.data(), rest.size(), MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break; // a worker already gone: its jobs are answered below
            rest.remove_prefix(static_cast<std::size_t>(n));
        }
        ::close(worker.commands);
        worker.commands = -1;
    }

    bool allWritten = true;
    std::size_t printed = 0;
    std::vector<pollfd> polls;
    char buffer[65536];
    while (printed < jobs.size()) {
        // Print every result that is next in job order.
        for (Worker* owner = &workers[ownerOf[printed]];
             !owner->results.empty() && owner->results.front().first == printed;) {
            print(owner->results.front().second);
            allWritten = allWritten && owner->results.front().second.ok;
            owner->results.pop_front();
            if (++printed == jobs.size()) break;
            owner = &workers[ownerOf[printed]];
        }
        if (printed == jobs.size()) break;

        polls.clear();
        for (const Worker& worker : workers)
            if (worker.fd >= 0) polls.push_back({worker.fd, POLLIN, 0});
        if (polls.empty()) break;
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
                takeRecords(worker);
                continue;
            }
            // The worker is done, or gone.
            ::close(worker.fd);
            worker.fd = -1;
            int status = 0;
            while (::waitpid(worker.pid, &status, 0) < 0 && errno == EINTR) {
            }
            const pid_t pid = worker.pid;
            worker.pid = -1;
            answerLostJobs(state, worker, pid, jobs, settings, stopReason(status));
        }
    }
    for (Worker& worker : workers) {
        if (worker.fd >= 0) ::close(worker.fd);
        int status = 0;
        if (worker.pid > 0)
            while (::waitpid(worker.pid, &status, 0) < 0 && errno == EINTR) {
            }
    }
    setWorkerProcesses(nullptr, 0);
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
