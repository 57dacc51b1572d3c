#pragma once
// The three editors as modal dialogs from the resource script, their controls forwarded to the core.
#include "shared/win32/WinInclude.h"

#include <functional>

#include "config/ConfigPorts.h"

namespace velmora::config::win32 {

class Win32DialogHost : public DialogHost {
  public:
    // owner gives the window the dialogs belong to when they open.
    Win32DialogHost(HINSTANCE instance, std::function<HWND()> owner)
        : instance_(instance), owner_(std::move(owner)) {}
    void ShowModal(AddUrlDialog& dialog) override;
    void ShowModal(AddBannerSizeDialog& dialog) override;
    void ShowModal(AddSearchDialog& dialog) override;

  private:
    HINSTANCE instance_;
    std::function<HWND()> owner_;
};

}  // namespace velmora::config::win32
