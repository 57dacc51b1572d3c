#include "engine/win32/adapters/Win32FileSystem.h"

#include "shared/win32/WinInclude.h"

#include <vector>

#include "shared/win32/Handles.h"
#include "shared/win32/Module.h"
#include "shared/win32/WideText.h"

namespace velmora::engine::win32 {
namespace {

using velmora::win32::UniqueKernelHandle;

class Win32TextLog final : public TextLogStream {
  public:
    explicit Win32TextLog(UniqueKernelHandle file) : file_(std::move(file)) {}

    bool WriteLine(const std::string& text) override {
        // One unbuffered write per line: a reader that has the file open sees the line at once.
        std::string line = text + "\r\n";
        const char* data = line.data();
        size_t left = line.size();
        while (left > 0) {
            DWORD chunk = left > MAXDWORD ? MAXDWORD : static_cast<DWORD>(left);
            DWORD written = 0;
            if (!WriteFile(file_.Get(), data, chunk, &written, nullptr) || written == 0) return false;
            data += written;
            left -= written;
        }
        return true;
    }

  private:
    UniqueKernelHandle file_;
};

}  // namespace

std::string Win32FileSystem::ExeFolder() {
    // The folder of the program (or library) this adapter is part of, not of whatever hosts it.
    return velmora::win32::ThisModuleFolderUtf8();
}

std::unique_ptr<TextLogStream> Win32FileSystem::CreateLog(const std::string& path) {
    // Shared for reading and writing: the configuration manager reads the log while the engine holds it.
    UniqueKernelHandle file(CreateFileW(velmora::win32::ToWide(path).c_str(), GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return nullptr;
    return std::make_unique<Win32TextLog>(std::move(file));
}

}  // namespace velmora::engine::win32
