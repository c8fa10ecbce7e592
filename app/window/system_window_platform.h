// The parts of a WindowPlatform that every backend takes from the operating
// system alike: files, libraries, the program's own file.
#pragma once

#include "core/platform_files.h"
#include "core/system_services.h"
#include "window/window_platform.h"

namespace xelo {

class SystemWindowPlatform : public SystemServices<WindowPlatform> {
  public:
    std::string programPath() override { return executablePath(); }
    std::optional<FileDate> programFileDate() override {
        return fileModificationDate(executablePath());
    }
    std::string currentFolder() override { return xelo::currentFolder(); }
};

} // namespace xelo
