/*
 * Lets a run stop on a signal without leaving temporaries or workers behind. setWorkerProcesses
 * copies worker ids into a fixed static table and records which process filled it, and
 * handleStoppingSignals installs onStop for the stopping signals. On POSIX, onStop removes the
 * remembered temporaries, and in the recording process it signals and reaps the listed workers. It
 * then re-raises the signal under its default action. On Windows it removes the temporaries and
 * re-raises.
 */
#include "core/run_signals.h"

#include "core/temporary_files.h"

#include <csignal>

#if !defined(_WIN32)
#include <cerrno>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace xelo {
namespace {

// Fixed static storage, so the handler reads the ids without allocating; a longer list is cut to
// this many.
constexpr std::size_t kMostWorkers = 1024;
volatile long gWorkers[kMostWorkers];
volatile std::size_t gWorkerCount = 0;

#if defined(_WIN32)

void onStop(int signal) {
    removeRememberedTemporaries();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

#else

volatile pid_t gWorkersParent = 0;

void onStop(int signal) {
    const int savedErrno = errno;
    removeRememberedTemporaries();
    // A forked worker inherits the table but has another pid, so it never signals its siblings.
    if (gWorkersParent == ::getpid()) {
        const std::size_t count = gWorkerCount;
        for (std::size_t i = 0; i < count; ++i)
            if (gWorkers[i] > 0) ::kill(static_cast<pid_t>(gWorkers[i]), SIGTERM);
        // Every worker gets SIGTERM before any is waited for, so they stop side by side.
        for (std::size_t i = 0; i < count; ++i)
            if (gWorkers[i] > 0)
                while (::waitpid(static_cast<pid_t>(gWorkers[i]), nullptr, 0) < 0 &&
                       errno == EINTR) {
                }
    }
    // Ends the process by the same signal: its default action, unblocked.
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    ::sigaction(signal, &standard, nullptr);
    ::raise(signal);
    // The handled signal is blocked while its handler runs, so the raise above stays pending until
    // this unblock delivers it.
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    errno = savedErrno;
    ::_exit(128 + signal); // not reached
}

#endif

} // namespace

void setWorkerProcesses(const long* pids, std::size_t count) {
    if (count > kMostWorkers) count = kMostWorkers;
    // Zeroed first, so a handler arriving mid-copy walks no half-filled table.
    gWorkerCount = 0;
#if !defined(_WIN32)
    gWorkersParent = ::getpid();
#endif
    for (std::size_t i = 0; i < count; ++i)
        gWorkers[i] = pids[i];
    gWorkerCount = count;
}

void handleStoppingSignals() {
#if defined(_WIN32)
    std::signal(SIGINT, onStop);
    std::signal(SIGTERM, onStop);
#else
    struct sigaction action {};
    action.sa_handler = onStop;
    sigemptyset(&action.sa_mask);
    // One stop at a time: the others wait while the handler clears up.
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
        sigaddset(&action.sa_mask, signal);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        struct sigaction before {};
        // A signal ignored when the run began (nohup, a background job)
        // stays ignored, as the shell meant.
        if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
        ::sigaction(signal, &action, nullptr);
    }
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

} // namespace xelo
