#include "shared/win32/com/InprocServer.h"

#include <new>

#include "shared/win32/Handles.h"
#include "shared/win32/com/ModuleLock.h"
#include "shared/win32/com/Ownership.h"
#include "shared/win32/com/ServerRegistration.h"

namespace velmora::com {
namespace {

LONG SetText(HKEY key, const wchar_t* subKey, const wchar_t* name, const std::wstring& value) {
    win32::UniqueHKey created;
    LONG status = RegCreateKeyExW(key, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr,
                                  created.Put(), nullptr);
    if (status != ERROR_SUCCESS) return status;
    const auto bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    return RegSetValueExW(created.Get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          bytes);
}

std::wstring ReadText(const std::wstring& path, const wchar_t* name) {
    wchar_t buffer[1024] = {};
    DWORD bytes = sizeof(buffer) - sizeof(wchar_t);
    if (RegGetValueW(HKEY_CLASSES_ROOT, path.c_str(), name, RRF_RT_REG_SZ, nullptr, buffer, &bytes) !=
        ERROR_SUCCESS) {
        return {};
    }
    return buffer;
}

LONG DeleteTree(const std::wstring& path) {
    const LONG status = RegDeleteTreeW(HKEY_CLASSES_ROOT, path.c_str());
    if (status == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
    if (status != ERROR_SUCCESS) return status;
    const LONG deleted = RegDeleteKeyW(HKEY_CLASSES_ROOT, path.c_str());
    return deleted == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : deleted;
}

HRESULT FirstFailure(std::initializer_list<LONG> statuses) {
    for (LONG status : statuses) {
        if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(status);
    }
    return S_OK;
}

}  // namespace

HRESULT GetClassObjectFromTable(const std::vector<ClassEntry>& table, REFCLSID clsid, REFIID iid,
                                void** object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    for (const ClassEntry& entry : table) {
        if (!IsEqualCLSID(entry.clsid, clsid)) continue;
        auto* factory = new (std::nothrow) ClassFactory(entry.creator);
        if (factory == nullptr) return E_OUTOFMEMORY;
        auto owner = TakeOwnership<IClassFactory>(factory);
        return owner->QueryInterface(iid, object);
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT CanUnloadNow() {
    return ModuleLock::Count() == 0 ? S_OK : S_FALSE;
}

HRESULT RegisterInprocServer(const InprocServerClass& entry, const std::wstring& dllPath, REFGUID libid) {
    const std::wstring classKey = L"CLSID\\" + GuidText(entry.clsid);
    const std::wstring serverKey = classKey + L"\\InprocServer32";
    HRESULT hr = FirstFailure(
        {SetText(HKEY_CLASSES_ROOT, classKey.c_str(), nullptr, entry.description),
         SetText(HKEY_CLASSES_ROOT, serverKey.c_str(), nullptr, dllPath),
         SetText(HKEY_CLASSES_ROOT, serverKey.c_str(), L"ThreadingModel", entry.threadingModel),
         SetText(HKEY_CLASSES_ROOT, (classKey + L"\\TypeLib").c_str(), nullptr, GuidText(libid))});
    if (FAILED(hr) || entry.progId == nullptr) return hr;
    return FirstFailure({SetText(HKEY_CLASSES_ROOT, (classKey + L"\\ProgID").c_str(), nullptr, entry.progId),
                         SetText(HKEY_CLASSES_ROOT, entry.progId, nullptr, entry.description),
                         SetText(HKEY_CLASSES_ROOT, (std::wstring(entry.progId) + L"\\CLSID").c_str(),
                                 nullptr, GuidText(entry.clsid))});
}

HRESULT UnregisterInprocServer(const InprocServerClass& entry, const std::wstring& dllPath) {
    const std::wstring classText = GuidText(entry.clsid);
    const std::wstring classKey = L"CLSID\\" + classText;
    LONG classStatus = ERROR_SUCCESS;
    if (CompareStringOrdinal(ReadText(classKey + L"\\InprocServer32", nullptr).c_str(), -1, dllPath.c_str(),
                             -1, TRUE) == CSTR_EQUAL) {
        classStatus = DeleteTree(classKey);
    }
    LONG progIdStatus = ERROR_SUCCESS;
    if (entry.progId != nullptr) {
        const std::wstring named = ReadText(std::wstring(entry.progId) + L"\\CLSID", nullptr);
        if (CompareStringOrdinal(named.c_str(), -1, classText.c_str(), -1, TRUE) == CSTR_EQUAL) {
            progIdStatus = DeleteTree(entry.progId);
        }
    }
    return FirstFailure({classStatus, progIdStatus});
}

}  // namespace velmora::com
