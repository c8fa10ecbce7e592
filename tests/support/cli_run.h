// Runs xelo-decode on one data file in a fresh folder and collects what it
// printed and the report it wrote.
#pragma once

#include "support/bytes_builder.h"
#include "support/files.h"
#include "xelo_result_codes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace xelo::test {

// A small SBE41 data file: one descent record under (AM), FormatCode 2.
inline std::vector<std::uint8_t> oneSbe41Record() {
    return Bytes(XELO_FORMAT_SBE41_PLAIN)
        .tag("[DESCENT](AM)")
        .u32(1589529600)
        .u16(10)
        .u16(6002)
        .u16(17345)
        .u16(34567)
        .vec();
}

struct CliRun {
    RunResult run;
    std::optional<std::string> csv; // the report, when one was written
};

// Saves `bytes` as `fileName` in a fresh folder and decodes it there. The
// line that names the report written is checked and left out of run.out.
// `existingCsv`, when not empty, is put where the report goes before the run.
CliRun decodeWithCli(const std::string& fileName, const std::vector<std::uint8_t>& bytes,
                     const std::string& existingCsv = {});
inline CliRun decodeWithCli(const std::string& fileName, const Bytes& bytes) {
    return decodeWithCli(fileName, bytes.vec());
}

// A failed decode: "The file is corrupted" on the error stream, exit status
// 1, and no report created or changed (`existingCsv` as for decodeWithCli).
void expectCorruptedAnswer(const std::string& fileName, const std::vector<std::uint8_t>& bytes,
                           const std::string& existingCsv = {});

} // namespace xelo::test
