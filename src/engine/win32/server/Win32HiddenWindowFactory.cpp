/*
 * Makes the engine's hidden top-level window and routes its messages. The constructor registers
 * the window class in this module, creates the window, stores the object pointer in the window's
 * user data and then swaps in EngineProcedure. EngineProcedure finds the object through that
 * pointer, gives each message to the core's handler and then passes it to the previous procedure.
 * The factory returns null when any of these steps fails.
 */
#include "engine/win32/server/Win32HiddenWindowFactory.h"

#include "engine/win32/server/ServerTexts.h"
#include "shared/win32/HandleConversion.h"
#include "shared/win32/Module.h"
#include "shared/win32/WindowProcedure.h"

namespace velmora::engine::server {
namespace {

bool RegisterHiddenWindowClass(HINSTANCE instance) {
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = texts::kHiddenWindowClass;
    // Registration also counts as done when the class already exists, so a second window reuses
    // the class made for the first.
    return RegisterClassExA(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

Win32HiddenWindow::Win32HiddenWindow(MessageHandler handler) : handler_(std::move(handler)) {
    HINSTANCE instance = velmora::win32::ThisModule();  // the class belongs to this module, not the host
    if (!RegisterHiddenWindowClass(instance)) return;
    window_.Reset(CreateWindowExA(0, texts::kHiddenWindowClass, texts::kHiddenWindowClass, WS_OVERLAPPED, 0,
                                  0, 0, 0, nullptr, nullptr, instance, nullptr));
    if (!window_) return;
    // This is stored before the procedure is replaced, so the first message that reaches
    // EngineProcedure already finds its object.
    SetWindowLongPtrA(window_.Get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    previous_ = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(window_.Get(), GWLP_WNDPROC, velmora::win32::ProcedureValue(&EngineProcedure)));
}

Win32HiddenWindow::~Win32HiddenWindow() {
    // Destroyed while this object is whole: the messages of the destruction still find it.
    window_.Reset();
}

WindowHandle Win32HiddenWindow::Handle() const {
    return velmora::win32::FromHwnd(window_.Get());
}

LRESULT CALLBACK Win32HiddenWindow::EngineProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<Win32HiddenWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    // A window without a stored object gets the default handling only.
    if (self == nullptr) return DefWindowProcA(window, message, wParam, lParam);
    // This is read before the handler runs, so passing the message on does not depend on the
    // object after the handler is done.
    const WNDPROC previous = self->previous_;
    try {
        if (self->handler_) self->handler_(message, wParam, lParam);
    } catch (...) {
        // Errors may not unwind through the system's message dispatch; the message still goes on.
    }
    // Here previous is DefWindowProcA, the procedure the class was registered with.
    return CallWindowProcA(previous, window, message, wParam, lParam);
}

std::unique_ptr<HiddenWindow> Win32HiddenWindowFactory::Create(HiddenWindow::MessageHandler handler) {
    auto window = std::make_unique<Win32HiddenWindow>(std::move(handler));
    if (!window->Created()) return nullptr;
    return window;
}

}  // namespace velmora::engine::server
