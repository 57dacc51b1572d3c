// Registration of Osprybar.dll as an in-process server, its class table and unloading.
#include "shared/win32/WinInclude.h"

#include <gtest/gtest.h>
#include <shlobj.h>
#include <wrl/client.h>

#include <string>

#include "Osprybar.h"
#include "shared/win32/com/ServerRegistration.h"

namespace velmora::toolbartest {
namespace {

using Microsoft::WRL::ComPtr;

const wchar_t kDll[] = L"C:\\velmora-tests\\Osprybar.dll";

// Reads a REG_SZ value under HKEY_CLASSES_ROOT, where a null name means the key's default value.
// Any failure returns "<missing>", so tests compare absence as text: a missing key, another value
// type, or a value too long for the buffer.
std::wstring ReadClassesText(const std::wstring& path, const wchar_t* name = nullptr) {
    wchar_t text[512] = {};
    // The size is in bytes and leaves out one wchar_t, so the buffer keeps a terminating zero even
    // when the value fills it: 512 characters allow 1022 bytes.
    DWORD bytes = sizeof(text) - sizeof(wchar_t);
    if (RegGetValueW(HKEY_CLASSES_ROOT, path.c_str(), name, RRF_RT_REG_SZ, nullptr, text, &bytes) !=
        ERROR_SUCCESS) {
        return L"<missing>";
    }
    return text;
}

using RegisterFunction = HRESULT(STDAPICALLTYPE*)();

class RegistrationTest : public ::testing::Test {
  protected:
    // If any ASSERT here fails, SetUp returns early and gtest skips the test body.
    void SetUp() override {
        module_ = LoadLibraryW(kDll);
        ASSERT_NE(module_, nullptr);
        registerServer_ = reinterpret_cast<RegisterFunction>(
            reinterpret_cast<void*>(GetProcAddress(module_, "DllRegisterServer")));
        unregisterServer_ = reinterpret_cast<RegisterFunction>(
            reinterpret_cast<void*>(GetProcAddress(module_, "DllUnregisterServer")));
        ASSERT_NE(registerServer_, nullptr);
        ASSERT_NE(unregisterServer_, nullptr);
    }
    // Registers the server again after every test, so a test that unregisters still leaves behind
    // the keys that ClassTableTest reads. The null check covers a SetUp that failed before it
    // resolved the export.
    void TearDown() override {
        if (registerServer_ != nullptr) {
            EXPECT_EQ(registerServer_(), S_OK);  // leave it registered
        }
        if (module_ != nullptr) FreeLibrary(module_);
    }

    HMODULE module_ = nullptr;
    RegisterFunction registerServer_ = nullptr;
    RegisterFunction unregisterServer_ = nullptr;
};

TEST_F(RegistrationTest, RegistersTheBandAsAnApartmentInprocServerWithItsTypeLibrary) {
    ASSERT_EQ(registerServer_(), S_OK);
    const std::wstring bar = L"CLSID\\" + com::GuidText(CLSID_Bar);
    EXPECT_EQ(ReadClassesText(bar + L"\\InprocServer32"), kDll);
    EXPECT_EQ(ReadClassesText(bar + L"\\InprocServer32", L"ThreadingModel"), L"Apartment");
    EXPECT_EQ(ReadClassesText(bar + L"\\ProgID"), L"Velmora.Bar");
    EXPECT_EQ(ReadClassesText(bar + L"\\TypeLib"), com::GuidText(LIBID_Velmora));
    EXPECT_EQ(ReadClassesText(L"Velmora.Bar\\CLSID"), com::GuidText(CLSID_Bar));
    const std::wstring callback = L"CLSID\\" + com::GuidText(CLSID_IInputObjectCallback);
    EXPECT_EQ(ReadClassesText(callback + L"\\TypeLib"), com::GuidText(LIBID_Velmora));

    // The LIBID that the type library carries is the one of the header (widl can truncate it).
    ComPtr<ITypeLib> library;
    // Version 1.0 with locale 0 is looked up through the TypeLib registration. This checks that
    // the registered path leads to a library whose own attributes carry the header's LIBID.
    ASSERT_EQ(LoadRegTypeLib(LIBID_Velmora, 1, 0, 0, &library), S_OK);
    TLIBATTR* attributes = nullptr;
    ASSERT_EQ(library->GetLibAttr(&attributes), S_OK);
    EXPECT_TRUE(IsEqualGUID(attributes->guid, LIBID_Velmora));
    library->ReleaseTLibAttr(attributes);
    BSTR name = nullptr;
    // Index -1 asks for the library's own documentation rather than a contained type's, so name
    // receives the library name.
    ASSERT_EQ(library->GetDocumentation(-1, &name, nullptr, nullptr, nullptr), S_OK);
    EXPECT_STREQ(name, L"Velmora");
    SysFreeString(name);
}

TEST_F(RegistrationTest, UnregisteringRemovesWhatNamesThisLibraryOnly) {
    ASSERT_EQ(registerServer_(), S_OK);
    ASSERT_EQ(unregisterServer_(), S_OK);
    const std::wstring bar = L"CLSID\\" + com::GuidText(CLSID_Bar);
    EXPECT_EQ(ReadClassesText(bar + L"\\InprocServer32"), L"<missing>");
    EXPECT_EQ(ReadClassesText(L"Velmora.Bar\\CLSID"), L"<missing>");
    CLSID clsid{};
    EXPECT_TRUE(FAILED(CLSIDFromProgID(L"Velmora.Bar", &clsid)));

    // A copy registered from elsewhere keeps its registration.
    RegSetKeyValueW(HKEY_CLASSES_ROOT, (bar + L"\\InprocServer32").c_str(), nullptr, REG_SZ,
                    L"D:\\other\\Osprybar.dll", sizeof(L"D:\\other\\Osprybar.dll"));
    EXPECT_EQ(unregisterServer_(), S_OK);
    EXPECT_EQ(ReadClassesText(bar + L"\\InprocServer32"), L"D:\\other\\Osprybar.dll");
    // RegDeleteTreeW removes the subkeys and values but keeps the key itself, so RegDeleteKeyW
    // then deletes the now empty CLSID key. TearDown registers it again afterwards.
    RegDeleteTreeW(HKEY_CLASSES_ROOT, bar.c_str());
    RegDeleteKeyW(HKEY_CLASSES_ROOT, bar.c_str());
}

// Has no fixture and relies on the registration that RegistrationTest's TearDown leaves in place.
TEST(ClassTableTest, OnlyBarIsCreatableAndTheLibraryUnloadsAfterTheLastRelease) {
    ComPtr<IUnknown> bar;
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(L"Velmora.Bar", &clsid), S_OK);
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&bar)), S_OK);
    ComPtr<IUnknown> callback;
    // This CLSID has a TypeLib entry but no class object in the server's table, so creating it
    // fails.
    EXPECT_EQ(
        CoCreateInstance(CLSID_IInputObjectCallback, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&callback)),
        CLASS_E_CLASSNOTAVAILABLE);

    // GetModuleHandleW adds no reference, so only COM's load keeps the library mapped.
    HMODULE module = GetModuleHandleW(L"Osprybar.dll");
    ASSERT_NE(module, nullptr);
    auto canUnload = reinterpret_cast<RegisterFunction>(
        reinterpret_cast<void*>(GetProcAddress(module, "DllCanUnloadNow")));
    ASSERT_NE(canUnload, nullptr);
    // A live object keeps DllCanUnloadNow at S_FALSE.
    EXPECT_EQ(canUnload(), S_FALSE);

    // A locked factory keeps the library as well.
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(CoGetClassObject(clsid, CLSCTX_INPROC_SERVER, nullptr, IID_PPV_ARGS(&factory)), S_OK);
    bar.Reset();
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    EXPECT_EQ(canUnload(), S_FALSE);
    EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    factory.Reset();
    // With no objects, locks or factory references left, the server reports that it can unload.
    EXPECT_EQ(canUnload(), S_OK);

    // A delay of 0 lets COM free at once every library that reports S_OK. The null handle then
    // shows that the DLL is gone.
    CoFreeUnusedLibrariesEx(0, 0);
    EXPECT_EQ(GetModuleHandleW(L"Osprybar.dll"), nullptr);
}

}  // namespace
}  // namespace velmora::toolbartest
