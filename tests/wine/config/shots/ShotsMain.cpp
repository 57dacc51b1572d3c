// ConfigShots.exe: puts the real configuration manager into the state a screenshot of the documentation
// needs, prints the screen rectangle worth capturing, and ends. scripts/config-screenshots.sh runs it.
//   show <tab>   the settings window, visible, on tab 0..5
//   menu         the tray menu, as a right-click on the icon opens it
//   editor       the "Add &New Size" editor over the window
//   dismiss      closes a menu or editor left open
//   quit         ReleaseConfig
#include "shared/win32/WinInclude.h"

#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Automation.h"
#include "ConfigResources.h"
#include "shared/win32/com/LateBound.h"

namespace {

using velmora::winetest::Variant;
namespace com = velmora::com;

Microsoft::WRL::ComPtr<IDispatch> Control() {
    HRESULT hr = S_OK;
    return com::CreateByProgId(L"Osprycon.ConfigControl", CLSCTX_LOCAL_SERVER, &hr);
}

HWND ConfigWindow(IDispatch* control, int32_t nShowType) {
    Variant config, hwnd;
    LONG value = 0;
    if (FAILED(com::InvokeByName(control, L"ConfigInstance", DISPATCH_METHOD,
                                 {com::LongReference(&nShowType)}, config.Put(), nullptr))) {
        return nullptr;
    }
    auto object = config.ToDispatch();
    if (!object ||
        FAILED(
            com::InvokeByName(object.Get(), L"ConfigHwnd", DISPATCH_PROPERTYGET, {}, hwnd.Put(), nullptr)) ||
        !hwnd.ToLong(value)) {
        return nullptr;
    }
    return reinterpret_cast<HWND>(static_cast<intptr_t>(value));
}

void PrintRect(HWND window, int margin) {
    RECT r{};
    GetWindowRect(window, &r);
    std::printf("%ldx%ld+%ld+%ld\n", r.right - r.left + 2 * margin, r.bottom - r.top + 2 * margin,
                std::max(0L, r.left - margin), std::max(0L, r.top - margin));
}

HWND FindEditor() {
    return FindWindowA("#32770", "New Banner Height and Width");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 2;
    const std::string command = argv[1];
    int result = 0;
    {
        auto control = Control();
        if (!control) return 3;
        if (command == "quit") {
            com::InvokeByName(control.Get(), L"ReleaseConfig", DISPATCH_METHOD, {}, nullptr, nullptr);
        } else {
            HWND window = ConfigWindow(control.Get(), command == "show" ? 1 : 2);
            if (window == nullptr) return 4;
            if (command == "show") {
                const int tab = argc > 2 ? std::atoi(argv[2]) : 0;
                SendMessageW(GetDlgItem(window, IDC_TAB), TCM_SETCURFOCUS, static_cast<WPARAM>(tab), 0);
                if (tab == 2) SendMessageW(window, WM_COMMAND, MAKEWPARAM(IDC_CMDREFRESHLOG, BN_CLICKED), 0);
                SetForegroundWindow(window);
                velmora::winetest::PumpFor(300);
                PrintRect(window, 0);
            } else if (command == "menu") {
                // Started first, so that the menu shows the pause command, its default.
                PostMessageW(window, WM_COMMAND, IDM_STARTKILLER, 0);
                velmora::winetest::PumpFor(900);
                SetCursorPos(120, 40);
                PostMessageW(window, 0x401, 1, 0x205);
                velmora::winetest::PumpFor(600);
                HWND menu = FindWindowA("#32768", nullptr);
                PrintRect(window, 0);
                result = menu != nullptr ? 0 : 5;
            } else if (command == "editor") {
                PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDC_CMDADDSIZE, BN_CLICKED), 0);
                velmora::winetest::PumpUntil([] { return FindEditor() != nullptr; }, 3000);
                velmora::winetest::PumpFor(300);
                PrintRect(window, 0);
                result = FindEditor() != nullptr ? 0 : 6;
            } else if (command == "dismiss") {
                if (HWND editor = FindEditor()) PostMessageW(editor, WM_COMMAND, IDCANCEL, 0);
                PostMessageW(window, WM_CANCELMODE, 0, 0);
                keybd_event(VK_ESCAPE, 0, 0, 0);
                keybd_event(VK_ESCAPE, 0, KEYEVENTF_KEYUP, 0);
                velmora::winetest::PumpFor(300);
            }
        }
    }
    std::fflush(stdout);
    CoUninitialize();
    return result;
}
