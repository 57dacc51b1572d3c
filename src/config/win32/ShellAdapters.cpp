#include "config/win32/ShellAdapters.h"

#include <commdlg.h>
#include <mmsystem.h>
#include <shellapi.h>

#include <vector>

#include "config/LogLines.h"
#include "shared/win32/Handles.h"

namespace velmora::config::win32 {

void Win32Messages::Show(const std::string& text, const std::string& caption, MessageIcon icon) {
    const UINT style = MB_OK | (icon == MessageIcon::Information ? MB_ICONINFORMATION : 0);
    MessageBoxA(GetActiveWindow(), text.c_str(), caption.c_str(), style);
}

void Win32Sounds::PlayAsync(const std::string& path) {
    sndPlaySoundA(path.c_str(), SND_ASYNC);
}

void Win32Sounds::Beep() {
    MessageBeep(static_cast<UINT>(-1));
}

void Win32WebPages::Open(const std::string& address) {
    ShellExecuteA(nullptr, "open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

std::string DialogFilter(const std::string& filter) {
    std::string result = filter;
    for (char& c : result) {
        if (c == '|') c = '\0';
    }
    result.push_back('\0');
    result.push_back('\0');
    return result;
}

std::optional<std::string> Win32FileDialog::ChooseOpenFile(const std::string& fileName,
                                                           const std::string& title,
                                                           const std::string& filter) {
    std::vector<char> file(MAX_PATH * 4, '\0');
    fileName.copy(file.data(), file.size() - 1);
    const std::string filters = DialogFilter(filter);
    OPENFILENAMEA dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = GetActiveWindow();
    dialog.lpstrFilter = filters.c_str();
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = static_cast<DWORD>(file.size());
    dialog.lpstrTitle = title.c_str();
    dialog.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
    if (!GetOpenFileNameA(&dialog)) return std::nullopt;
    return std::string(file.data());
}

bool Win32TextFileReader::ReadLines(const std::string& path,
                                    const std::function<void(const std::string&)>& line) {
    velmora::win32::UniqueKernelHandle file(
        CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    std::vector<char> buffer(64 * 1024);
    LineSplitter splitter(kLongestLogLine, line);
    DWORD got = 0;
    while (ReadFile(file.Get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) && got > 0) {
        splitter.Feed(std::string_view(buffer.data(), got));
    }
    splitter.Finish();
    return true;
}

}  // namespace velmora::config::win32
