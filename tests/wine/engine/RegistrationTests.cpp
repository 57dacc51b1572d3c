// Ospry.exe /RegServer as clients find it: ProgIDs, the type library under the LIBID the clients are
// compiled with, and live objects that answer with the DISPIDs their type library gives.
#include <string>

#include "EngineFixture.h"
#include "Ospry.h"
#include "shared/win32/com/LateBound.h"
#include "shared/win32/com/ServerInstance.h"
#include "shared/win32/com/ServerRegistration.h"

namespace velmora::enginetest {
namespace {

using OspryRegistration = EngineFixture;

// Each ProgID must resolve through the registry to the CLSID the header declares, so a client that
// creates by name gets the same class as one that creates by CLSID.
TEST_F(OspryRegistration, ProgIdsResolveToTheClassesOfTheTypeLibrary) {
    CLSID controller{};
    CLSID configControl{};
    ASSERT_EQ(CLSIDFromProgID(kControllerProgId, &controller), S_OK);
    ASSERT_EQ(CLSIDFromProgID(kConfigControlProgId, &configControl), S_OK);
    EXPECT_TRUE(IsEqualCLSID(controller, CLSID_PopupController));
    EXPECT_TRUE(IsEqualCLSID(configControl, CLSID_ConfigControl));
}

TEST_F(OspryRegistration, RegisteredLibraryCarriesTheLibidOfTheHeader) {
    ComPtr<ITypeLib> library;
    // Asks for version 1.0 under the header's LIBID; a library registered under another LIBID or
    // version fails here rather than at the first client call.
    ASSERT_EQ(LoadRegTypeLib(LIBID_Ospry, 1, 0, LOCALE_NEUTRAL, &library), S_OK)
        << "no type library registered under the header's LIBID";
    // The attribute block is released right after the check; it belongs to the library and must go
    // back through ReleaseTLibAttr.
    TLIBATTR* attributes = nullptr;
    ASSERT_EQ(library->GetLibAttr(&attributes), S_OK);
    EXPECT_TRUE(IsEqualGUID(attributes->guid, LIBID_Ospry));
    library->ReleaseTLibAttr(attributes);

    ComPtr<ITypeInfo> events;
    ASSERT_EQ(library->GetTypeInfoOfGuid(DIID___Popup, &events), S_OK);
    // The array order is the DISPID order: index expected - 1 holds the name whose DISPID must be
    // expected, so with expected = 3 the name is "Stopped".
    const wchar_t* names[] = {L"Killed", L"Started", L"Stopped", L"Paused", L"Reset"};
    for (DISPID expected = 1; expected <= 5; ++expected) {
        // ITypeInfo::GetIDsOfNames takes a non-const name array, so the literal's const is cast
        // away; the names are only read.
        LPOLESTR name = const_cast<LPOLESTR>(names[expected - 1]);
        MEMBERID id = MEMBERID_NIL;
        EXPECT_EQ(events->GetIDsOfNames(&name, 1, &id), S_OK);
        EXPECT_EQ(id, expected) << "event " << com::ToUtf8(name, wcslen(name));
    }
}

// Every member the type library describes answers by name, with the type library's DISPID.
void ExpectObjectMatchesItsTypeInfo(IDispatch* object) {
    ComPtr<ITypeInfo> info;
    // The type information comes from the live object, not from the registry, so this checks what
    // the running server hands out.
    ASSERT_EQ(object->GetTypeInfo(0, LOCALE_USER_DEFAULT, &info), S_OK);
    ComPtr<ITypeLib> library;
    UINT index = 0;
    ASSERT_EQ(info->GetContainingTypeLib(&library, &index), S_OK);
    TLIBATTR* libraryAttributes = nullptr;
    ASSERT_EQ(library->GetLibAttr(&libraryAttributes), S_OK);
    // The object's type information must sit in the library with the header's LIBID, the same one
    // clients compile against.
    EXPECT_TRUE(IsEqualGUID(libraryAttributes->guid, LIBID_Ospry));
    library->ReleaseTLibAttr(libraryAttributes);

    TYPEATTR* attributes = nullptr;
    ASSERT_EQ(info->GetTypeAttr(&attributes), S_OK);
    // The count is copied out before ReleaseTypeAttr, after which the attribute block may no
    // longer be read.
    const WORD functions = attributes->cFuncs;
    info->ReleaseTypeAttr(attributes);
    // Without this, an interface with no functions would pass the loop below without checking
    // anything.
    ASSERT_GT(functions, 0);
    for (UINT i = 0; i < functions; ++i) {
        FUNCDESC* function = nullptr;
        ASSERT_EQ(info->GetFuncDesc(i, &function), S_OK);
        // memid is copied before ReleaseFuncDesc for the same reason; it is the DISPID the type
        // library promises for this member.
        const MEMBERID expected = function->memid;
        info->ReleaseFuncDesc(function);
        com::Bstr name;
        // The member's name is looked up by its memid, and the object must map that name back to
        // the same memid.
        ASSERT_EQ(info->GetDocumentation(expected, name.Put(), nullptr, nullptr, nullptr), S_OK);
        LPOLESTR names = name.Get();
        DISPID actual = DISPID_UNKNOWN;
        // A failing ASSERT returns only from this helper, so the calling test goes on to check its
        // remaining objects.
        EXPECT_EQ(object->GetIDsOfNames(IID_NULL, &names, 1, LOCALE_USER_DEFAULT, &actual), S_OK)
            << com::ToUtf8(name.Get());
        EXPECT_EQ(actual, expected) << com::ToUtf8(name.Get());
    }
}

TEST_F(OspryRegistration, LiveObjectsAnswerWithTheirTypeLibraryDispIds) {
    BrowserFrame frame(kUntitledCaption);
    EngineClient& client = NewClient();
    // The controller and popup checked below exist only after this Instance call on the frame's
    // handle succeeds.
    ASSERT_EQ(client.Instance(frame.Handle32(), kToolbarClient), S_OK);
    ExpectObjectMatchesItsTypeInfo(client.Controller());
    ExpectObjectMatchesItsTypeInfo(client.Popup());

    HRESULT hr = E_FAIL;
    // The configuration control is created out of process by its ProgID, the way a late-bound
    // client would reach it.
    ComPtr<IDispatch> configControl = com::CreateByProgId(kConfigControlProgId, CLSCTX_LOCAL_SERVER, &hr);
    ASSERT_EQ(hr, S_OK);
    ExpectObjectMatchesItsTypeInfo(configControl.Get());
}

std::wstring SuiteFolder() {
    wchar_t self[MAX_PATH] = {};
    // With a null module this yields the path of this test program itself.
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring folder(self);
    // Cuts the path at its last backslash, so a program path of C:\t\suite.exe becomes C:\t.
    folder.resize(folder.find_last_of(L'\\'));
    return folder;
}

// Runs an Ospry.exe with a command line; its exit code, or -1.
int RunEngineAt(const std::wstring& exe, const std::wstring& arguments) {
    // The (DWORD)-1 passed last comes back as -1 after the cast to int, which is the value the
    // function's comment documents.
    return static_cast<int>(winetest::RunProgram(exe, arguments, 30000, static_cast<DWORD>(-1)));
}

// The Ospry.exe beside this test program, which run.sh registered.
int RunEngine(const std::wstring& arguments) {
    return RunEngineAt(SuiteFolder() + L"\\" + kEngineExe, arguments);
}

std::wstring RegisteredServer(REFCLSID clsid) {
    // RegGetValueW counts the buffer in bytes, so bytes starts as the size of the whole wchar_t
    // array.
    wchar_t value[MAX_PATH * 2] = {};
    DWORD bytes = sizeof(value);
    // Reads the default value of HKCR\CLSID\{clsid}\LocalServer32, the server path COM starts; any
    // read failure gives an empty string.
    const std::wstring key = L"CLSID\\" + com::GuidText(clsid) + L"\\LocalServer32";
    return RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, value, &bytes) ==
                   ERROR_SUCCESS
               ? std::wstring(value)
               : std::wstring();
}

bool ProgIdRegistered(const wchar_t* progId) {
    CLSID clsid{};
    // Only whether the lookup succeeded matters; the CLSID itself is not checked here.
    return SUCCEEDED(CLSIDFromProgID(progId, &clsid));
}

bool LibraryRegistered() {
    ComPtr<ITypeLib> library;
    // Registered means version 1.0 of the library loads under the header's LIBID.
    return SUCCEEDED(LoadRegTypeLib(LIBID_Ospry, 1, 0, LOCALE_NEUTRAL, &library));
}

// Steps alternate between removing and adding, so each step's effect is seen against the opposite
// state, and both "-" and "/" prefixes in several letter cases are exercised.
TEST_F(OspryRegistration, SwitchesTakeEitherPrefixInAnyCaseAndUnregisterUndoesRegister) {
    struct Step {
        const wchar_t* arguments;
        bool registeredAfter;
    };
    // The suite's own registration is restored by the last step.
    const Step steps[] = {
        {L"-UNREGSERVER", false}, {L"/unknown", false},  {L"/regserver", true},
        {L"/UnregServer", false}, {L"-RegServer", true},
    };
    for (const Step& step : steps) {
        const std::string what = com::ToUtf8(step.arguments, wcslen(step.arguments));
        // Every step, including the unknown switch, must exit with 0; the unknown switch must also
        // leave the registration as the previous step left it.
        EXPECT_EQ(RunEngine(step.arguments), 0) << what;
        EXPECT_EQ(ProgIdRegistered(kControllerProgId), step.registeredAfter) << what;
        EXPECT_EQ(ProgIdRegistered(kConfigControlProgId), step.registeredAfter) << what;
        EXPECT_EQ(LibraryRegistered(), step.registeredAfter) << what;
    }
    // Checked once after all steps, since none of the command lines may leave an engine running.
    EXPECT_FALSE(EngineRunning()) << "registration starts no server";
}

TEST_F(OspryRegistration, AnotherCopyUnregisteringLeavesTheInstalledRegistration) {
    // The path the suite's own registration points at, compared after the copy has unregistered.
    const std::wstring installed = RegisteredServer(CLSID_PopupController);
    ASSERT_FALSE(installed.empty());
    const std::wstring folder = SuiteFolder() + L"\\older-copy";
    const std::wstring copy = folder + L"\\" + kEngineExe;
    // Failure is ignored so that a folder left from an earlier run is reused; CopyFileW with FALSE
    // then overwrites any old copy.
    CreateDirectoryW(folder.c_str(), nullptr);
    ASSERT_TRUE(CopyFileW((SuiteFolder() + L"\\" + kEngineExe).c_str(), copy.c_str(), FALSE));

    // Unregistering from a different path must not remove entries that name the installed server.
    EXPECT_EQ(RunEngineAt(copy, L"/UnregServer"), 0);
    EXPECT_EQ(RegisteredServer(CLSID_PopupController), installed);
    // Both classes must still point at the one installed server path.
    EXPECT_EQ(RegisteredServer(CLSID_ConfigControl), RegisteredServer(CLSID_PopupController));
    EXPECT_TRUE(ProgIdRegistered(kControllerProgId));
    EXPECT_TRUE(ProgIdRegistered(kConfigControlProgId));
    EXPECT_TRUE(LibraryRegistered());
    DeleteFileW(copy.c_str());
    RemoveDirectoryW(folder.c_str());
}

// A failed creation can end the server inside the factory's call; the client must still get its answer.
TEST_F(OspryRegistration, AColdCreateForAnInterfaceTheClassLacksAnswersNoInterface) {
    // Ten cold starts in a row make it likely the early-exit path inside the factory call is hit
    // at least once.
    for (int attempt = 1; attempt <= 10; ++attempt) {
        ComPtr<IUnknown> object;
        EXPECT_EQ(CoCreateInstance(CLSID_PopupController, nullptr, CLSCTX_LOCAL_SERVER, IID_IPersistFile,
                                   reinterpret_cast<void**>(object.GetAddressOf())),
                  E_NOINTERFACE)
            << "attempt " << attempt;
        // The next attempt starts the engine cold again.
        win32::UniqueKernelHandle engine = OpenEngineProcess();
        // No handle means the engine has already gone, so there is nothing to wait for before the
        // next attempt.
        if (engine) {
            EXPECT_TRUE(WaitForExit(engine, 5000)) << "attempt " << attempt;
        }
    }
}

// When two clients first ask at once, COM may start the engine twice. The later copy must end by itself
// without offering its classes, so that every client reaches the one engine that serves.
TEST_F(OspryRegistration, ACopyStartedBesideTheServingEngineEndsWithoutServing) {
    BrowserFrame frame(kUntitledCaption);
    EngineClient& first = NewClient();
    ASSERT_EQ(first.Instance(frame.Handle32(), kToolbarClient), S_OK);
    // Starting it with -Embedding makes the copy behave as if COM had launched it while the first
    // engine already serves.
    std::optional<winetest::StartedProgram> copy =
        winetest::StartProgram(SuiteFolder() + L"\\" + kEngineExe, L"-Embedding");
    ASSERT_TRUE(copy);
    // The wait allows three times the copy's own wait for a serving engine before it counts as
    // stuck.
    const bool ended = WaitForExit(copy->process, 3 * com::ServerInstance::kWaitForServingCopyMs);
    // A stuck copy is killed so it cannot take requests from the second client below or later
    // tests.
    if (!ended) TerminateProcess(copy->process.Get(), 1);
    EXPECT_TRUE(ended) << "a second engine stayed beside the first";
    // Starts at 1 so that a failed GetExitCodeProcess does not pass as a clean exit; a killed copy
    // reports 1 too.
    DWORD exitCode = 1;
    GetExitCodeProcess(copy->process.Get(), &exitCode);
    EXPECT_EQ(exitCode, 0u);

    EngineClient& second = NewClient();
    ASSERT_EQ(second.Instance(frame.Handle32(), kToolbarClient), S_OK);
    // Per its failure message, a count of 2 shows the second client reached the engine the first
    // client holds rather than a fresh one.
    EXPECT_EQ(second.RefCount(), 2) << "the new client must reach the serving engine";
}

}  // namespace
}  // namespace velmora::enginetest
