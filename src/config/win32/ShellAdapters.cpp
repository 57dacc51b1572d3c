/*
 * Puts the configuration manager's small ports onto Win32 shell calls: a message box, sounds,
 * opening an address, the open-file dialog and reading the log line by line. Strings arrive as
 * std::string and are widened by ToWide for the W functions. ChooseOpenFile gets its filter from
 * DialogFilter, which rebuilds it with NUL separators. ReadLines reads the file in 64 KiB chunks
 * into a LineSplitter, whose callback re-reads code-page lines before the caller sees them.
 */
#include "config/win32/ShellAdapters.h"

#include <commdlg.h>
#include <mmsystem.h>
#include <shellapi.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "config/LogLines.h"
#include "shared/win32/Handles.h"
#include "shared/win32/WideText.h"

namespace velmora::config::win32 {

using velmora::win32::ToUtf8;
using velmora::win32::ToWide;

void Win32Messages::Show(const std::string& text, const std::string& caption, MessageIcon icon) {
    // Only MessageIcon::Information adds an icon; any other value shows a plain box with just an
    // OK button.
    const UINT style = MB_OK | (icon == MessageIcon::Information ? MB_ICONINFORMATION : 0);
    MessageBoxW(GetActiveWindow(), ToWide(text).c_str(), ToWide(caption).c_str(), style);
}

void Win32Sounds::PlayAsync(const std::string& path) {
    // SND_ASYNC returns at once while the sound plays; the result is not checked.
    sndPlaySoundW(ToWide(path).c_str(), SND_ASYNC);
}

void Win32Sounds::Beep() {
    // The value -1 asks for the simple speaker beep rather than a configured system sound.
    MessageBeep(static_cast<UINT>(-1));
}

void Win32WebPages::Open(const std::string& address) {
    // Uses the shell's "open" verb on the address; the returned value is ignored, so a failure
    // shows nothing.
    ShellExecuteW(nullptr, L"open", ToWide(address).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

std::string DialogFilter(const std::string& filter) {
    std::string result = filter;
    for (char& c : result) {
        if (c == '|') c = '\0';
    }
    // Example: "WAV File|*.WAV" becomes "WAV File\0*.WAV\0\0"; one pushed NUL ends the last pair
    // and the other ends the whole list.
    result.push_back('\0');
    result.push_back('\0');
    return result;
}

std::optional<std::string> Win32FileDialog::ChooseOpenFile(const std::string& fileName,
                                                           const std::string& title,
                                                           const std::string& filter) {
    // The buffer is zero-filled and the copy stops one short of its end, so the starting name
    // always keeps a terminator.
    std::vector<wchar_t> file(MAX_PATH * 4, L'\0');
    const std::wstring wideName = ToWide(fileName);
    wideName.copy(file.data(), file.size() - 1);
    // The filter's separators and terminators are NULs, which the conversion keeps.
    const std::wstring filters = ToWide(DialogFilter(filter));
    const std::wstring wideTitle = ToWide(title);
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = GetActiveWindow();
    dialog.lpstrFilter = filters.c_str();
    dialog.lpstrFile = file.data();
    // nMaxFile counts characters and covers the whole buffer.
    dialog.nMaxFile = static_cast<DWORD>(file.size());
    dialog.lpstrTitle = wideTitle.c_str();
    dialog.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
    // Cancel and a dialog error both give nothing.
    if (!GetOpenFileNameW(&dialog)) return std::nullopt;
    // Forces a terminator before the view scans for the first NUL.
    file.back() = L'\0';
    return ToUtf8(std::wstring_view(file.data()));
}

namespace {

// The log is ASCII: a byte beyond it comes from an earlier version, which wrote the address in the code
// page. Such a line is read in the code page, as that version read it.
std::string FromEarlierLog(const std::string& line) {
    const bool ascii = std::all_of(line.begin(), line.end(), [](char c) { return (c & 0x80) == 0; });
    // A line too long for an int length cannot go to MultiByteToWideChar, so it passes unchanged,
    // like an ASCII line.
    if (ascii || line.size() > INT_MAX) return line;
    const int length = static_cast<int>(line.size());
    // The first call, with no buffer, returns the needed count of wide characters; zero means
    // failure, and then the raw bytes are kept.
    const int size = MultiByteToWideChar(CP_ACP, 0, line.data(), length, nullptr, 0);
    if (size <= 0) return line;
    std::wstring wide(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_ACP, 0, line.data(), length, wide.data(), size);
    return ToUtf8(wide);
}

}  // namespace

bool Win32TextFileReader::ReadLines(const std::string& path,
                                    const std::function<void(const std::string&)>& line) {
    // OPEN_ALWAYS creates an empty file when none exists, so a missing log reads as no lines and
    // returns true. The share flags let another process keep writing, renaming or deleting the
    // file.
    velmora::win32::UniqueKernelHandle file(CreateFileW(
        ToWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    std::vector<char> buffer(64 * 1024);
    LineSplitter splitter(kLongestLogLine, [&line](const std::string& text) { line(FromEarlierLog(text)); });
    DWORD got = 0;
    // The loop ends on a read error or at end of file (zero bytes). Both cases still reach Finish,
    // and true is returned even after a failed read.
    while (ReadFile(file.Get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) && got > 0) {
        splitter.Feed(std::string_view(buffer.data(), got));
    }
    // Runs after the last chunk, so the splitter can hand over whatever it still holds.
    splitter.Finish();
    return true;
}

}  // namespace velmora::config::win32
