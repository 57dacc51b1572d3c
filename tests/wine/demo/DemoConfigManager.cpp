/*
 * Lets the demo watch a running configuration manager from outside. Attach waits for the manager
 * process, gets its config object through a local-server control with show type 2, and keeps that
 * object and the settings window handle. Icon queries go through the config's ShellIconClass
 * object on each call, and the tab queries send commands to the window and read its list boxes.
 * After Detach every query gives false or an empty result.
 */
#include "DemoConfigManager.h"

#include "Automation.h"
#include "ConfigResources.h"
#include "DemoOutput.h"
#include "shared/win32/com/LateBound.h"
#include "Programs.h"

namespace velmora::demo {

using winetest::PumpUntil;
using winetest::Variant;

bool ConfigManagerView::Attach(DWORD timeoutMs) {
    // Waiting for the process first means the control reaches the manager that is already running
    // rather than having COM start one.
    if (!PumpUntil([] { return !winetest::ProcessIdsNamed(winetest::kManagerExe).empty(); }, timeoutMs))
        return false;
    HRESULT hr = S_OK;
    auto control = com::CreateByProgId(L"Osprycon.ConfigControl", CLSCTX_LOCAL_SERVER, &hr);
    if (!control) return false;
    // FormHide: the window stays as the engine left it.
    int32_t nShowType = 2;
    Variant config;
    if (FAILED(com::InvokeByName(control.Get(), L"ConfigInstance", DISPATCH_METHOD,
                                 {com::LongReference(&nShowType)}, config.Put(), nullptr))) {
        return false;
    }
    // config_ is kept even when the handle step below fails, so icon queries can still work while
    // the tab queries give nothing.
    config_ = config.ToDispatch();
    Variant hwnd;
    LONG value = 0;
    if (!config_ ||
        FAILED(
            com::InvokeByName(config_.Get(), L"ConfigHwnd", DISPATCH_PROPERTYGET, {}, hwnd.Put(), nullptr)) ||
        !hwnd.ToLong(value)) {
        return false;
    }
    window_ = reinterpret_cast<HWND>(static_cast<intptr_t>(value));
    Print("Osprycon  settings window 0x%08lX %s, tray icon \"Velmora Popup Killer\"",
          static_cast<unsigned long>(value), IsWindowVisible(window_) ? "visible" : "hidden");
    return true;
}

// ShellIconClass is fetched again on every call; false when there is no config or either get
// fails.
bool ConfigManagerView::IconProperty(const wchar_t* name, Variant& value) {
    Variant icon;
    if (!config_ || FAILED(com::InvokeByName(config_.Get(), L"ShellIconClass", DISPATCH_PROPERTYGET, {},
                                             icon.Put(), nullptr))) {
        return false;
    }
    auto object = icon.ToDispatch();
    return object &&
           SUCCEEDED(com::InvokeByName(object.Get(), name, DISPATCH_PROPERTYGET, {}, value.Put(), nullptr));
}

bool ConfigManagerView::IconAdded() {
    Variant added;
    LONG value = 0;
    // True only for a Long that reads nonzero.
    return IconProperty(L"IconAdded", added) && added.ToLong(value) && value != 0;
}

std::string ConfigManagerView::ToolTip() {
    Variant tip;
    return IconProperty(L"ToolTip", tip) ? Narrow(tip.ToText()) : std::string();
}

// Polls Animating until its truth matches animating; with animating false it waits for the value
// 0, and it gives false without a config.
bool ConfigManagerView::WaitAnimating(DWORD timeoutMs, bool animating) {
    if (!config_) return false;
    return PumpUntil(
        [this, animating] {
            Variant property;
            LONG value = 0;
            return IconProperty(L"Animating", property) && property.ToLong(value) &&
                   (value != 0) == animating;
        },
        timeoutMs);
}

namespace {

std::vector<std::string> ListItems(HWND list) {
    std::vector<std::string> items;
    const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        // LB_GETTEXTLEN leaves out the terminator, so "abc" gives 3 and a buffer of 4; the resize
        // drops the terminator, and items with length 0 or a negative error are skipped.
        const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
        if (length <= 0) continue;
        std::wstring text(static_cast<size_t>(length) + 1, L'\0');
        SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
        text.resize(static_cast<size_t>(length));
        items.push_back(Narrow(text));
    }
    return items;
}

}  // namespace

std::vector<std::string> ConfigManagerView::LogTab() {
    if (window_ == nullptr) return {};
    // The refresh command runs first so the list shows the current log.
    SendMessageW(window_, WM_COMMAND, MAKEWPARAM(IDC_CMDREFRESHLOG, BN_CLICKED), 0);
    return ListItems(GetDlgItem(window_, IDC_LSTCLOSEDWND));
}

std::vector<std::string> ConfigManagerView::ExcludeTab() {
    if (window_ == nullptr) return {};
    // Sent with IDM_SHOWCONFIG before the exclude list is read.
    SendMessageW(window_, WM_COMMAND, MAKEWPARAM(IDM_SHOWCONFIG, 0), 0);
    return ListItems(GetDlgItem(window_, IDC_LSTEXCLUDE));
}

// Only drops this view's reference and handle; the manager keeps running.
void ConfigManagerView::Detach() {
    config_.Reset();
    window_ = nullptr;
}

}  // namespace velmora::demo
