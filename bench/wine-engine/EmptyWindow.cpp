// EmptyWindow.exe: the smallest window program, the baseline the engine's memory is compared with.
// With /com it also serves a class object, as an out-of-process COM server does, so that the cost of
// the COM runtime under Wine can be told apart from the engine's own.
#include "shared/win32/WinInclude.h"

#include <unknwn.h>

#include <cstring>

#include "IdleClass.h"

namespace {

// A class object that creates nothing: enough to make the process a COM server.
class IdleFactory final : public IClassFactory {
  public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (out == nullptr) return E_POINTER;
        *out = iid == IID_IUnknown || iid == IID_IClassFactory ? static_cast<IClassFactory*>(this) : nullptr;
        return *out != nullptr ? S_OK : E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }  // lives for the whole program
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown*, REFIID, void** out) override {
        if (out != nullptr) *out = nullptr;
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
    const bool asComServer = commandLine != nullptr && std::strstr(commandLine, "/com") != nullptr;
    IdleFactory factory;
    DWORD cookie = 0;
    if (asComServer) {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        CoRegisterClassObject(velmora::bench::kIdleClass, &factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE,
                              &cookie);
    }
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = Procedure;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = "VelmoraEmptyWindow";
    RegisterClassA(&windowClass);
    CreateWindowExA(0, windowClass.lpszClassName, "Empty", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                    nullptr, instance, nullptr);
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
    if (asComServer) {
        CoRevokeClassObject(cookie);
        CoUninitialize();
    }
    return 0;
}
