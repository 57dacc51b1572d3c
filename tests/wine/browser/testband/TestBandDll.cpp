// The entry points of VelmoraTestBand.dll: class factory, self-registration and the log of calls.
#include "shared/win32/WinInclude.h"

#include <olectl.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "TestBand.h"
#include "TestBandIds.h"
#include "shared/win32/Handles.h"

namespace velmora::testband {

// Live TestBand count, changed only by the band's constructor and destructor.
LONG g_objects = 0;

namespace {

HMODULE g_module = nullptr;
// Changed by LockServer; together with g_objects it decides DllCanUnloadNow.
LONG g_locks = 0;
// Guards g_log, which Record, TestBandLog and TestBandClearLog can reach from different threads.
std::mutex g_logMutex;
std::vector<std::wstring> g_log;

class Factory final : public IClassFactory {
  public:
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
        if (object == nullptr) return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
            *object = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The factory is static: its count is the module's lock count.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    // The new band starts at one reference; QueryInterface adds one on success and Release drops
    // the creating one. So on success the caller holds the only reference, and on E_NOINTERFACE
    // the band is deleted at once.
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
        if (object == nullptr) return E_POINTER;
        *object = nullptr;
        if (outer != nullptr) return CLASS_E_NOAGGREGATION;
        auto* band = new TestBand();
        const HRESULT hr = band->QueryInterface(iid, object);
        band->Release();
        return hr;
    }
    STDMETHODIMP LockServer(BOOL lock) override {
        if (lock) {
            InterlockedIncrement(&g_locks);
        } else {
            InterlockedDecrement(&g_locks);
        }
        return S_OK;
    }
};

Factory g_factory;

// The braced GUID form takes 38 characters plus the NUL, which fits in 64.
std::wstring GuidText(REFGUID guid) {
    wchar_t text[64] = L"";
    StringFromGUID2(guid, text, 64);
    return text;
}

// The byte count includes the terminating NUL, as REG_SZ expects; for example "Apartment" is 10
// wide characters, so 20 bytes.
bool SetValue(HKEY root, const std::wstring& path, const wchar_t* name, const std::wstring& value) {
    win32::UniqueHKey key;
    if (RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, key.Put(), nullptr) !=
        ERROR_SUCCESS) {
        return false;
    }
    return RegSetValueExW(key.Get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

// The && chain stops at the first failed write, so a partial registration reports false.
bool RegisterBandClass(REFCLSID clsid, const wchar_t* progId, const std::wstring& modulePath) {
    const std::wstring clsidText = GuidText(clsid);
    const std::wstring classKey = L"CLSID\\" + clsidText;
    return SetValue(HKEY_CLASSES_ROOT, classKey, nullptr, progId) &&
           SetValue(HKEY_CLASSES_ROOT, classKey + L"\\InprocServer32", nullptr, modulePath) &&
           SetValue(HKEY_CLASSES_ROOT, classKey + L"\\InprocServer32", L"ThreadingModel", L"Apartment") &&
           SetValue(HKEY_CLASSES_ROOT, classKey + L"\\ProgID", nullptr, progId) &&
           SetValue(HKEY_CLASSES_ROOT, progId, nullptr, progId) &&
           SetValue(HKEY_CLASSES_ROOT, std::wstring(progId) + L"\\CLSID", nullptr, clsidText);
}

// Results are ignored, so unregistering classes that are not present still succeeds.
void UnregisterBandClass(REFCLSID clsid, const wchar_t* progId) {
    RegDeleteTreeW(HKEY_CLASSES_ROOT, (L"CLSID\\" + GuidText(clsid)).c_str());
    RegDeleteTreeW(HKEY_CLASSES_ROOT, progId);
}

}  // namespace

// Each entry reads "<band>:<call>", for example "1:SetSite(site)".
void Record(int band, const std::wstring& call) {
    std::lock_guard lock(g_logMutex);
    g_log.push_back(std::to_wstring(band) + L":" + call);
}

}  // namespace velmora::testband

using namespace velmora::testband;

// Thread attach and detach notifications are turned off because the module needs only its own
// handle.
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        g_module = instance;
        DisableThreadLibraryCalls(instance);
    }
    return TRUE;
}

// Only kClsid gets the factory; kFailingClsid is registered but always ends here.
extern "C" HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    if (IsEqualCLSID(clsid, kClsid)) return g_factory.QueryInterface(iid, object);
    return CLASS_E_CLASSNOTAVAILABLE;  // the failing class among them
}

// Reads the counters without locking; both must be zero before the DLL may be unloaded.
extern "C" HRESULT WINAPI DllCanUnloadNow() {
    return g_objects == 0 && g_locks == 0 ? S_OK : S_FALSE;
}

// Both classes point to this module's own path; if either registration fails the result is
// SELFREG_E_CLASS.
extern "C" HRESULT WINAPI DllRegisterServer() {
    wchar_t path[MAX_PATH] = L"";
    GetModuleFileNameW(g_module, path, MAX_PATH);
    const bool ok =
        RegisterBandClass(kClsid, kProgId, path) && RegisterBandClass(kFailingClsid, kFailingProgId, path);
    return ok ? S_OK : SELFREG_E_CLASS;
}

extern "C" HRESULT WINAPI DllUnregisterServer() {
    UnregisterBandClass(kClsid, kProgId);
    UnregisterBandClass(kFailingClsid, kFailingProgId);
    return S_OK;
}

// Always returns the full length, so a null buffer or size 0 measures it; a 10-character log with
// size 4 copies 3 characters plus a NUL and still returns 10.
extern "C" int TestBandLog(wchar_t* buffer, int size) {
    std::wstring all;
    {
        std::lock_guard lock(g_logMutex);
        for (const auto& line : g_log) all += line + L"\n";
    }
    if (buffer != nullptr && size > 0) {
        const size_t count = std::min<size_t>(all.size(), static_cast<size_t>(size - 1));
        all.copy(buffer, count);
        buffer[count] = L'\0';
    }
    return static_cast<int>(all.size());
}

extern "C" void TestBandClearLog() {
    std::lock_guard lock(g_logMutex);
    g_log.clear();
}

// Unlocked read of the live band count.
extern "C" long TestBandObjects() {
    return g_objects;
}
