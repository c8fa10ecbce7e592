// The one piece of state that one decode hands to the next: the library's
// current phase. A data file whose data open with a mode tag is decoded in
// the phase where the previous decode of the process ended, so a cycle sent
// in several files reads on across them. Files decoded in several
// processes must therefore meet the same phase as they would one after
// another in one process.
//
// A decode that begins with a phase tag sets the phase itself: neither its
// report nor what follows it depends on what came before. Such a file may
// start a run of files in a process of its own; any other file must follow
// its predecessor in the same process.
#pragma once

#include "core/program_state.h"

#include <cstdint>
#include <map>
#include <string>

namespace xelo {

struct SensorBranch;

class PhaseCarry {
  public:
    // Probes the library bound in `state`. The library's phase is put back
    // to its state at load (Descent) by the destructor, so create this
    // before the process decodes anything.
    explicit PhaseCarry(ProgramState& state);
    ~PhaseCarry();
    PhaseCarry(const PhaseCarry&) = delete;
    PhaseCarry& operator=(const PhaseCarry&) = delete;

    // Whether decoding `path` (as `sensor`, or as its name says) sets the
    // library's phase from the file's own first tag. False whenever it is
    // not certain: the file cannot be read, is not decoded, or its decoder
    // refuses its format before reading a tag.
    bool startsAfresh(const std::string& path, const SensorBranch* sensor);

  private:
    // Whether the decoder of `branch` reads the tags of data of `format`.
    bool readsTags(const SensorBranch& branch, std::uint8_t format);
    // The library's current phase, as a probe finds it; -1 when unknown.
    int currentPhase();
    void setDescent();

    ProgramState& state_;
    std::map<std::pair<int, std::uint8_t>, bool> known_;
    bool probed_ = false;
};

} // namespace xelo
