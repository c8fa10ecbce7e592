// Rendered report text written into an output file of the file layer; the
// first failure's reason stays in `error`.
#pragma once

#include "core/file_system.h"
#include "writers/report_writing.h"

#include <cstddef>

namespace xelo {

class FileSink final : public TextSink {
  public:
    FileSink(OutputFile& file, FileError& error) : file_(file), error_(error) {}
    bool write(const char* bytes, std::size_t size) override {
        return file_.write(bytes, size, error_);
    }

  private:
    OutputFile& file_;
    FileError& error_;
};

} // namespace xelo
