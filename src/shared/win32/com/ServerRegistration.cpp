#include "shared/win32/com/ServerRegistration.h"

#include <oleauto.h>

#include <wrl/client.h>

#include <optional>

#include "shared/win32/Handles.h"
#include "shared/win32/SystemFunctions.h"
#include "shared/win32/com/ComText.h"

namespace velmora::com {
namespace {

constexpr wchar_t kLocalServer[] = L"LocalServer32";
constexpr wchar_t kInprocServer[] = L"InprocServer32";

LONG SetText(HKEY key, const wchar_t* subKey, const wchar_t* name, const std::wstring& value) {
    win32::UniqueHKey created;
    LONG status = RegCreateKeyExW(key, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                                  created.Put(), nullptr);
    if (status != ERROR_SUCCESS) return status;
    const auto bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    return RegSetValueExW(created.Get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          bytes);
}

LONG SetDefault(HKEY key, const wchar_t* subKey, const std::wstring& value) {
    return SetText(key, subKey, nullptr, value);
}

// The default value of HKCR\path; nothing when the key or value is missing.
std::optional<std::wstring> ReadDefault(const std::wstring& path) {
    return win32::ReadRegistryText(HKEY_CLASSES_ROOT, path.c_str(), nullptr);
}

HRESULT FirstFailure(std::initializer_list<LONG> statuses) {
    for (LONG status : statuses) {
        if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(status);
    }
    return S_OK;
}

LONG DeleteTree(const std::wstring& path) {
    const LONG status = win32::DeleteRegistryTree(HKEY_CLASSES_ROOT, path.c_str());
    if (status == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
    if (status != ERROR_SUCCESS) return status;
    const LONG deleted = RegDeleteKeyW(HKEY_CLASSES_ROOT, path.c_str());
    return deleted == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : deleted;
}

std::wstring ClassKey(REFCLSID clsid) {
    return L"CLSID\\" + GuidText(clsid);
}

std::wstring LongPath(const std::wstring& path) {
    wchar_t full[MAX_PATH * 2] = {};
    const DWORD length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(std::size(full)), full, nullptr);
    if (length == 0 || length >= std::size(full)) return path;
    wchar_t longer[MAX_PATH * 2] = {};
    const DWORD longLength = GetLongPathNameW(full, longer, static_cast<DWORD>(std::size(longer)));
    return longLength == 0 || longLength >= std::size(longer) ? std::wstring(full) : std::wstring(longer);
}

// Without the "\\?\" prefix that Wine writes before registered type library paths.
std::wstring WithoutLongPrefix(const std::wstring& path) {
    constexpr std::wstring_view kPrefix = L"\\\\?\\";
    return path.compare(0, kPrefix.size(), kPrefix) == 0 ? path.substr(kPrefix.size()) : path;
}

bool SameFile(const std::wstring& a, const std::wstring& b) {
    const std::wstring left = WithoutLongPrefix(a);
    const std::wstring right = WithoutLongPrefix(b);
    return _wcsicmp(left.c_str(), right.c_str()) == 0 ||
           _wcsicmp(LongPath(left).c_str(), LongPath(right).c_str()) == 0;
}

// A registered type library path may end in the resource number ("...\Osprybar.dll\1").
std::wstring WithoutResourceNumber(const std::wstring& path) {
    const size_t slash = path.find_last_of(L'\\');
    if (slash == std::wstring::npos || slash + 1 == path.size()) return path;
    for (size_t i = slash + 1; i < path.size(); ++i) {
        if (path[i] < L'0' || path[i] > L'9') return path;
    }
    return path.substr(0, slash);
}

HRESULT RegisterServerClass(const ServerClass& entry, const wchar_t* serverKey,
                            const std::wstring& serverValue, const wchar_t* threadingModel, REFGUID libid) {
    win32::UniqueHKey classKey;
    const LONG created =
        RegCreateKeyExW(HKEY_CLASSES_ROOT, ClassKey(entry.clsid).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_WRITE, nullptr, classKey.Put(), nullptr);
    if (created != ERROR_SUCCESS) return HRESULT_FROM_WIN32(created);
    HRESULT hr = FirstFailure({SetDefault(classKey.Get(), nullptr, entry.description),
                               SetDefault(classKey.Get(), serverKey, serverValue),
                               threadingModel != nullptr
                                   ? SetText(classKey.Get(), serverKey, L"ThreadingModel", threadingModel)
                                   : ERROR_SUCCESS,
                               SetDefault(classKey.Get(), L"TypeLib", GuidText(libid))});
    if (FAILED(hr) || entry.progId == nullptr) return hr;
    win32::UniqueHKey progIdKey;
    const LONG progIdCreated =
        RegCreateKeyExW(HKEY_CLASSES_ROOT, entry.progId, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                        nullptr, progIdKey.Put(), nullptr);
    if (progIdCreated != ERROR_SUCCESS) return HRESULT_FROM_WIN32(progIdCreated);
    return FirstFailure({SetDefault(classKey.Get(), L"ProgID", entry.progId),
                         SetDefault(progIdKey.Get(), nullptr, entry.description),
                         SetDefault(progIdKey.Get(), L"CLSID", GuidText(entry.clsid))});
}

HRESULT UnregisterServerClass(const ServerClass& entry, const wchar_t* serverKey,
                              const std::wstring& modulePath) {
    const std::wstring classKey = ClassKey(entry.clsid);
    const std::optional<std::wstring> server = ReadDefault(classKey + L"\\" + serverKey);
    if (server && !CommandNamesFile(*server, modulePath)) return S_OK;  // another copy's registration
    const LONG classStatus = DeleteTree(classKey);
    LONG progIdStatus = ERROR_SUCCESS;
    if (entry.progId != nullptr) {
        const std::optional<std::wstring> progIdClass = ReadDefault(std::wstring(entry.progId) + L"\\CLSID");
        if (!progIdClass || _wcsicmp(progIdClass->c_str(), GuidText(entry.clsid).c_str()) == 0) {
            progIdStatus = DeleteTree(entry.progId);
        }
    }
    return FirstFailure({classStatus, progIdStatus});
}

}  // namespace

int RunRegistration(HRESULT (*step)()) {
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
    const HRESULT hr = step();
    CoUninitialize();
    return SUCCEEDED(hr) ? 0 : 1;
}

std::wstring GuidText(REFGUID guid) {
    wchar_t text[40] = {};
    StringFromGUID2(guid, text, static_cast<int>(std::size(text)));
    return text;
}

bool CommandNamesFile(const std::wstring& command, const std::wstring& path) {
    if (!command.empty() && command.front() == L'"') {
        const size_t end = command.find(L'"', 1);
        return SameFile(command.substr(1, end == std::wstring::npos ? std::wstring::npos : end - 1), path);
    }
    // Unquoted: the whole text (a path with blanks), or the part before arguments.
    return SameFile(command, path) || SameFile(command.substr(0, command.find(L' ')), path);
}

HRESULT RegisterLocalServer(const ServerClass& entry, const std::wstring& exePath, REFGUID libid) {
    return RegisterServerClass(entry, kLocalServer, L"\"" + exePath + L"\"", nullptr, libid);
}

HRESULT RegisterInprocServer(const ServerClass& entry, const std::wstring& dllPath, REFGUID libid,
                             const wchar_t* threadingModel) {
    return RegisterServerClass(entry, kInprocServer, dllPath, threadingModel, libid);
}

HRESULT UnregisterLocalServer(const ServerClass& entry, const std::wstring& exePath) {
    return UnregisterServerClass(entry, kLocalServer, exePath);
}

HRESULT UnregisterInprocServer(const ServerClass& entry, const std::wstring& dllPath) {
    return UnregisterServerClass(entry, kInprocServer, dllPath);
}

HRESULT RegisterEmbeddedTypeLibrary(const std::wstring& modulePath) {
    Microsoft::WRL::ComPtr<ITypeLib> library;
    return LoadTypeLibEx(modulePath.c_str(), REGKIND_REGISTER, &library);
}

HRESULT UnregisterEmbeddedTypeLibrary(const std::wstring& modulePath) {
    Microsoft::WRL::ComPtr<ITypeLib> library;
    HRESULT hr = LoadTypeLibEx(modulePath.c_str(), REGKIND_NONE, &library);
    if (FAILED(hr)) return hr;
    TLIBATTR* attributes = nullptr;
    hr = library->GetLibAttr(&attributes);
    if (FAILED(hr)) return hr;
    const TLIBATTR copy = *attributes;
    library->ReleaseTLibAttr(attributes);
    Bstr registered;
    // Nothing registered: done already (Wine's UnRegisterTypeLib fails on a library it does not know).
    if (FAILED(QueryPathOfRegTypeLib(copy.guid, copy.wMajorVerNum, copy.wMinorVerNum, copy.lcid,
                                     registered.Put())) ||
        registered.Get() == nullptr) {
        return S_OK;
    }
    if (!SameFile(WithoutResourceNumber(registered.Get()), modulePath)) return S_OK;  // another copy's
    hr = UnRegisterTypeLib(copy.guid, copy.wMajorVerNum, copy.wMinorVerNum, copy.lcid, copy.syskind);
    return hr == TYPE_E_REGISTRYACCESS || hr == TYPE_E_LIBNOTREGISTERED ? S_OK : hr;
}

}  // namespace velmora::com
