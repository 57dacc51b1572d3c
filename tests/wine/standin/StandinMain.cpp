// OspryconStandin.exe: registers itself with /RegServer, removes itself with /UnregServer, and otherwise
// serves "Osprycon.ConfigControl" until ReleaseConfig ends it.
#include <cwchar>
#include <string>

#include "StandinServer.h"
#include "StandinTexts.h"
#include "engine/EngineTexts.h"
#include "shared/win32/Handles.h"

namespace velmora::standin {

namespace {

using velmora::win32::UniqueHKey;
using velmora::win32::UniqueHwnd;
using velmora::win32::UniqueKernelHandle;

// Hands out ConfigControl objects that share one StandinState; it is registered for the whole
// serving time.
class ClassFactory final : public IClassFactory {
  public:
    explicit ClassFactory(StandinState& state) : state_(state) {}

    // No AddRef here, matching the fixed counts below.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (out == nullptr) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *out = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // Lives on main's stack for the whole serving time.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
        if (out == nullptr) return E_POINTER;
        *out = nullptr;
        if (outer != nullptr) return CLASS_E_NOAGGREGATION;
        // The new object's own reference is released once QueryInterface has added the caller's,
        // so the caller holds the only one; if QueryInterface fails, that Release is the last.
        IDispatch* object = NewConfigControl(state_);
        const HRESULT hr = object->QueryInterface(iid, out);
        object->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

  private:
    StandinState& state_;
};

bool SetDefaultValue(HKEY parent, const std::wstring& subKey, const std::wstring& value) {
    UniqueHKey key;
    if (RegCreateKeyExW(parent, subKey.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, key.Put(), nullptr) !=
        ERROR_SUCCESS) {
        return false;
    }
    // The count includes the terminating null; for example "abc" gives (3 + 1) * 2 = 8 bytes.
    const auto bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    return RegSetValueExW(key.Get(), nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          bytes) == ERROR_SUCCESS;
}

std::wstring ExePath() {
    wchar_t path[MAX_PATH * 2] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH * 2);
    return path;
}

int Register() {
    const std::wstring clsidKey = std::wstring(L"CLSID\\") + texts::kClsid;
    const std::wstring progIdKey = winetest::Wide(engine::texts::kProgIdConfigManager);
    // The ProgID points to the class identifier and the identifier to this executable as its local
    // server, which lets COM start this process by ProgID; && stops at the first failed write.
    const bool ok = SetDefaultValue(HKEY_CLASSES_ROOT, progIdKey, texts::kDescription) &&
                    SetDefaultValue(HKEY_CLASSES_ROOT, progIdKey + L"\\CLSID", texts::kClsid) &&
                    SetDefaultValue(HKEY_CLASSES_ROOT, clsidKey, texts::kDescription) &&
                    SetDefaultValue(HKEY_CLASSES_ROOT, clsidKey + L"\\LocalServer32", ExePath()) &&
                    SetDefaultValue(HKEY_CLASSES_ROOT, clsidKey + L"\\ProgID", progIdKey);
    return ok ? 0 : 1;
}

int Unregister() {
    const std::wstring clsidKey = std::wstring(L"CLSID\\") + texts::kClsid;
    // Results are ignored, so removing a registration that is absent still exits with 0.
    RegDeleteTreeW(HKEY_CLASSES_ROOT, clsidKey.c_str());
    RegDeleteTreeW(HKEY_CLASSES_ROOT, winetest::Wide(engine::texts::kProgIdConfigManager).c_str());
    return 0;
}

UniqueHwnd CreateStandinWindow(HINSTANCE instance) {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = texts::kWindowClass;
    // The result is ignored; the window is never shown and only serves as the handle handed to the
    // engine.
    RegisterClassA(&windowClass);
    return UniqueHwnd(CreateWindowExA(0, texts::kWindowClass, texts::kWindowClass, WS_OVERLAPPEDWINDOW, 0, 0,
                                      100, 100, nullptr, nullptr, instance, nullptr));
}

void RunMessageLoop() {
    MSG msg;
    // GetMessageA returns 0 on the quit message ReleaseConfig posts and -1 on error; both end the
    // loop.
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

int Serve(HINSTANCE instance) {
    // A single-threaded apartment delivers incoming COM calls through the message loop below.
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
    StandinState state;
    state.logPath = LogPath();
    UniqueHwnd window = CreateStandinWindow(instance);
    state.window = window.Get();
    ClassFactory factory(state);
    CLSID clsid;
    CLSIDFromString(texts::kClsid, &clsid);
    DWORD cookie = 0;
    // REGCLS_MULTIPLEUSE lets this one process serve every client.
    if (FAILED(CoRegisterClassObject(clsid, &factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie))) {
        return 1;
    }
    RunMessageLoop();
    // Revoking first stops new objects; the engine link then goes before the window it was
    // connected with.
    CoRevokeClassObject(cookie);
    state.engine.reset();
    window.Reset();
    // Wine's CoUninitialize can hang in a server whose clients are gone: end at once instead.
    ExitProcess(0);
}

}  // namespace

void AppendLogLine(const std::wstring& path, const std::string& line) {
    // Opened per line with append access, so each write lands at the end; the sharing flags let
    // others read and write meanwhile, and a failed open drops the line.
    UniqueKernelHandle file(CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return;
    const std::string text = line + "\r\n";
    DWORD written = 0;
    WriteFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

std::wstring LogPath() {
    wchar_t named[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableW(texts::kLogVariable, named, MAX_PATH);
    // The call returns 0 when the variable is unset and the needed size, at least MAX_PATH, when
    // it does not fit; both fall back to the file beside the executable.
    if (length > 0 && length < MAX_PATH) return named;
    return winetest::ExeFolder() + texts::kLogFileName;
}

}  // namespace velmora::standin

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
    const std::string arguments = commandLine != nullptr ? commandLine : "";
    auto has = [&](const char* option) {
        const std::string name(option);
        // Each '/' or '-' starts a case-insensitive prefix match, so "-regserver" and
        // "/RegServerX" both match "RegServer"; "/UnregServer" does not.
        for (size_t at = 0; (at = arguments.find_first_of("/-", at)) != std::string::npos; ++at) {
            if (_strnicmp(arguments.c_str() + at + 1, name.c_str(), name.size()) == 0) return true;
        }
        return false;
    };
    if (has("RegServer")) return velmora::standin::Register();
    if (has("UnregServer")) return velmora::standin::Unregister();
    return velmora::standin::Serve(instance);
}
