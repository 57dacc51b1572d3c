// The shared COM plumbing as an in-process server: PlumbingProbe.dll, registered with regsvr32 by run.sh,
// created from two apartments, unloaded when its last object goes, and sound against misuse.
#include "shared/win32/WinInclude.h"

#include <gtest/gtest.h>

#include <oleauto.h>

#include <wrl/client.h>

#include <string>
#include <thread>

#include "shared/win32/com/LateBound.h"
#include "PlumbingProbe.h"
#include "shared/win32/Module.h"
#include "shared/win32/com/ServerRegistration.h"

namespace {

using Microsoft::WRL::ComPtr;
using velmora::com::InvokeByName;

constexpr wchar_t kProbeDll[] = L"PlumbingProbe.dll";

class Apartment {
  public:
    Apartment() { EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK); }
    ~Apartment() { CoUninitialize(); }
};

ComPtr<IDispatch> CreateProbe() {
    ComPtr<IDispatch> probe;
    EXPECT_EQ(CoCreateInstance(CLSID_Probe, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&probe)), S_OK);
    return probe;
}

LONG ThreadIdOf(IDispatch* probe) {
    VARIANT result;
    VariantInit(&result);
    EXPECT_EQ(InvokeByName(probe, L"ThreadId", DISPATCH_METHOD, {}, &result, nullptr), S_OK);
    return V_VT(&result) == VT_I4 ? V_I4(&result) : -1;
}

std::wstring RegisteredServer() {
    wchar_t value[MAX_PATH * 2] = {};
    DWORD bytes = sizeof(value);
    const std::wstring key = L"CLSID\\" + velmora::com::GuidText(CLSID_Probe) + L"\\InprocServer32";
    if (RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, value, &bytes) !=
        ERROR_SUCCESS) {
        return {};
    }
    return value;
}

bool LibraryRegistered() {
    ComPtr<ITypeLib> library;
    return SUCCEEDED(LoadRegTypeLib(LIBID_PlumbingProbe, 1, 0, LOCALE_NEUTRAL, &library));
}

using EntryPoint = HRESULT(__stdcall*)();

// Calls one of the DLL's registration entry points in the copy at path.
HRESULT CallEntry(const std::wstring& path, const char* name) {
    HMODULE module = LoadLibraryW(path.c_str());
    if (module == nullptr) return HRESULT_FROM_WIN32(GetLastError());
    auto entry = reinterpret_cast<EntryPoint>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    const HRESULT hr = entry != nullptr ? entry() : E_NOTIMPL;
    FreeLibrary(module);
    return hr;
}

TEST(PlumbingInproc, ObjectsLiveInTheApartmentThatMadeThemAndTheLastOneLetsTheDllGo) {
    Apartment apartment;
    ComPtr<IDispatch> here = CreateProbe();
    ASSERT_TRUE(here);
    EXPECT_EQ(ThreadIdOf(here.Get()), static_cast<LONG>(GetCurrentThreadId()));

    LONG otherThread = 0;
    LONG answeredOn = 0;
    std::thread other([&] {
        Apartment second;
        ComPtr<IDispatch> there = CreateProbe();
        if (!there) return;
        otherThread = static_cast<LONG>(GetCurrentThreadId());
        answeredOn = ThreadIdOf(there.Get());
        there.Reset();
        CoFreeUnusedLibrariesEx(0, 0);
    });
    other.join();
    EXPECT_NE(otherThread, 0);
    EXPECT_EQ(answeredOn, otherThread) << "an apartment-threaded object runs on its own thread";

    ASSERT_NE(GetModuleHandleW(kProbeDll), nullptr);
    CoFreeUnusedLibrariesEx(0, 0);
    EXPECT_NE(GetModuleHandleW(kProbeDll), nullptr) << "unloaded while an object was alive";
    here.Reset();
    CoFreeUnusedLibrariesEx(0, 0);
    EXPECT_EQ(GetModuleHandleW(kProbeDll), nullptr) << "the DLL stayed after its last object went";
}

TEST(PlumbingInproc, TheTypeLibraryIsTheDllsOwnNotTheHostsAndNothingUnsafeCrossesTheBoundary) {
    Apartment apartment;
    ComPtr<IDispatch> probe = CreateProbe();
    ASSERT_TRUE(probe);
    UINT count = 0;
    ASSERT_EQ(probe->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 1u) << "the DLL found its type library in itself";

    // A by-reference object argument that points at nothing is Nothing.
    IDispatch* nothing = nullptr;
    VARIANT reference;
    VariantInit(&reference);
    V_VT(&reference) = VT_BYREF | VT_DISPATCH;
    V_DISPATCHREF(&reference) = &nothing;
    VARIANT result;
    VariantInit(&result);
    EXPECT_EQ(InvokeByName(probe.Get(), L"HasObject", DISPATCH_METHOD, {reference}, &result, nullptr), S_OK);
    EXPECT_EQ(V_VT(&result), VT_BOOL);
    EXPECT_EQ(V_BOOL(&result), VARIANT_FALSE);
    V_DISPATCHREF(&reference) = nullptr;  // a reference to no pointer at all
    EXPECT_EQ(InvokeByName(probe.Get(), L"HasObject", DISPATCH_METHOD, {reference}, &result, nullptr), S_OK);
    V_DISPATCHREF(&reference) = probe.GetAddressOf();
    EXPECT_EQ(InvokeByName(probe.Get(), L"HasObject", DISPATCH_METHOD, {reference}, &result, nullptr), S_OK);
    EXPECT_EQ(V_BOOL(&result), VARIANT_TRUE);

    EXPECT_EQ(InvokeByName(probe.Get(), L"RunOutOfMemory", DISPATCH_METHOD, {}, nullptr, nullptr),
              E_OUTOFMEMORY);
    ComPtr<IDispatch> unmakeable;
    EXPECT_EQ(CoCreateInstance(CLSID_Unmakeable, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&unmakeable)),
              E_OUTOFMEMORY);
}

TEST(PlumbingInproc, UnregisteringAnotherCopyLeavesTheInstalledRegistration) {
    Apartment apartment;
    const std::wstring installed = RegisteredServer();
    ASSERT_FALSE(installed.empty()) << "run.sh registers the probe";
    ASSERT_TRUE(LibraryRegistered());

    const std::wstring folder = velmora::win32::ThisModuleFolder() + L"\\other-copy";
    const std::wstring copy = folder + L"\\" + kProbeDll;
    CreateDirectoryW(folder.c_str(), nullptr);
    ASSERT_TRUE(CopyFileW(installed.c_str(), copy.c_str(), FALSE));

    EXPECT_EQ(CallEntry(copy, "DllUnregisterServer"), S_OK);
    EXPECT_EQ(RegisteredServer(), installed) << "another copy removed the installed class";
    CLSID byName{};
    EXPECT_EQ(CLSIDFromProgID(L"Velmora.PlumbingProbe", &byName), S_OK);
    EXPECT_TRUE(LibraryRegistered()) << "another copy removed the installed type library";
    EXPECT_TRUE(CreateProbe());

    // The installed copy removes its own registration, and registers again for the other tests.
    EXPECT_EQ(CallEntry(installed, "DllUnregisterServer"), S_OK);
    EXPECT_EQ(RegisteredServer(), L"");
    EXPECT_NE(CLSIDFromProgID(L"Velmora.PlumbingProbe", &byName), S_OK);
    EXPECT_FALSE(LibraryRegistered());
    EXPECT_EQ(CallEntry(installed, "DllRegisterServer"), S_OK);
    EXPECT_EQ(RegisteredServer(), installed);
    DeleteFileW(copy.c_str());
    RemoveDirectoryW(folder.c_str());
}

}  // namespace
