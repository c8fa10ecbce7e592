// How a run ends when it is told to stop. For the signals that stop a run
// (interrupt, terminate, hang-up, and a broken pipe on standard output),
// the handler removes the temporary files this process has not committed,
// stops the worker processes it started and waits for them (they remove
// their own), then ends the process by the same signal, so that the shell
// sees the usual status 128 + signal. No report is half-written and no old
// report is lost: a report replaces its target by one rename.
#pragma once

#include <cstddef>

namespace xelo {

// Installs the handler. The file size limit signal is ignored: a report
// that would pass the limit fails with "File too large" and the others are
// written.
void handleStoppingSignals();

// The worker processes that the handler stops (at most 1024; the rest are
// stopped when their parent is gone). Called by the process that started
// them; a worker calls it with none.
void setWorkerProcesses(const long* pids, std::size_t count);

} // namespace xelo
