#pragma once
// The program's files: its own folder and the log of closed windows.
#include "platform/TextLog.h"

namespace velmora::engine::win32 {

class Win32FileSystem final : public FileSystem {
  public:
    std::string ExeFolder() override;
    std::unique_ptr<TextLogStream> CreateLog(const std::string& path) override;
};

}  // namespace velmora::engine::win32
