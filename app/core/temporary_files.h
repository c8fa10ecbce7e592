// The temporary files that reports are written to before they replace their
// targets: their names, the list of those this process has not committed
// yet (so that a signal can remove them), and the removal of those that
// dead processes left behind.
//
// A temporary file's name says whose it is: "<report>.xelo-<pid>-<n>.tmp",
// the report's name shortened where the whole would not fit in a folder
// entry, <pid> the process that writes it and <n> a number that makes the
// name unique. A run that writes into a folder first removes the
// temporaries of processes that no longer run (killed, or a power cut);
// those of running processes are theirs.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace xelo {

// The longest name a folder entry may have on the systems the program
// runs on (bytes).
inline constexpr std::size_t kLongestEntryName = 255;

// The name of temporary number `attempt` of process `pid` for `target` (a
// path), in the target's folder; its own name is at most
// kLongestEntryName bytes when the target's is.
std::string temporaryNameFor(const std::string& target, long pid, int attempt);

// The process whose temporary file `name` (a folder entry's name) is; empty
// when the name is not a temporary file's.
std::optional<long> temporaryOwner(std::string_view name);

// Remembers a temporary file that this process created, until forget() or
// until it goes out of scope. Remembered files are removed by
// removeRememberedTemporaries(), which a signal handler may call.
class RememberedTemporary {
  public:
    explicit RememberedTemporary(const std::string& path);
    ~RememberedTemporary();
    RememberedTemporary(const RememberedTemporary&) = delete;
    RememberedTemporary& operator=(const RememberedTemporary&) = delete;
    // The file is no longer ours to remove (renamed over its target, or
    // removed).
    void forget();

    struct Node; // one entry of the list

  private:
    Node* node_;
};

// Removes every remembered temporary file. Async-signal-safe.
void removeRememberedTemporaries();

// While one lives, the signals that stop a run (interrupt, terminate, hang
// up, broken pipe) wait: the steps in between are made as one.
class SignalsHeld {
  public:
    SignalsHeld();
    ~SignalsHeld();
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

    // In a child forked while they were held: lets them through again.
    static void releaseAfterFork();

  private:
    alignas(16) unsigned char saved_[128];
};

// Removes, once per process and folder, the temporary files in `folder`
// ("" = the current folder) whose process no longer runs.
void removeStaleTemporaries(const std::string& folder);

// Removes the temporary files of process `pid` in `folder` (a worker that
// was killed: its parent clears up after it).
void removeTemporariesOf(const std::string& folder, long pid);

} // namespace xelo
