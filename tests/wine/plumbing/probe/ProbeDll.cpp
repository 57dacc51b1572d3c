// PlumbingProbe.dll: one apartment-threaded automation class on the shared plumbing, and one whose
// creation fails with an exception.
#include "shared/win32/WinInclude.h"

#include <new>

#include "PlumbingProbe.h"
#include "shared/win32/com/DispatchObject.h"
#include "shared/win32/com/InprocServer.h"
#include "shared/win32/com/Ownership.h"
#include "shared/win32/com/TypeLibrary.h"

namespace {

using velmora::com::DispatchArgs;
using velmora::com::DispatchResult;
using velmora::com::MemberKind;

// An apartment-threaded automation object whose members report the calling thread, test whether
// their one argument holds an object, and throw std::bad_alloc from inside a member.
class ProbeObject final : public velmora::com::DispatchObject {
  public:
    ProbeObject()
        : DispatchObject(DIID__Probe,
                         velmora::com::TypeInfoOf(velmora::com::LoadModuleTypeLibrary().Get(), DIID__Probe),
                         "Probe") {
        SetMembers({
            {L"ThreadId", 1, MemberKind::Method, 0,
             [](const DispatchArgs&, DispatchResult& r) {
                 // The DWORD thread id is reinterpreted as signed; an id above 2147483647 shows as
                 // negative.
                 r.SetLong(static_cast<int32_t>(GetCurrentThreadId()));
             }},
            {L"HasObject", 2, MemberKind::Method, 1,
             [](const DispatchArgs& a, DispatchResult& r) { r.SetBool(a.Object(0) != nullptr); }},
            {L"RunOutOfMemory", 3, MemberKind::Method, 0,
             [](const DispatchArgs&, DispatchResult&) { throw std::bad_alloc(); }},
        });
    }
};

HRESULT CreateProbe(REFIID iid, void** object) {
    return velmora::com::TakeOwnership(new ProbeObject())->QueryInterface(iid, object);
}

HRESULT CreateUnmakeable(REFIID, void**) {
    // Creation fails through an exception rather than a returned HRESULT.
    throw std::bad_alloc();
}

// The second class has no ProgID, only a description.
const velmora::com::InprocClass kClasses[] = {
    {{CLSID_Probe, L"Velmora.PlumbingProbe", L"Velmora plumbing probe"}, &CreateProbe},
    {{CLSID_Unmakeable, nullptr, L"Velmora plumbing probe that cannot be made"}, &CreateUnmakeable},
};

}  // namespace

extern "C" {

// Each export passes this same class table to the shared plumbing.
HRESULT __stdcall DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
    return velmora::com::GetClassObject(kClasses, clsid, iid, object);
}

HRESULT __stdcall DllCanUnloadNow() {
    return velmora::com::CanUnloadNow();
}

HRESULT __stdcall DllRegisterServer() {
    return velmora::com::RegisterInprocClasses(kClasses, LIBID_PlumbingProbe);
}

HRESULT __stdcall DllUnregisterServer() {
    return velmora::com::UnregisterInprocClasses(kClasses);
}

}  // extern "C"
