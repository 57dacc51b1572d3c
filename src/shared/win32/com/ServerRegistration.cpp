#include "shared/win32/com/ServerRegistration.h"

#include <wrl/client.h>

#include "shared/win32/Handles.h"

namespace velmora::com {
namespace {

LONG SetDefault(HKEY key, const wchar_t* subKey, const std::wstring& value) {
    win32::UniqueHKey created;
    LONG status = RegCreateKeyExW(key, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                                  created.Put(), nullptr);
    if (status != ERROR_SUCCESS) return status;
    const auto bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    return RegSetValueExW(created.Get(), nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          bytes);
}

HRESULT FirstFailure(std::initializer_list<LONG> statuses) {
    for (LONG status : statuses) {
        if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(status);
    }
    return S_OK;
}

LONG DeleteTree(const std::wstring& path) {
    const LONG status = RegDeleteTreeW(HKEY_CLASSES_ROOT, path.c_str());
    if (status == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
    if (status != ERROR_SUCCESS) return status;
    const LONG deleted = RegDeleteKeyW(HKEY_CLASSES_ROOT, path.c_str());
    return deleted == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : deleted;
}

std::wstring ClassKey(REFCLSID clsid) {
    return L"CLSID\\" + GuidText(clsid);
}

}  // namespace

std::wstring GuidText(REFGUID guid) {
    wchar_t text[40] = {};
    StringFromGUID2(guid, text, static_cast<int>(std::size(text)));
    return text;
}

HRESULT RegisterLocalServer(const LocalServerClass& entry, const std::wstring& exePath, REFGUID libid) {
    win32::UniqueHKey classKey;
    const LONG created =
        RegCreateKeyExW(HKEY_CLASSES_ROOT, ClassKey(entry.clsid).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_WRITE, nullptr, classKey.Put(), nullptr);
    if (created != ERROR_SUCCESS) return HRESULT_FROM_WIN32(created);
    const std::wstring clsidText = GuidText(entry.clsid);
    HRESULT hr = FirstFailure({SetDefault(classKey.Get(), nullptr, entry.description),
                               SetDefault(classKey.Get(), L"LocalServer32", L"\"" + exePath + L"\""),
                               SetDefault(classKey.Get(), L"TypeLib", GuidText(libid))});
    if (FAILED(hr) || entry.progId == nullptr) return hr;
    win32::UniqueHKey progIdKey;
    const LONG progIdCreated =
        RegCreateKeyExW(HKEY_CLASSES_ROOT, entry.progId, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                        nullptr, progIdKey.Put(), nullptr);
    if (progIdCreated != ERROR_SUCCESS) return HRESULT_FROM_WIN32(progIdCreated);
    return FirstFailure({SetDefault(classKey.Get(), L"ProgID", entry.progId),
                         SetDefault(progIdKey.Get(), nullptr, entry.description),
                         SetDefault(progIdKey.Get(), L"CLSID", clsidText)});
}

HRESULT UnregisterLocalServer(const LocalServerClass& entry) {
    const LONG classStatus = DeleteTree(ClassKey(entry.clsid));
    const LONG progIdStatus = entry.progId != nullptr ? DeleteTree(entry.progId) : ERROR_SUCCESS;
    return FirstFailure({classStatus, progIdStatus});
}

HRESULT RegisterEmbeddedTypeLibrary(const std::wstring& exePath) {
    Microsoft::WRL::ComPtr<ITypeLib> library;
    return LoadTypeLibEx(exePath.c_str(), REGKIND_REGISTER, &library);
}

HRESULT UnregisterEmbeddedTypeLibrary(const std::wstring& exePath) {
    Microsoft::WRL::ComPtr<ITypeLib> library;
    HRESULT hr = LoadTypeLibEx(exePath.c_str(), REGKIND_NONE, &library);
    if (FAILED(hr)) return hr;
    TLIBATTR* attributes = nullptr;
    hr = library->GetLibAttr(&attributes);
    if (FAILED(hr)) return hr;
    const TLIBATTR copy = *attributes;
    library->ReleaseTLibAttr(attributes);
    hr = UnRegisterTypeLib(copy.guid, copy.wMajorVerNum, copy.wMinorVerNum, copy.lcid, copy.syskind);
    return hr == TYPE_E_REGISTRYACCESS ? S_OK : hr;
}

}  // namespace velmora::com
