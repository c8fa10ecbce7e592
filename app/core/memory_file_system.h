// A file layer held in memory: files are byte strings by path, a report is
// written to a temporary entry beside its target and renamed over it, as the
// real file layer does on disk. For the fuzz target and the tests: decoding
// through it touches no disk and syncs nothing.
#pragma once

#include "core/file_system.h"

#include <map>
#include <memory>
#include <string>

namespace xelo {

class MemoryFileSystem final : public FileSystem {
  public:
    // Every file, temporaries and kept old targets included, by path.
    std::map<std::string, std::string> files;

    std::unique_ptr<InputFile> openForReading(const std::string& path, FileError& error) override;
    std::unique_ptr<OutputFile> createReplacement(const std::string& target,
                                                  FileError& error) override;
    // Fail with ENOENT when a path names no file.
    bool syncFiles(std::span<const std::string> paths, FileError& error) override;
    bool syncFolder(const std::string& folder, FileError& error) override;

    // A name that no file has yet: `stem` followed by a number.
    std::string unusedName(const std::string& stem);
};

} // namespace xelo
