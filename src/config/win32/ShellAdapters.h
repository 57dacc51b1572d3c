#pragma once
// Win32 adapters of the configuration manager's small ports: messages, sounds, web pages, the open-file
// dialog and the log reader.
#include "shared/win32/WinInclude.h"

#include "config/ConfigPorts.h"

namespace velmora::config::win32 {

class Win32Messages : public Messages {
  public:
    void Show(const std::string& text, const std::string& caption, MessageIcon icon) override;
};

class Win32Sounds : public Sounds {
  public:
    void PlayAsync(const std::string& path) override;
    void Beep() override;
};

class Win32WebPages : public WebPages {
  public:
    void Open(const std::string& address) override;
};

class Win32FileDialog : public FileDialog {
  public:
    std::optional<std::string> ChooseOpenFile(const std::string& fileName, const std::string& title,
                                              const std::string& filter) override;
};

class Win32TextFileReader : public TextFileReader {
  public:
    bool ReadLines(const std::string& path, const std::function<void(const std::string&)>& line) override;
};

// "WAV File|*.WAV" as the dialog wants it: pairs separated and ended by NULs.
std::string DialogFilter(const std::string& filter);

}  // namespace velmora::config::win32
