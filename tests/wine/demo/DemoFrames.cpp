/*
 * Opens top-level test windows of the engine's browser frame class and records, per window, when a
 * close request arrived. Each Frame object is handed over as the creation parameter and kept in
 * the window's GWLP_USERDATA, so the procedure can update it: WM_CLOSE stamps closedAt, and
 * WM_NCDESTROY clears the handle. Frames owns every Frame through unique_ptr, so the objects
 * outlive their windows, and the destructor destroys any window still open.
 */
#include "DemoFrames.h"

#include "Automation.h"
#include "DemoOutput.h"
#include "engine/EngineTexts.h"

namespace velmora::demo {

Frames::Frames() : frameClass_(engine::texts::kBrowserFrameClass) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = Procedure;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = frameClass_.c_str();
    RegisterClassA(&windowClass);
}

Frames::~Frames() {
    CloseAll();
}

Frame& Frames::Open(const std::string& label, const std::string& url, const std::string& caption) {
    auto frame = std::make_unique<Frame>();
    frame->label = label;
    frame->url = url;
    // frame.get() arrives as lpCreateParams at WM_NCCREATE; the unique_ptr keeps that address and
    // the returned reference valid when frames_ grows.
    frame->window = CreateWindowExA(0, frameClass_.c_str(), caption.c_str(), WS_OVERLAPPEDWINDOW, 40, 40, 640,
                                    480, nullptr, nullptr, GetModuleHandleA(nullptr), frame.get());
    ShowWindow(frame->window, SW_SHOWNOACTIVATE);
    Print("opened   %-18s hwnd=0x%08lX caption=\"%s\"", label.c_str(), HandleNumber(frame->window),
          caption.c_str());
    frames_.push_back(std::move(frame));
    return *frames_.back();
}

void Frames::CloseAll() {
    for (auto& frame : frames_) {
        if (frame->window != nullptr) DestroyWindow(frame->window);
    }
}

LRESULT CALLBACK Frames::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // WM_NCCREATE is where the pointer is stored; messages sent before it find no Frame and go
    // straight to DefWindowProcA.
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* frame = reinterpret_cast<Frame*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (frame != nullptr && message == WM_CLOSE) {
        frame->closedAt = winetest::NowMs();
        Print("WM_CLOSE %-18s hwnd=0x%08lX", frame->label.c_str(), HandleNumber(window));
    }
    // Clearing the handle on the last message lets CloseAll and Disconnect skip windows already
    // gone.
    if (frame != nullptr && message == WM_NCDESTROY) {
        frame->window = nullptr;
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
    }
    // WM_CLOSE also reaches DefWindowProcA, which destroys the window, so a frame goes away once
    // it has recorded the request.
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace velmora::demo
